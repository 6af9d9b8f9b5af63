// POSIX backend: the ANSI code page is ISO-8859-1, so bytes 0 to 255 are
// U+0000 to U+00FF and a UTF-16 unit above U+00FF has no ANSI form ('?').

#include "platform/platform.h"

namespace ornamail {
namespace platform {

size_t WideToAnsi(const char16_t* wide, size_t count, char* ansi, size_t capacity) {
  size_t n = count < capacity ? count : capacity;
  for (size_t i = 0; i < n; ++i) {
    char16_t unit = wide[i];
    ansi[i] = unit <= 0xFF ? static_cast<char>(static_cast<unsigned char>(unit)) : '?';
  }
  return n;
}

size_t AnsiToWide(const char* ansi, size_t count, char16_t* wide, size_t capacity) {
  size_t n = count < capacity ? count : capacity;
  for (size_t i = 0; i < n; ++i) wide[i] = static_cast<char16_t>(static_cast<unsigned char>(ansi[i]));
  return n;
}

}  // namespace platform
}  // namespace ornamail
