// Win32 backend: the error texts, from the library's string-table resource
// (identifiers are the error codes), loaded for the module instance kept at
// load. Only the codes of the library's error list are looked up, so that
// no other resource string is ever answered and nothing is written for a
// code without a text.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/module.h"
#include "res/error_list.h"

namespace ornamail {
namespace platform {

namespace {

bool HasErrorText(int code) {
#define ORNAMAIL_ERROR_CODE_MATCHES(listed, name, text) || code == (listed)
  return false ORNAMAIL_ERROR_LIST(ORNAMAIL_ERROR_CODE_MATCHES);
#undef ORNAMAIL_ERROR_CODE_MATCHES
}

bool Answerable(int code, const void* buffer, int size) {
  return HasErrorText(code) && buffer != nullptr && size >= 1 && ModuleInstance() != nullptr;
}

}  // namespace

int ErrorTextA(int code, char* buffer, int size) {
  if (!Answerable(code, buffer, size)) return 0;
  return LoadStringA(ModuleInstance(), static_cast<UINT>(code), buffer, size);
}

int ErrorTextW(int code, char16_t* buffer, int size) {
  if (!Answerable(code, buffer, size)) return 0;
  return LoadStringW(ModuleInstance(), static_cast<UINT>(code), reinterpret_cast<wchar_t*>(buffer), size);
}

}  // namespace platform
}  // namespace ornamail
