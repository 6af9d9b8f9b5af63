// Win32 backend: character sets through the code-page functions
// (MultiByteToWideChar, WideCharToMultiByte) with the charset's code page.
//
// A text is converted whole first, refusing malformed input. Only when
// that fails is it converted one character at a time, so that each
// malformed byte becomes U+FFFD rather than the system's own substitute (a
// private-use character for an undefined byte of a single-byte code page).
// Code pages that switch character sets by escape sequences take no such
// checks; the system converts them as it sees fit.
#include <windows.h>

#include <climits>
#include <cstring>

#include "platform/platform.h"

namespace ornamail {
namespace platform {

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;
// The most bytes and units one character takes in any code page.
constexpr int kMaxCharacterBytes = 4;
constexpr int kMaxCharacterUnits = 2;

// Code pages for which the conversion flags must be 0: the ISO-2022 ones,
// GB18030 (from bytes, only MB_ERR_INVALID_CHARS), UTF-7.
bool TakesNoFlags(UINT codePage) {
  return (codePage >= 50220 && codePage <= 50229) || codePage == 52936 || codePage == 54936 ||
         (codePage >= 57002 && codePage <= 57011) || codePage == 65000 || codePage == 42;
}

bool RefusesMalformedInput(UINT codePage) {
  return !TakesNoFlags(codePage) || codePage == 54936;
}

bool Converts(UINT codePage) { return codePage != 0 && IsValidCodePage(codePage); }

int ClampToInt(size_t n) { return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Code pages that hold characters beyond the Basic Multilingual Plane.
bool HoldsSupplementaryCharacters(UINT codePage) {
  return codePage == 54936 || codePage == 65000 || codePage == 65001;
}

// The text with each surrogate pair made one '?' (the system would write
// one for each half), in memory from the allocator; null when it has no
// pair (or memory ran out: the system's own answer is taken then).
char16_t* WithoutSupplementaryCharacters(const char16_t* wide, size_t count, size_t* length) {
  bool found = false;
  for (size_t i = 0; i + 1 < count && !found; ++i) found = IsHighSurrogate(wide[i]) && IsLowSurrogate(wide[i + 1]);
  if (!found) return nullptr;
  char16_t* text = static_cast<char16_t*>(Allocate(count * sizeof(char16_t)));
  if (text == nullptr) return nullptr;
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    const bool pair = IsHighSurrogate(wide[i]) && i + 1 < count && IsLowSurrogate(wide[i + 1]);
    text[n++] = pair ? u'?' : wide[i];
    if (pair) ++i;
  }
  *length = n;
  return text;
}

// Converts the whole text at once; -1 when the system refuses it.
int ConvertWhole(UINT codePage, DWORD flags, const char* bytes, size_t count, char16_t* wide, size_t capacity) {
  if (count > static_cast<size_t>(INT_MAX)) return -1;
  const int needed = MultiByteToWideChar(codePage, flags, bytes, static_cast<int>(count), nullptr, 0);
  if (needed <= 0) return -1;
  if (static_cast<size_t>(needed) <= capacity) {
    MultiByteToWideChar(codePage, flags, bytes, static_cast<int>(count), reinterpret_cast<wchar_t*>(wide), needed);
  }
  return needed;
}

// The character at bytes[0, left): its length in bytes with its units in
// `units`, the shortest run that converts; 0 when none does.
int ReadCharacter(UINT codePage, const char* bytes, size_t left, int maxBytes, wchar_t* units, int* unitCount) {
  for (int length = 1; length <= maxBytes && static_cast<size_t>(length) <= left; ++length) {
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, units, kMaxCharacterUnits);
    if (n > 0) {
      *unitCount = n;
      return length;
    }
  }
  return 0;
}

size_t ConvertByCharacter(UINT codePage, const char* bytes, size_t count, char16_t* wide, size_t capacity,
                          bool final, size_t* read) {
  CPINFO info;
  const int maxBytes = GetCPInfo(codePage, &info) && info.MaxCharSize > 0
                           ? static_cast<int>(info.MaxCharSize < kMaxCharacterBytes ? info.MaxCharSize
                                                                                     : kMaxCharacterBytes)
                           : 1;
  size_t i = 0;
  size_t written = 0;
  while (i < count) {
    wchar_t units[kMaxCharacterUnits];
    int unitCount = 0;
    const int length = ReadCharacter(codePage, bytes + i, count - i, maxBytes, units, &unitCount);
    if (length == 0 && !final && count - i < static_cast<size_t>(maxBytes)) break;  // cut off
    if (length == 0) {
      if (written < capacity) wide[written] = kReplacementCharacter;
      ++written;
      ++i;
      continue;
    }
    for (int k = 0; k < unitCount; ++k, ++written) {
      if (written < capacity) wide[written] = static_cast<char16_t>(units[k]);
    }
    i += static_cast<size_t>(length);
  }
  *read = i;
  return written;
}

}  // namespace

bool CharsetToWide(const CharsetCode& charset, const char* bytes, size_t count, char16_t* wide,
                   size_t capacity, bool final, CharsetConversion* result) {
  *result = CharsetConversion{0, 0, false};
  const UINT codePage = charset.codePage;
  if (!Converts(codePage)) return false;
  if (count == 0) return true;
  if (!RefusesMalformedInput(codePage)) {
    const int n = ConvertWhole(codePage, 0, bytes, count, wide, capacity);
    if (n > 0) *result = CharsetConversion{count, static_cast<size_t>(n), false};
    return true;
  }
  const int n = ConvertWhole(codePage, MB_ERR_INVALID_CHARS, bytes, count, wide, capacity);
  if (n > 0) {
    *result = CharsetConversion{count, static_cast<size_t>(n), false};
    return true;
  }
  size_t read = 0;
  const size_t written = ConvertByCharacter(codePage, bytes, count, wide, capacity, final, &read);
  *result = CharsetConversion{read, written, false};
  return true;
}

bool WideToCharset(const CharsetCode& charset, const char16_t* wide, size_t count, char* bytes,
                   size_t capacity, CharsetConversion* result) {
  *result = CharsetConversion{0, 0, false};
  const UINT codePage = charset.codePage;
  if (!Converts(codePage)) return false;
  if (count == 0) return true;
  if (count > static_cast<size_t>(INT_MAX)) return false;
  size_t shortened = 0;
  char16_t* replaced = HoldsSupplementaryCharacters(codePage) ? nullptr
                                                                : WithoutSupplementaryCharacters(wide, count, &shortened);
  const wchar_t* units = reinterpret_cast<const wchar_t*>(replaced != nullptr ? replaced : wide);
  const int length = static_cast<int>(replaced != nullptr ? shortened : count);
  // Never a "best fit" look-alike for a character the code page lacks.
  const DWORD flags = TakesNoFlags(codePage) ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* reportDefault = TakesNoFlags(codePage) ? nullptr : &usedDefault;
  const int needed = WideCharToMultiByte(codePage, flags, units, length, nullptr, 0, nullptr, reportDefault);
  if (needed > 0 && static_cast<size_t>(needed) <= capacity) {
    WideCharToMultiByte(codePage, flags, units, length, bytes, ClampToInt(capacity), nullptr, reportDefault);
  }
  const bool supplementaryReplaced = replaced != nullptr;
  Free(replaced);
  if (needed <= 0) return true;
  *result = CharsetConversion{count, static_cast<size_t>(needed), usedDefault != FALSE || supplementaryReplaced};
  return true;
}

}  // namespace platform
}  // namespace ornamail
