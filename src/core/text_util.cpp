/*
 * Compares strings byte by byte with ASCII case folded and copies them with a terminator added;
 * CopyString only measures and leaves the allocation to CopyBytes.
 */
#include "core/text_util.h"

#include <cstring>

#include "platform/platform.h"

namespace ornamail {

bool EqualsIgnoreCase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  while (*x != 0 && AsciiUpper(*x) == AsciiUpper(*y)) {
    ++x;
    ++y;
  }
  // Both strings must have ended: "ab" against "abc" leaves the loop at the end of a with 'c'
  // still unread in b, giving false.
  return *x == 0 && *y == 0;
}

bool EqualsIgnoreCaseN(const char* a, const char* b, size_t n) {
  if (a == nullptr || b == nullptr) return false;
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  for (size_t i = 0; i < n; ++i) {
    if (AsciiUpper(x[i]) != AsciiUpper(y[i])) return false;
    // Both strings end here, so nothing past either terminator is read.
    if (x[i] == 0) return true;
  }
  return true;
}

int CopyBounded(char* dst, int size, const char* src) {
  if (dst == nullptr || size < 1) return 0;
  size_t n = StringLength(src);
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  // memmove, unlike memcpy, allows src to overlap dst.
  if (n > 0) std::memmove(dst, src, n);
  dst[n] = 0;
  return static_cast<int>(n);
}

char* CopyBytes(const char* src, size_t n) {
  char* copy = static_cast<char*>(platform::Allocate(n + 1));
  if (copy == nullptr) return nullptr;
  if (n > 0) std::memcpy(copy, src, n);
  copy[n] = 0;
  return copy;
}

char* CopyString(const char* src) {
  if (src == nullptr) return nullptr;
  return CopyBytes(src, std::strlen(src));
}

size_t StringLength(const char* s) { return s == nullptr ? 0 : std::strlen(s); }

}  // namespace ornamail
