// UTF-8 and UTF-16, converted the same way on every platform: the library's
// W forms hand text outside the ANSI code page to the rest of the library as
// UTF-8, Linux names files in UTF-8, and the utf-8 charset of mail is read
// here rather than by each system's converter, so that malformed input gives
// the same characters everywhere.
#ifndef ORNAMAIL_PLATFORM_UTF8_H
#define ORNAMAIL_PLATFORM_UTF8_H

#include <cstddef>

namespace ornamail {
namespace platform {

// What one conversion did: the input units it consumed and the output units
// it wrote.
struct Utf8Conversion {
  size_t read;
  size_t written;
};

// Decodes UTF-8 into at most `capacity` UTF-16 units, whole characters only:
// it stops before a character whose units do not fit. An ill-formed sequence
// gives one U+FFFD for each maximal subpart (the bytes up to the one that
// cannot continue it) and decoding goes on after it; nothing is skipped
// silently and nothing is read past `count`. A character cut off by the end
// of the input is U+FFFD when `final`, else it is left unread. With
// `surrogates`, the three-byte forms of U+D800 to U+DFFF (generalized
// UTF-8, as Utf16ToUtf8 writes lone surrogates) give those units back.
Utf8Conversion Utf8ToUtf16(const char* bytes, size_t count, char16_t* out, size_t capacity, bool final,
                           bool surrogates = false);

// Encodes UTF-16 as UTF-8 into at most `capacity` bytes, whole characters
// only. A lone surrogate becomes U+FFFD, or with `surrogates` its own
// three-byte form, so that any UTF-16 path comes back unchanged. A null
// `out` only counts (capacity is then ignored).
Utf8Conversion Utf16ToUtf8(const char16_t* units, size_t count, char* out, size_t capacity,
                           bool surrogates = false);

// True when the bytes are well-formed UTF-8 and hold at least one multi-byte
// sequence: text that is UTF-8 rather than ASCII or a single-byte code page
// (a Latin-1 letter alone is never well-formed UTF-8).
bool IsUtf8WithMultibyteSequence(const char* bytes, size_t count);

}  // namespace platform
}  // namespace ornamail

#endif  // ORNAMAIL_PLATFORM_UTF8_H
