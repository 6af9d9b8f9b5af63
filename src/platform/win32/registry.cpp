// Win32 backend: the content-type registry is the system registry's
// "Content Type" value under the extension's key in HKEY_CLASSES_ROOT, read
// afresh at every lookup. The value's registry type is not examined: its
// bytes up to the first zero byte are the type.
#include <windows.h>

#include <cstring>

#include "platform/platform.h"

namespace ornamail {
namespace platform {

namespace {

constexpr char kContentTypeValue[] = "Content Type";

// An extension names one key directly below HKEY_CLASSES_ROOT: with its
// full stop, something after it, and no separator that would reach into a
// subkey.
bool IsExtensionKeyName(const char* extension) {
  return extension != nullptr && extension[0] == '.' && extension[1] != 0 &&
         std::strchr(extension, '\\') == nullptr;
}

// Reads the value into `buffer`; its length before the first zero byte, or
// -1 when it is missing or does not fit with a terminator.
int ReadContentType(HKEY key, char* buffer, size_t size) {
  DWORD length = static_cast<DWORD>(size);
  if (RegQueryValueExA(key, kContentTypeValue, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &length) !=
      ERROR_SUCCESS) {
    return -1;
  }
  const void* zero = std::memchr(buffer, 0, length);
  const size_t text = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - buffer) : length;
  if (text + 1 > size) return -1;
  buffer[text] = 0;
  return static_cast<int>(text);
}

}  // namespace

int RegistryContentType(const char* extension, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return -1;
  buffer[0] = 0;
  if (!IsExtensionKeyName(extension) || size > MAXDWORD) return -1;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, extension, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return -1;
  const int length = ReadContentType(key, buffer, size);
  RegCloseKey(key);
  if (length < 0) buffer[0] = 0;
  return length;
}

}  // namespace platform
}  // namespace ornamail
