// Win32 backend: conversions between UTF-16 and the system's ANSI code page
// (CP_ACP).
//
// A conversion is tried whole first. Only when its result does not fit the
// target (possible only in a code page with more than one byte per
// character) is it redone one character at a time, keeping the characters
// that fit whole.
#include <windows.h>

#include <climits>
#include <cstring>

#include "platform/platform.h"

namespace ornamail {
namespace platform {

namespace {

// Longest ANSI form of one character in any code page.
constexpr int kMaxAnsiCharBytes = 4;

// Precomposed forms where the code page has them, and the system's own
// default character ('?') for every character the code page lacks: never a
// "best fit" look-alike, which would turn FULLWIDTH SOLIDUS or DIVISION
// SLASH into '/' and so change what a path names.
constexpr DWORD kWideToAnsiFlags = WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS;
constexpr DWORD kAnsiToWideFlags = MB_PRECOMPOSED;

int ClampToInt(size_t n) { return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

size_t WideToAnsiByCharacter(const char16_t* wide, size_t count, char* ansi, size_t capacity) {
  size_t written = 0;
  for (size_t i = 0; i < count;) {
    const int units = IsHighSurrogate(wide[i]) && i + 1 < count ? 2 : 1;
    char bytes[kMaxAnsiCharBytes];
    const int n = WideCharToMultiByte(CP_ACP, kWideToAnsiFlags, reinterpret_cast<const wchar_t*>(wide + i), units, bytes,
                                      sizeof bytes, nullptr, nullptr);
    if (n <= 0 || written + static_cast<size_t>(n) > capacity) break;
    std::memcpy(ansi + written, bytes, static_cast<size_t>(n));
    written += static_cast<size_t>(n);
    i += static_cast<size_t>(units);
  }
  return written;
}

size_t AnsiToWideByCharacter(const char* ansi, size_t count, char16_t* wide, size_t capacity) {
  size_t written = 0;
  for (size_t i = 0; i < count && written < capacity;) {
    const int bytes = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(ansi[i])) && i + 1 < count ? 2 : 1;
    wchar_t units[2];
    const int n = MultiByteToWideChar(CP_ACP, kAnsiToWideFlags, ansi + i, bytes, units, 2);
    if (n <= 0 || written + static_cast<size_t>(n) > capacity) break;
    for (int k = 0; k < n; ++k) wide[written++] = static_cast<char16_t>(units[k]);
    i += static_cast<size_t>(bytes);
  }
  return written;
}

}  // namespace

size_t WideToAnsi(const char16_t* wide, size_t count, char* ansi, size_t capacity) {
  if (count == 0 || capacity == 0) return 0;
  if (count <= static_cast<size_t>(INT_MAX)) {
    const int n = WideCharToMultiByte(CP_ACP, kWideToAnsiFlags, reinterpret_cast<const wchar_t*>(wide),
                                      static_cast<int>(count), ansi, ClampToInt(capacity), nullptr, nullptr);
    if (n > 0) return static_cast<size_t>(n);
  }
  return WideToAnsiByCharacter(wide, count, ansi, capacity);
}

size_t AnsiToWide(const char* ansi, size_t count, char16_t* wide, size_t capacity) {
  if (count == 0 || capacity == 0) return 0;
  if (count <= static_cast<size_t>(INT_MAX)) {
    const int n = MultiByteToWideChar(CP_ACP, kAnsiToWideFlags, ansi, static_cast<int>(count),
                                      reinterpret_cast<wchar_t*>(wide), ClampToInt(capacity));
    if (n > 0) return static_cast<size_t>(n);
  }
  return AnsiToWideByCharacter(ansi, count, wide, capacity);
}

}  // namespace platform
}  // namespace ornamail
