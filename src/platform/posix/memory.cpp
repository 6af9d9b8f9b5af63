// POSIX backend: movable memory blocks as small handles over heap memory,
// behind the fault seam.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/fault_seam.h"
#include "platform/platform.h"

namespace ornamail {
namespace platform {

// Invariant: data holds capacity >= size bytes (at least 1); lockCount
// counts BlockLock calls not yet matched by BlockUnlock. Bytes from size to
// capacity are unspecified: a resize that adds bytes zeroes them itself
// when asked to. The capacity grows geometrically, so a block resized by
// small steps many times over moves its bytes only O(log n) times; a
// large block that moves is remapped, not copied, by the C library.
struct MemoryBlock {
  unsigned char* data;
  size_t size;
  size_t capacity;
  int lockCount;
};

namespace {

// Blocks written whole at once from this size on have their pages made
// ready by one call, which costs less than a page fault per page.
constexpr size_t kPopulateThreshold = size_t{1} << 20;
constexpr uintptr_t kPageSize = 4096;

void PrepareForWriting(unsigned char* data, size_t size) {
#if defined(MADV_POPULATE_WRITE)
  if (size < kPopulateThreshold) return;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kPageSize - 1) & ~(kPageSize - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kPageSize - 1);
  // Only advice: where the system does not take it, the pages come as
  // they are written.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace

MemoryBlock* BlockAllocate(size_t size, BlockFill fill) {
  if (AllocationFaultDue()) return nullptr;
  MemoryBlock* block = static_cast<MemoryBlock*>(std::calloc(1, sizeof(MemoryBlock)));
  if (block == nullptr) return nullptr;
  const size_t capacity = size == 0 ? 1 : size;
  block->data = static_cast<unsigned char*>(fill == BlockFill::kZeroed ? std::calloc(1, capacity)
                                                                       : std::malloc(capacity));
  if (block->data == nullptr) {
    std::free(block);
    return nullptr;
  }
  block->size = size;
  block->capacity = capacity;
  if (fill == BlockFill::kWrittenAtOnce) PrepareForWriting(block->data, size);
  return block;
}

bool BlockResize(MemoryBlock* block, size_t size, BlockFill fill) {
  if (block == nullptr || AllocationFaultDue()) return false;
  if (size > block->capacity) {
    size_t capacity = block->capacity * 2 > size ? block->capacity * 2 : size;
    unsigned char* data = static_cast<unsigned char*>(std::realloc(block->data, capacity));
    if (data == nullptr) {
      capacity = size;
      data = static_cast<unsigned char*>(std::realloc(block->data, capacity));
      if (data == nullptr) return false;
    }
    block->data = data;
    block->capacity = capacity;
  }
  if (fill == BlockFill::kZeroed && size > block->size) std::memset(block->data + block->size, 0, size - block->size);
  block->size = size;
  return true;
}

void BlockTrim(MemoryBlock* block) {
  if (block == nullptr || block->lockCount > 0) return;
  const size_t capacity = block->size == 0 ? 1 : block->size;
  if (capacity >= block->capacity) return;
  unsigned char* data = static_cast<unsigned char*>(std::realloc(block->data, capacity));
  if (data == nullptr) return;
  block->data = data;
  block->capacity = capacity;
}

unsigned char* BlockLock(MemoryBlock* block) {
  if (block == nullptr) return nullptr;
  ++block->lockCount;
  return block->data;
}

void BlockUnlock(MemoryBlock* block) {
  if (block != nullptr && block->lockCount > 0) --block->lockCount;
}

size_t BlockSize(const MemoryBlock* block) { return block == nullptr ? 0 : block->size; }

void BlockFree(MemoryBlock* block) {
  if (block == nullptr) return;
  std::free(block->data);
  std::free(block);
}

}  // namespace platform
}  // namespace ornamail
