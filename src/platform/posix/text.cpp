// POSIX backend: the ANSI code page is ISO-8859-1, so bytes 0 to 255 are
// U+0000 to U+00FF and a UTF-16 unit above U+00FF has no ANSI form ('?').
#include <cstdarg>
#include <cstdio>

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

int FormatText(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = std::vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}

}  // namespace platform
}  // namespace ornamail
