// The Win32 backend's own record of the module that holds the library: the
// DLL itself, or the executable that the library's objects are linked into.
#ifndef ORNAMAIL_PLATFORM_WIN32_MODULE_H
#define ORNAMAIL_PLATFORM_WIN32_MODULE_H

#include <windows.h>

namespace ornamail {
namespace platform {

// The module instance kept at load, or null before load and after unload.
HINSTANCE ModuleInstance();

}  // namespace platform
}  // namespace ornamail

#endif  // ORNAMAIL_PLATFORM_WIN32_MODULE_H
