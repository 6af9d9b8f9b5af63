// Formatted printing, the same for every backend: the C library's
// vsnprintf, which always terminates and answers the full length.
#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"

namespace ornamail {
namespace platform {

int FormatText(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = std::vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}

}  // namespace platform
}  // namespace ornamail
