// Byte-level helpers shared by the whole library: character classes that
// depend on no locale, the one case-insensitive comparison, bounded copies
// and string duplication through the platform allocator.
#ifndef ORNAMAIL_CORE_TEXT_UTIL_H
#define ORNAMAIL_CORE_TEXT_UTIL_H

#include <cstddef>

namespace ornamail {

// Blank, tab, LF, vertical tab, form feed, CR.
inline bool IsWhiteSpace(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
inline bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsAsciiLetterOrDigit(unsigned char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
// Maps a to z onto A to Z; every other byte is unchanged.
inline unsigned char AsciiUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Whole-string equality ignoring the case of ASCII letters only. Null
// strings equal nothing.
bool EqualsIgnoreCase(const char* a, const char* b);
// Equality of the first n bytes ignoring ASCII case; a string shorter than n
// matches only a string of the same length and content.
bool EqualsIgnoreCaseN(const char* a, const char* b, size_t n);

// Copies src into dst of `size` bytes, cut to size - 1 bytes and always
// terminated. Returns the number of bytes copied (terminator not counted);
// 0 and nothing written when size < 1.
int CopyBounded(char* dst, int size, const char* src);

// A heap copy of src (null for null src or when memory is short).
char* CopyString(const char* src);
// A heap copy of n bytes of src, terminated.
char* CopyBytes(const char* src, size_t n);

// Length of a string, 0 for null.
size_t StringLength(const char* s);

}  // namespace ornamail

#endif  // ORNAMAIL_CORE_TEXT_UTIL_H
