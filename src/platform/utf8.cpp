#include "platform/utf8.h"

#include <cstdint>

namespace ornamail {
namespace platform {

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;
constexpr uint32_t kFirstSupplementary = 0x10000;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The shape of a sequence by its lead byte: its length, the lead byte's
// payload, and the range its second byte must fall in (the later ones are
// always 0x80 to 0xBF). A length of 0 marks a byte that starts nothing (a
// continuation byte, C0, C1 or F5 to FF).
struct SequenceStart {
  int length;
  uint32_t payload;
  unsigned char low;
  unsigned char high;
};

SequenceStart StartOf(unsigned char lead, bool surrogates) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, lead & 0x1Fu, 0x80, 0xBF};
  if (lead >= 0xE0 && lead <= 0xEF) {
    unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
    unsigned char high = lead == 0xED && !surrogates ? 0x9F : 0xBF;  // no surrogates
    return {3, lead & 0x0Fu, low, high};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    unsigned char low = lead == 0xF0 ? 0x90 : 0x80;   // no overlong forms
    unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    return {4, lead & 0x07u, low, high};
  }
  return {0, 0, 0, 0};
}

// Reads the sequence at bytes[0, count). Returns its length with the code
// point in *codePoint; or minus the length of its maximal ill-formed
// subpart; or 0 when the input ends inside a sequence that was well-formed
// so far.
int ReadSequence(const unsigned char* bytes, size_t count, bool surrogates, uint32_t* codePoint) {
  SequenceStart start = StartOf(bytes[0], surrogates);
  if (start.length == 0) return -1;
  uint32_t value = start.payload;
  unsigned char low = start.low;
  unsigned char high = start.high;
  for (int k = 1; k < start.length; ++k) {
    if (static_cast<size_t>(k) >= count) return 0;
    unsigned char b = bytes[k];
    if (b < low || b > high) return -k;
    value = (value << 6) | (b & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  *codePoint = value;
  return start.length;
}

size_t EncodeCodePoint(uint32_t codePoint, char* out) {
  if (codePoint < 0x80) {
    out[0] = static_cast<char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
    out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < kFirstSupplementary) {
    out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
  out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
  return 4;
}

}  // namespace

Utf8Conversion Utf8ToUtf16(const char* bytes, size_t count, char16_t* out, size_t capacity, bool final,
                           bool surrogates) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes);
  size_t read = 0;
  size_t written = 0;
  while (read < count) {
    if (in[read] < 0x80) {
      if (written >= capacity) break;
      out[written++] = in[read++];
      continue;
    }
    uint32_t codePoint = 0;
    int length = ReadSequence(in + read, count - read, surrogates, &codePoint);
    if (length == 0) {
      if (!final) break;
      length = -static_cast<int>(count - read);
    }
    if (length < 0) {
      if (written >= capacity) break;
      out[written++] = kReplacementCharacter;
      read += static_cast<size_t>(-length);
      continue;
    }
    if (codePoint >= kFirstSupplementary) {
      if (written + 2 > capacity) break;
      codePoint -= kFirstSupplementary;
      out[written++] = static_cast<char16_t>(0xD800 + (codePoint >> 10));
      out[written++] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    } else {
      if (written >= capacity) break;
      out[written++] = static_cast<char16_t>(codePoint);
    }
    read += static_cast<size_t>(length);
  }
  return {read, written};
}

Utf8Conversion Utf16ToUtf8(const char16_t* units, size_t count, char* out, size_t capacity, bool surrogates) {
  size_t read = 0;
  size_t written = 0;
  while (read < count) {
    char16_t unit = units[read];
    uint32_t codePoint = unit;
    size_t taken = 1;
    if (IsHighSurrogate(unit) && read + 1 < count && IsLowSurrogate(units[read + 1])) {
      codePoint = kFirstSupplementary + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (units[read + 1] - 0xDC00u);
      taken = 2;
    } else if ((IsHighSurrogate(unit) || IsLowSurrogate(unit)) && !surrogates) {
      codePoint = kReplacementCharacter;
    }
    char encoded[4];
    size_t length = EncodeCodePoint(codePoint, encoded);
    if (out != nullptr) {
      if (written + length > capacity) break;
      for (size_t k = 0; k < length; ++k) out[written + k] = encoded[k];
    }
    written += length;
    read += taken;
  }
  return {read, written};
}

bool IsUtf8WithMultibyteSequence(const char* bytes, size_t count) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes);
  bool multibyte = false;
  for (size_t i = 0; i < count;) {
    if (in[i] < 0x80) {
      ++i;
      continue;
    }
    uint32_t codePoint = 0;
    int length = ReadSequence(in + i, count - i, false, &codePoint);
    if (length <= 0) return false;
    multibyte = true;
    i += static_cast<size_t>(length);
  }
  return multibyte;
}

}  // namespace platform
}  // namespace ornamail
