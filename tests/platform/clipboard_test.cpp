// The clipboard of the platform layer: one opener at a time, its text
// changed and read only while open, the blocks it owns, and threads that
// race to open it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace ornamail {
namespace {

// The block is one byte longer than the text so that the terminating zero goes in too: "mine"
// takes 5 bytes. TextOf depends on that zero, since it never asks for the block's size. The tests
// pass each result straight to ClipboardSetText and never free it themselves.
platform::MemoryBlock* TextBlock(const std::string& text) {
  platform::MemoryBlock* block = platform::BlockAllocate(text.size() + 1);
  std::memcpy(platform::BlockLock(block), text.c_str(), text.size() + 1);
  platform::BlockUnlock(block);
  return block;
}

std::string TextOf(platform::MemoryBlock* block) {
  // A missing text becomes a readable value, so a comparison with it fails with a clear message
  // instead of building a string from null.
  if (block == nullptr) return "<none>";
  std::string text(reinterpret_cast<const char*>(platform::BlockLock(block)));
  platform::BlockUnlock(block);
  return text;
}

// Leaves the clipboard closed and empty.
void EmptyClipboard() {
  // A failed ASSERT_TRUE leaves only this helper, not the test that called it.
  ASSERT_TRUE(platform::ClipboardOpen());
  EXPECT_TRUE(platform::ClipboardEmpty());
  platform::ClipboardClose();
}

TEST(ClipboardTest, OneOpenerAtATime) {
  ASSERT_TRUE(platform::ClipboardOpen());
  // The refusal applies even to the thread that already holds the clipboard, and it adds no second
  // hold: the single close below is enough for the next open to succeed.
  EXPECT_FALSE(platform::ClipboardOpen());
  platform::ClipboardClose();
  EXPECT_TRUE(platform::ClipboardOpen());
  platform::ClipboardClose();
  platform::ClipboardClose();  // closing a closed clipboard does nothing
  EXPECT_TRUE(platform::ClipboardOpen());
  platform::ClipboardClose();
}

TEST(ClipboardTest, TextIsSetAndReadOnlyWhileOpen) {
  EmptyClipboard();
  EXPECT_FALSE(platform::ClipboardEmpty());
  EXPECT_EQ(nullptr, platform::ClipboardGetText());
  EXPECT_FALSE(platform::ClipboardSetText(TextBlock("refused")));  // freed by the clipboard

  ASSERT_TRUE(platform::ClipboardOpen());
  // Null here also shows that the block refused while closed was not kept.
  EXPECT_EQ(nullptr, platform::ClipboardGetText());
  EXPECT_TRUE(platform::ClipboardSetText(TextBlock("first")));
  EXPECT_TRUE(platform::ClipboardSetText(TextBlock("second")));  // replaces and frees the first
  EXPECT_EQ("second", TextOf(platform::ClipboardGetText()));
  // A null block is refused without disturbing the text: the next opening still reads "second".
  EXPECT_FALSE(platform::ClipboardSetText(nullptr));
  platform::ClipboardClose();

  ASSERT_TRUE(platform::ClipboardOpen());
  EXPECT_EQ("second", TextOf(platform::ClipboardGetText()));  // the text outlives the opening
  EXPECT_TRUE(platform::ClipboardEmpty());
  EXPECT_EQ(nullptr, platform::ClipboardGetText());
  platform::ClipboardClose();
}

TEST(ClipboardTest, OnlyTheOpeningThreadUsesTheClipboard) {
  EmptyClipboard();
  ASSERT_TRUE(platform::ClipboardOpen());
  ASSERT_TRUE(platform::ClipboardSetText(TextBlock("mine")));
  // The flags start opposite to the expected results, so each check passes only if the thread
  // really stored a refusal.
  bool opened = true, emptied = true, set = true;
  platform::MemoryBlock* seen = nullptr;
  std::thread other([&] {
    opened = platform::ClipboardOpen();
    emptied = platform::ClipboardEmpty();
    set = platform::ClipboardSetText(TextBlock("theirs"));
    seen = platform::ClipboardGetText();
    platform::ClipboardClose();  // not theirs to close
  });
  // The thread writes plain variables, so they may be read only after the join. This thread keeps
  // the clipboard open all the while.
  other.join();
  EXPECT_FALSE(opened);
  EXPECT_FALSE(emptied);
  EXPECT_FALSE(set);
  EXPECT_EQ(nullptr, seen);
  // The text is still readable, so the other thread's calls neither replaced it nor closed this
  // opening.
  EXPECT_EQ("mine", TextOf(platform::ClipboardGetText()));
  platform::ClipboardClose();
  EmptyClipboard();
}

TEST(ClipboardTest, ThreadsRacingToOpenGetItOneAfterAnother) {
  EmptyClipboard();
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> turns{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop changes t while earlier threads are
    // running.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        // A refused open uses up the round instead of retrying. The number of turns therefore
        // varies from run to run, up to 8 * 200 = 1600, and the test asks only for more than none.
        if (!platform::ClipboardOpen()) continue;
        // fetch_add returns the count before the addition: 0 means this thread is alone, 1 or more
        // means another is still inside.
        if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
        platform::ClipboardSetText(TextBlock("thread " + std::to_string(t)));
        platform::ClipboardGetText();
        // The count must drop before the close. After it, another thread could open at once, find
        // the count still at 1 and record an overlap that never happened.
        inside.fetch_sub(1);
        turns.fetch_add(1);
        platform::ClipboardClose();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(0, overlaps.load());
  EXPECT_GT(turns.load(), 0);
  ASSERT_TRUE(platform::ClipboardOpen());
  EXPECT_EQ(0, TextOf(platform::ClipboardGetText()).find("thread "));
  platform::ClipboardClose();
  EmptyClipboard();
}

}  // namespace
}  // namespace ornamail
