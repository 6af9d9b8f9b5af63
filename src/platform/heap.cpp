// Heap allocation, the same for every backend: the C library's allocator
// behind the fault seam.
#include <cstdlib>

#include "platform/fault_seam.h"
#include "platform/platform.h"

namespace ornamail {
namespace platform {

void* Allocate(size_t size) {
  if (AllocationFaultDue()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateZeroed(size_t size) {
  if (AllocationFaultDue()) return nullptr;
  return std::calloc(1, size == 0 ? 1 : size);
}

void* Reallocate(void* old, size_t size) {
  if (AllocationFaultDue()) return nullptr;
  return std::realloc(old, size == 0 ? 1 : size);
}

void Free(void* p) { std::free(p); }

}  // namespace platform
}  // namespace ornamail
