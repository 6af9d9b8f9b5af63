// POSIX backend: the per-thread error slot, the re-entrant library lock, the
// tick count and thread identifiers.
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace ornamail {
namespace platform {

namespace {

pthread_key_t g_errorKey;
bool g_errorKeyPresent = false;

pthread_mutex_t g_lock;
// Owner of g_lock and how often it holds it, for LockHeldByCaller.
std::atomic<uint32_t> g_lockOwner{0};
// Read and changed only by the thread holding g_lock, so it needs no atomic.
int g_lockDepth = 0;

// Starts at 1 because 0 stands for "no owner" in g_lockOwner and "not yet numbered" in t_threadId.
std::atomic<uint32_t> g_nextThreadId{1};
thread_local uint32_t t_threadId = 0;

}  // namespace

bool ErrorSlotCreate() {
  g_errorKeyPresent = pthread_key_create(&g_errorKey, nullptr) == 0;
  return g_errorKeyPresent;
}

void ErrorSlotDestroy() {
  if (!g_errorKeyPresent) return;
  pthread_key_delete(g_errorKey);
  g_errorKeyPresent = false;
}

bool ErrorSlotPresent() { return g_errorKeyPresent; }

bool ErrorSlotSet(uint32_t value) {
  if (!g_errorKeyPresent) return false;
  // The value itself is kept in the pointer, so there is nothing to allocate or free and the key
  // needs no destructor. A thread that has set nothing reads null, hence 0.
  void* stored = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
  return pthread_setspecific(g_errorKey, stored) == 0;
}

uint32_t ErrorSlotGet() {
  if (!g_errorKeyPresent) return 0;
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pthread_getspecific(g_errorKey)));
}

void LockCreate() {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&g_lock, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

void LockDestroy() { pthread_mutex_destroy(&g_lock); }

void LockAcquire() {
  pthread_mutex_lock(&g_lock);
  // Only the outermost acquire records the owner; a nested one takes the depth from 1 to 2.
  if (g_lockDepth++ == 0) g_lockOwner.store(CurrentThreadId(), std::memory_order_relaxed);
}

void LockRelease() {
  // The owner is cleared before the unlock; afterwards the store could wipe out the next holder's
  // id.
  if (--g_lockDepth == 0) g_lockOwner.store(0, std::memory_order_relaxed);
  pthread_mutex_unlock(&g_lock);
}

// Needs no lock: only the calling thread ever stores its own id, so a stale value from another
// thread cannot match it.
bool LockHeldByCaller() { return g_lockOwner.load(std::memory_order_relaxed) == CurrentThreadId(); }

uint32_t TickCount() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  // Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days; unsigned differences
  // stay right across one wrap.
  return static_cast<uint32_t>(ms);
}

uint32_t CurrentThreadId() {
  if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1, std::memory_order_relaxed);
  return t_threadId;
}

}  // namespace platform
}  // namespace ornamail
