// The processor's features, the same for every backend: the compiler asks
// the processor (and whether the system saves the wider registers) once.
#include <atomic>

#include "platform/platform.h"
#include "platform/vector.h"

namespace ornamail {
namespace platform {

namespace {

std::atomic<bool> g_vectorPathsAllowed{true};

bool Avx2Present() {
#if defined(ORNAMAIL_HAVE_AVX2_KERNELS)
  static const bool present = __builtin_cpu_supports("avx2") != 0;
  return present;
#else
  return false;
#endif
}

}  // namespace

bool ProcessorHasAvx2() { return g_vectorPathsAllowed.load(std::memory_order_relaxed) && Avx2Present(); }

void AllowVectorPaths(bool allowed) { g_vectorPathsAllowed.store(allowed, std::memory_order_relaxed); }

}  // namespace platform
}  // namespace ornamail
