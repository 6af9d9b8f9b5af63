// Library load and unload, initialisation, and the shell's version query.
#include "core/library.h"

#include <cstring>

#include "core/errors.h"
#include "core/limits.h"
#include "core/message_store.h"
#include "core/wide.h"
#include "ornamail.h"
#include "platform/platform.h"

namespace ornamail {

namespace {

// Each size is also a layout check: a caller's record is accepted only when its own size field
// equals the value here exactly.
constexpr uint32_t kVersionInfoSize = sizeof(LibraryVersionInfo);     // 160
constexpr uint32_t kVersionInfoWSize = sizeof(LibraryVersionInfoW);   // 288
constexpr uint32_t kDllVersionInfoSize = sizeof(DLLVERSIONINFO);      // 20
constexpr char kDescription[] = "Orvalstrand Mail Message Library";
constexpr uint32_t kShellPlatformWindows = 1;
constexpr int32_t kResultPointer = static_cast<int32_t>(0x80000005u);     // E_POINTER
constexpr int32_t kResultInvalidArg = static_cast<int32_t>(0x80000003u);  // E_INVALIDARG

// Stays 128 until LibraryLoad picks the base; both values are above zero, so a handle cannot be
// mistaken for the failure value -1.
int32_t g_handleBase = 128;
// Kept apart from the count because it stays true when the count returns to 0, and
// MimeCreateMessage tests this flag, not the count.
bool g_initialised = false;
uint32_t g_initialisationCount = 0;

void FillVersionInfo(LibraryVersionInfo* info) {
  info->majorVersion = kVersionMajor;
  info->minorVersion = kVersionMinor;
  info->buildNumber = kVersionBuild;
  info->reserved1 = 0;
  info->reserved2 = 0;
  info->reserved3 = 0;
  std::memset(info->description, 0, sizeof(info->description));
  std::memcpy(info->description, kDescription, sizeof(kDescription));
}

// One initialisation under the lock; false (nothing changed) for a version
// record of the wrong size.
bool InitialiseLocked(LibraryVersionInfo* info) {
  // The size is tested before the first write, so a refused record keeps its bytes and the count
  // does not move. A null record is accepted and still counts.
  if (info != nullptr && info->size != kVersionInfoSize) return false;
  if (info != nullptr) FillVersionInfo(info);
  g_initialised = true;
  ++g_initialisationCount;
  return true;
}

// Initialisation as both forms answer it: 1, or 0 with
// MIME_ERROR_INVALID_PARAMETER for a version record of the wrong size.
int Initialise(LibraryVersionInfo* info) {
  bool accepted;
  {
    LibraryLockGuard lock;
    accepted = InitialiseLocked(info);
  }
  SetLastErrorCode(accepted ? 0 : MIME_ERROR_INVALID_PARAMETER);
  return accepted ? 1 : 0;
}

}  // namespace

void LibraryLoad() {
  platform::ErrorSlotCreate();
  platform::LockCreate();
  // The remainder is 0 to 255, so the base lies in 128 to 383: a tick count of 1000 leaves 232 and
  // gives 360.
  g_handleBase = static_cast<int32_t>(platform::TickCount() % 256u) + 128;
  platform::TimeZoneInit();
}

void LibraryUnload() {
  platform::ErrorSlotDestroy();
  platform::LockDestroy();
}

int32_t HandleBase() { return g_handleBase; }

bool LibraryEverInitialised() { return g_initialised; }

LibraryLockGuard::LibraryLockGuard() { platform::LockAcquire(); }
LibraryLockGuard::~LibraryLockGuard() { platform::LockRelease(); }

}  // namespace ornamail

using namespace ornamail;

extern "C" {

MIME_EXTERN int MIMEAPI MimeInitializeA(const char* /*reserved*/, LibraryVersionInfo* info) {
  return Initialise(info);
}

MIME_EXTERN int MIMEAPI MimeInitializeW(const MIMEWCHAR* reserved, LibraryVersionInfoW* info) {
  // The wide size must be tested here, as Initialise sees only the narrow record below, whose size
  // is right.
  if (info != nullptr && info->size != kVersionInfoWSize) {
    SetLastErrorCode(MIME_ERROR_INVALID_PARAMETER);
    return 0;
  }
  AnsiArgument ansiReserved(reserved);
  // A failed conversion ends the call before the count goes up; the converted text has no other
  // use.
  if (ansiReserved.failed()) return 0;
  LibraryVersionInfo ansiInfo;
  std::memset(&ansiInfo, 0, sizeof(ansiInfo));
  ansiInfo.size = kVersionInfoSize;
  int result = Initialise(info != nullptr ? &ansiInfo : nullptr);
  if (info != nullptr) {
    info->majorVersion = ansiInfo.majorVersion;
    info->minorVersion = ansiInfo.minorVersion;
    info->buildNumber = ansiInfo.buildNumber;
    info->reserved1 = ansiInfo.reserved1;
    info->reserved2 = ansiInfo.reserved2;
    info->reserved3 = ansiInfo.reserved3;
    AnsiToWideTerminated(ansiInfo.description, info->description,
                         static_cast<int>(sizeof(info->description) / sizeof(info->description[0])));
  }
  return result;
}

MIME_EXTERN void MIMEAPI MimeUninitialize(void) {
  LibraryLockGuard lock;
  // Calls beyond the number of initialisations change nothing. After two initialisations the first
  // call here only lowers the count to 1, and the second deletes the messages.
  if (g_initialisationCount == 0) return;
  if (--g_initialisationCount != 0) return;
  DeleteAllMessages();
}

// The outcome is the return value alone; the thread's last error is not touched.
MIME_EXTERN MIME_DLLVERSION_RESULT MIMEAPI DllGetVersion(DLLVERSIONINFO* info) {
  if (info == nullptr) return kResultPointer;
  if (info->cbSize != kDllVersionInfoSize) return kResultInvalidArg;
  info->dwMajorVersion = kVersionMajor;
  info->dwMinorVersion = kVersionMinor;
  info->dwBuildNumber = kVersionBuild;
  info->dwPlatformID = kShellPlatformWindows;
  return 0;
}

}  // extern "C"
