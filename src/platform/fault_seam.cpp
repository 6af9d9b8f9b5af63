// The fault seam's countdowns, one per kind of operation, shared by every
// backend. They are atomics so that threads of a test may run through the
// seam while one of them arms it.
#include "platform/fault_seam.h"

#include <atomic>

namespace ornamail {
namespace platform {

namespace {

// Invariant: left is 0 when the kind is disarmed; otherwise it counts the
// operations up to and including the one that fails. A repeating countdown
// stays at 1 once it gets there, so every later operation fails too.
struct Countdown {
  std::atomic<int> left{0};
  std::atomic<bool> repeat{false};
  std::atomic<int> injected{0};
};

Countdown g_countdowns[2];
std::atomic<FileOperation> g_lastFileFault{FileOperation::kNone};

Countdown& CountdownOf(FaultKind kind) {
  return g_countdowns[kind == FaultKind::kAllocation ? 0 : 1];
}

// Counts one operation; true when it is the one (or one of those) to fail.
bool CountOperation(Countdown& countdown) {
  int left = countdown.left.load(std::memory_order_relaxed);
  while (left > 0) {
    const int next = left > 1 ? left - 1 : (countdown.repeat.load(std::memory_order_relaxed) ? 1 : 0);
    if (countdown.left.compare_exchange_weak(left, next, std::memory_order_relaxed)) {
      if (left != 1) return false;
      countdown.injected.fetch_add(1, std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

}  // namespace

void ArmFault(FaultKind kind, int n, bool repeat) {
  Countdown& countdown = CountdownOf(kind);
  countdown.left.store(0);
  countdown.injected.store(0);
  countdown.repeat.store(repeat);
  if (kind == FaultKind::kFileOperation) g_lastFileFault.store(FileOperation::kNone);
  countdown.left.store(n > 0 ? n : 0);
}

int InjectedFaultCount(FaultKind kind) { return CountdownOf(kind).injected.load(); }

FileOperation LastFaultedFileOperation() { return g_lastFileFault.load(); }

void SetAllocationFailureCountdown(int n) { ArmFault(FaultKind::kAllocation, n, true); }

bool AllocationFaultDue() { return CountOperation(CountdownOf(FaultKind::kAllocation)); }

bool FileFaultDue(FileOperation operation) {
  if (!CountOperation(CountdownOf(FaultKind::kFileOperation))) return false;
  g_lastFileFault.store(operation);
  return true;
}

}  // namespace platform
}  // namespace ornamail
