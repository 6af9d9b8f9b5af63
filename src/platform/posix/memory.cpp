// POSIX backend: movable memory blocks as small handles over heap memory,
// behind the fault seam.
#include <cstdlib>
#include <cstring>

#include "platform/fault_seam.h"
#include "platform/platform.h"

namespace ornamail {
namespace platform {

// Invariant: data holds capacity >= size bytes, and every byte from size to
// capacity is zero; lockCount counts BlockLock calls not yet matched by
// BlockUnlock. The capacity grows geometrically, so a block resized by
// small steps many times over moves its bytes only O(log n) times.
struct MemoryBlock {
  unsigned char* data;
  size_t size;
  size_t capacity;
  int lockCount;
};

MemoryBlock* BlockAllocate(size_t size) {
  if (AllocationFaultDue()) return nullptr;
  MemoryBlock* block = static_cast<MemoryBlock*>(std::calloc(1, sizeof(MemoryBlock)));
  if (block == nullptr) return nullptr;
  block->data = static_cast<unsigned char*>(std::calloc(1, size == 0 ? 1 : size));
  if (block->data == nullptr) {
    std::free(block);
    return nullptr;
  }
  block->size = size;
  block->capacity = size == 0 ? 1 : size;
  return block;
}

bool BlockResize(MemoryBlock* block, size_t size) {
  if (block == nullptr || AllocationFaultDue()) return false;
  if (size <= block->capacity) {
    if (size < block->size) std::memset(block->data + size, 0, block->size - size);
    if (size > block->size) std::memset(block->data + block->size, 0, size - block->size);
    block->size = size;
    return true;
  }
  size_t capacity = block->capacity * 2 > size ? block->capacity * 2 : size;
  unsigned char* data = static_cast<unsigned char*>(std::realloc(block->data, capacity));
  if (data == nullptr) {
    capacity = size;
    data = static_cast<unsigned char*>(std::realloc(block->data, capacity));
    if (data == nullptr) return false;
  }
  std::memset(data + block->size, 0, capacity - block->size);
  block->data = data;
  block->size = size;
  block->capacity = capacity;
  return true;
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
