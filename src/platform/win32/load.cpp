// Win32 backend: the load and unload notifications run the library's
// set-up and teardown and keep the module instance, which the error texts
// are read from.
//
// In ORNAMAIL.DLL the notifications are DllMain's process attach and
// detach. The test programs link the library's objects into an executable,
// where DllMain is never called; there a constructor and a destructor of the
// executable's start-up and exit stand in for them.
#include <windows.h>

#include "core/library.h"
#include "platform/win32/module.h"

// The base of the image this code is linked into (the linker defines it).
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace ornamail {
namespace platform {

namespace {

HINSTANCE g_moduleInstance = nullptr;

void OnLoad(HINSTANCE instance) {
  LibraryLoad();
  g_moduleInstance = instance;
}

void OnUnload() {
  LibraryUnload();
  g_moduleInstance = nullptr;
}

HINSTANCE ThisImage() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

bool LinkedIntoExecutable() { return GetModuleHandleW(nullptr) == ThisImage(); }

__attribute__((constructor)) void OnExecutableStart() {
  if (LinkedIntoExecutable()) OnLoad(ThisImage());
}

__attribute__((destructor)) void OnExecutableExit() {
  if (LinkedIntoExecutable()) OnUnload();
}

}  // namespace

HINSTANCE ModuleInstance() { return g_moduleInstance; }

}  // namespace platform
}  // namespace ornamail

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) ornamail::platform::OnLoad(instance);
  if (reason == DLL_PROCESS_DETACH) ornamail::platform::OnUnload();
  return TRUE;
}
