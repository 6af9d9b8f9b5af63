// The Win32 memory block record, shared by the memory and clipboard files
// of the backend: the clipboard takes a block's global memory over, and
// lends its own data out as a block.
#ifndef ORNAMAIL_PLATFORM_WIN32_MEMORY_BLOCK_H
#define ORNAMAIL_PLATFORM_WIN32_MEMORY_BLOCK_H

#include <windows.h>

#include <cstddef>

#include "platform/platform.h"

namespace ornamail {
namespace platform {

// A movable memory block. The logical size is kept apart from the global
// memory's real capacity, so growing by small steps does not reallocate
// every time (and a block of 0 bytes still has memory that can be locked).
//
// Invariants: memory is a movable global memory object of at least
// capacity >= size bytes, whose bytes from size to capacity are
// unspecified (a resize that adds bytes zeroes them when asked to);
// lockCount counts BlockLock calls not yet matched by
// BlockUnlock (each one a GlobalLock). A block that is not owned lends the
// clipboard's memory: it is never resized or freed through the block.
struct MemoryBlock {
  HGLOBAL memory;
  size_t size;
  size_t capacity;
  int lockCount;
  bool owned;
};

// Frees the record of an owned block and hands its unlocked global memory
// to the caller; null for a block that is not owned.
HGLOBAL BlockRelease(MemoryBlock* block);
// Makes `block` a lent view of `memory` (whose size is its global size).
void BlockBorrow(MemoryBlock* block, HGLOBAL memory);
// Ends the loan: undoes the view's locks and empties it.
void BlockReturn(MemoryBlock* block);

}  // namespace platform
}  // namespace ornamail

#endif  // ORNAMAIL_PLATFORM_WIN32_MEMORY_BLOCK_H
