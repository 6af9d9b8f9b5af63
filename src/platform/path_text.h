// Small text helpers the backends share for the paths they hand back.
#ifndef ORNAMAIL_PLATFORM_PATH_TEXT_H
#define ORNAMAIL_PLATFORM_PATH_TEXT_H

#include <cstddef>
#include <cstring>

namespace ornamail {
namespace platform {

// Copies `text` of `length` bytes into `buffer` of `size` bytes, terminated;
// false (nothing written) when it does not fit.
inline bool CopyFitting(const char* text, size_t length, char* buffer, size_t size) {
  if (length + 1 > size) return false;
  std::memcpy(buffer, text, length);
  buffer[length] = 0;
  return true;
}

}  // namespace platform
}  // namespace ornamail

#endif  // ORNAMAIL_PLATFORM_PATH_TEXT_H
