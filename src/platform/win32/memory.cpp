// Win32 backend: movable memory blocks over movable global memory
// (GlobalAlloc), the kind the clipboard takes, behind the fault seam.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/fault_seam.h"
#include "platform/platform.h"
#include "platform/win32/memory_block.h"

namespace ornamail {
namespace platform {

namespace {

// The flags of a block's memory: zero-filled only when asked for, since
// part text is never read past its length.
UINT AllocationFlags(BlockFill fill) {
  return fill == BlockFill::kZeroed ? GMEM_MOVEABLE | GMEM_ZEROINIT : GMEM_MOVEABLE;
}

// Zeroes `count` bytes of the block's memory from `offset`; false when the
// memory cannot be locked.
bool ZeroBytes(HGLOBAL memory, size_t offset, size_t count) {
  if (count == 0) return true;
  unsigned char* bytes = static_cast<unsigned char*>(GlobalLock(memory));
  if (bytes == nullptr) return false;
  std::memset(bytes + offset, 0, count);
  GlobalUnlock(memory);
  return true;
}

// A grown block's new capacity: at least doubled, so a block resized by
// small steps many times over moves its bytes only O(log n) times.
size_t GrownCapacity(size_t capacity, size_t size) {
  const size_t doubled = capacity <= SIZE_MAX / 2 ? capacity * 2 : SIZE_MAX;
  return doubled > size ? doubled : size;
}

}  // namespace

MemoryBlock* BlockAllocate(size_t size, BlockFill fill) {
  if (AllocationFaultDue()) return nullptr;
  MemoryBlock* block = static_cast<MemoryBlock*>(std::calloc(1, sizeof(MemoryBlock)));
  if (block == nullptr) return nullptr;
  // A movable block of 0 bytes cannot be locked, so every block has room
  // for at least one.
  const size_t capacity = size == 0 ? 1 : size;
  block->memory = GlobalAlloc(AllocationFlags(fill), capacity);
  if (block->memory == nullptr) {
    std::free(block);
    return nullptr;
  }
  block->size = size;
  block->capacity = capacity;
  block->owned = true;
  return block;
}

bool BlockResize(MemoryBlock* block, size_t size, BlockFill fill) {
  if (block == nullptr || !block->owned || AllocationFaultDue()) return false;
  if (size > block->capacity) {
    size_t capacity = GrownCapacity(block->capacity, size);
    HGLOBAL memory = GlobalReAlloc(block->memory, capacity, GMEM_MOVEABLE);
    if (memory == nullptr) {
      capacity = size;
      memory = GlobalReAlloc(block->memory, capacity, GMEM_MOVEABLE);
      if (memory == nullptr) return false;
    }
    block->memory = memory;
    block->capacity = capacity;
  }
  // The bytes past the size are unspecified, so added ones are zeroed here
  // when asked for.
  if (fill == BlockFill::kZeroed && size > block->size &&
      !ZeroBytes(block->memory, block->size, size - block->size)) {
    return false;
  }
  block->size = size;
  return true;
}

void BlockTrim(MemoryBlock* block) {
  if (block == nullptr || !block->owned || block->lockCount > 0) return;
  const size_t capacity = block->size == 0 ? 1 : block->size;
  if (capacity >= block->capacity) return;
  HGLOBAL memory = GlobalReAlloc(block->memory, capacity, GMEM_MOVEABLE);
  if (memory == nullptr) return;
  block->memory = memory;
  block->capacity = capacity;
}

unsigned char* BlockLock(MemoryBlock* block) {
  if (block == nullptr) return nullptr;
  unsigned char* bytes = static_cast<unsigned char*>(GlobalLock(block->memory));
  if (bytes != nullptr) ++block->lockCount;
  return bytes;
}

void BlockUnlock(MemoryBlock* block) {
  if (block == nullptr || block->lockCount == 0) return;
  --block->lockCount;
  GlobalUnlock(block->memory);
}

size_t BlockSize(const MemoryBlock* block) { return block == nullptr ? 0 : block->size; }

void BlockFree(MemoryBlock* block) {
  if (block == nullptr || !block->owned) return;
  while (block->lockCount > 0) BlockUnlock(block);
  GlobalFree(block->memory);
  std::free(block);
}

HGLOBAL BlockRelease(MemoryBlock* block) {
  if (block == nullptr || !block->owned) return nullptr;
  while (block->lockCount > 0) BlockUnlock(block);
  HGLOBAL memory = block->memory;
  std::free(block);
  return memory;
}

void BlockBorrow(MemoryBlock* block, HGLOBAL memory) {
  const SIZE_T size = memory != nullptr ? GlobalSize(memory) : 0;
  block->memory = memory;
  block->size = size;
  block->capacity = size;
  block->lockCount = 0;
  block->owned = false;
}

void BlockReturn(MemoryBlock* block) {
  while (block->lockCount > 0) BlockUnlock(block);
  block->memory = nullptr;
  block->size = 0;
  block->capacity = 0;
}

}  // namespace platform
}  // namespace ornamail
