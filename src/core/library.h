// Process-wide library state: the load-time set-up, the initialisation
// count, HandleBase and the re-entrant library lock.
#ifndef ORNAMAIL_CORE_LIBRARY_H
#define ORNAMAIL_CORE_LIBRARY_H

#include <cstdint>

namespace ornamail {

// Run by the platform's load and unload notifications. Load: the error
// slot, the lock, HandleBase from the tick count, the time-zone setting.
void LibraryLoad();
void LibraryUnload();

// 128 + (tick count at load modulo 256), fixed for the life of the process.
int32_t HandleBase();
// True once any initialisation has succeeded in this process (never cleared).
bool LibraryEverInitialised();

// Holds the library lock for its scope. The lock is re-entrant.
class LibraryLockGuard {
 public:
  LibraryLockGuard();
  ~LibraryLockGuard();
  LibraryLockGuard(const LibraryLockGuard&) = delete;
  LibraryLockGuard& operator=(const LibraryLockGuard&) = delete;
};

}  // namespace ornamail

#endif  // ORNAMAIL_CORE_LIBRARY_H
