/*
 * Converts between UTF-8 and UTF-16 and checks UTF-8, putting U+FFFD where the input is malformed.
 * DecodeUtf8 takes one sequence at a time for both the conversion to UTF-16 and the check, so the
 * two agree on what is well-formed. AppendUtf8 does the opposite step for Utf8FromWide.
 */
#include "unicode.h"

#include <cstdint>

namespace ornamail_tool {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The length of the well-formed UTF-8 sequence at the start of `bytes`
// and its code point; 0 when the sequence there is malformed.
size_t DecodeUtf8(std::string_view bytes, char32_t* point) {
  // Reads the first byte unchecked, so `bytes` must not be empty. `point` is written only on
  // success.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    *point = lead;
    return 1;
  }
  size_t length;
  char32_t value;
  char32_t smallest;
  // C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF, so neither is a
  // lead byte. E2 82 AC starts with value 2, then becomes 0x82 and 0x20AC.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // Rejects overlong forms, such as E0 80 80, whose value 0 is below 0x800.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *point = value;
  return length;
}

// Does not check `point`: the caller replaces lone surrogates, and a pair gives at most 0x10FFFF.
void AppendUtf8(char32_t point, std::string* out) {
  if (point < 0x80) {
    out->push_back(static_cast<char>(point));
  } else if (point < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (point >> 6)));
    out->push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else if (point < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (point >> 12)));
    out->push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (point >> 18)));
    out->push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

}  // namespace

WideString WideFromUtf8(std::string_view utf8) {
  WideString wide;
  wide.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t point = kReplacement;
    size_t length = DecodeUtf8(utf8, &point);
    // Skipping a single byte lets decoding resume at the next one; a cut-off E2 82 gives two
    // U+FFFD.
    if (length == 0) length = 1;
    if (point < 0x10000) {
      wide.push_back(static_cast<MIMEWCHAR>(point));
    } else {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      point -= 0x10000;
      wide.push_back(static_cast<MIMEWCHAR>(0xD800 + (point >> 10)));
      wide.push_back(static_cast<MIMEWCHAR>(0xDC00 + (point & 0x3FF)));
    }
    utf8.remove_prefix(length);
  }
  return wide;
}

std::string Utf8FromWide(const MIMEWCHAR* wide, size_t count) {
  std::string utf8;
  if (wide == nullptr) return utf8;
  utf8.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    char32_t unit = static_cast<uint16_t>(wide[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
      const char32_t low = static_cast<uint16_t>(wide[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), &utf8);
        ++i;
        continue;
      }
    }
    // Only the unpaired unit is replaced; the one after it is read in its own turn.
    AppendUtf8(unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit, &utf8);
  }
  return utf8;
}

std::string Utf8FromWide(const MIMEWCHAR* wide) {
  size_t count = 0;
  if (wide != nullptr) {
    while (wide[count] != 0) ++count;
  }
  return Utf8FromWide(wide, count);
}

bool IsWellFormedUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    char32_t point;
    const size_t length = DecodeUtf8(bytes, &point);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

}  // namespace ornamail_tool
