// Win32 backend: the per-thread error slot (one TLS slot), the re-entrant
// library lock (a critical section), the tick count and thread identifiers.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace ornamail {
namespace platform {

namespace {

DWORD g_errorSlot = TLS_OUT_OF_INDEXES;

CRITICAL_SECTION g_lock;
// Owner of g_lock and how often it holds it, for LockHeldByCaller.
// Invariant: g_lockDepth is changed only by the thread that holds g_lock.
std::atomic<uint32_t> g_lockOwner{0};
int g_lockDepth = 0;

}  // namespace

bool ErrorSlotCreate() {
  g_errorSlot = TlsAlloc();
  return g_errorSlot != TLS_OUT_OF_INDEXES;
}

void ErrorSlotDestroy() {
  if (g_errorSlot == TLS_OUT_OF_INDEXES) return;
  TlsFree(g_errorSlot);
  g_errorSlot = TLS_OUT_OF_INDEXES;
}

bool ErrorSlotPresent() { return g_errorSlot != TLS_OUT_OF_INDEXES; }

bool ErrorSlotSet(uint32_t value) {
  if (g_errorSlot == TLS_OUT_OF_INDEXES) return false;
  return TlsSetValue(g_errorSlot, reinterpret_cast<void*>(static_cast<uintptr_t>(value))) != 0;
}

uint32_t ErrorSlotGet() {
  if (g_errorSlot == TLS_OUT_OF_INDEXES) return 0;
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(TlsGetValue(g_errorSlot)));
}

void LockCreate() { InitializeCriticalSection(&g_lock); }

void LockDestroy() { DeleteCriticalSection(&g_lock); }

void LockAcquire() {
  EnterCriticalSection(&g_lock);
  if (g_lockDepth++ == 0) g_lockOwner.store(CurrentThreadId(), std::memory_order_relaxed);
}

void LockRelease() {
  if (--g_lockDepth == 0) g_lockOwner.store(0, std::memory_order_relaxed);
  LeaveCriticalSection(&g_lock);
}

bool LockHeldByCaller() { return g_lockOwner.load(std::memory_order_relaxed) == CurrentThreadId(); }

uint32_t TickCount() { return static_cast<uint32_t>(GetTickCount()); }

// Thread identifiers are never 0 on Windows.
uint32_t CurrentThreadId() { return static_cast<uint32_t>(GetCurrentThreadId()); }

}  // namespace platform
}  // namespace ornamail
