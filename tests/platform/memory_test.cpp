// The movable memory blocks of the platform layer: zero-filled, resized with
// their bytes kept and the new ones zero, lockable even when empty, and
// untouched by a resize that fails.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace ornamail {
namespace {

// The block's logical bytes, read under a lock.
std::string Bytes(platform::MemoryBlock* block) {
  const unsigned char* bytes = platform::BlockLock(block);
  // A failed lock gets its own text, so it cannot pass for an empty block, which gives "".
  if (bytes == nullptr) return "(unlockable)";
  // The length comes from the block, not from a terminator, so zero bytes inside or at the end are
  // kept and can be compared.
  std::string copy(reinterpret_cast<const char*>(bytes), platform::BlockSize(block));
  platform::BlockUnlock(block);
  return copy;
}

// The text must fit in the block, as its size is not checked here. No terminator is copied:
// "abcdef" exactly fills 6 bytes.
void Fill(platform::MemoryBlock* block, const std::string& text) {
  unsigned char* bytes = platform::BlockLock(block);
  ASSERT_NE(nullptr, bytes);
  std::memcpy(bytes, text.data(), text.size());
  platform::BlockUnlock(block);
}

TEST(MemoryBlock, AnEmptyBlockLocksAndGrowsZeroed) {
  platform::MemoryBlock* block = platform::BlockAllocate(0);
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(0u, platform::BlockSize(block));
  EXPECT_EQ("", Bytes(block));
  ASSERT_TRUE(platform::BlockResize(block, 4));
  // Built from a count because a plain literal would end at its first zero and compare as empty.
  EXPECT_EQ(std::string(4, '\0'), Bytes(block));
  platform::BlockFree(block);
}

TEST(MemoryBlock, ResizingKeepsTheBytesAndZeroesWhatComesBack) {
  platform::MemoryBlock* block = platform::BlockAllocate(6);
  ASSERT_NE(nullptr, block);
  Fill(block, "abcdef");
  ASSERT_TRUE(platform::BlockResize(block, 3));
  EXPECT_EQ("abc", Bytes(block));
  ASSERT_TRUE(platform::BlockResize(block, 6));
  // The explicit length 6 keeps the three zeros in the expected string. Growing back must not
  // reveal the old "def".
  EXPECT_EQ(std::string("abc\0\0\0", 6), Bytes(block)) << "bytes cut off do not come back";
  // Sizes run 7, 14, 21 and so on up to 4998, the last multiple of 7 within 5000. Over 714 small
  // steps, the bytes must survive any move of the block.
  for (size_t size = 7; size <= 5000; size += 7) ASSERT_TRUE(platform::BlockResize(block, size));
  const std::string grown = Bytes(block);
  EXPECT_EQ(4998u, grown.size());
  EXPECT_EQ("abc", grown.substr(0, 3));
  // Searches from offset 3 for a byte that is not zero; npos means everything added by the growth
  // is zero.
  EXPECT_EQ(std::string::npos, grown.find_first_not_of('\0', 3));
  platform::BlockFree(block);
}

TEST(MemoryBlock, LocksNestAndAFailedResizeChangesNothing) {
  platform::MemoryBlock* block = platform::BlockAllocate(3);
  ASSERT_NE(nullptr, block);
  Fill(block, "xyz");
  unsigned char* outer = platform::BlockLock(block);
  unsigned char* inner = platform::BlockLock(block);
  // A second lock gives the same address as the first. Each lock then gets its own unlock before
  // the block is resized.
  EXPECT_EQ(outer, inner);
  platform::BlockUnlock(block);
  platform::BlockUnlock(block);
  platform::ArmFault(platform::FaultKind::kAllocation, 1, false);
  EXPECT_FALSE(platform::BlockResize(block, 1 << 20));
  // The count shows that the resize failed through the armed fault and not for some other reason.
  EXPECT_EQ(1, platform::InjectedFaultCount(platform::FaultKind::kAllocation));
  // The fault is set back to 0 so that it does not carry over into later allocations.
  platform::ArmFault(platform::FaultKind::kAllocation, 0, false);
  // Bytes uses the block's own size, so this checks that the length is still 3 as well as the
  // contents.
  EXPECT_EQ("xyz", Bytes(block));
  platform::BlockFree(block);
  platform::BlockFree(nullptr);
}

}  // namespace
}  // namespace ornamail
