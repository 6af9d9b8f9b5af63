// POSIX backend: the clipboard as a store of ANSI text shared by the whole
// process, with the discipline of the desktop clipboard: one opener at a
// time, and emptying, setting and getting only while open. It stands in
// for a system clipboard, which Linux does not offer the library; nothing
// leaves the process.
#include <mutex>

#include "platform/platform.h"

namespace ornamail {
namespace platform {

namespace {

// The clipboard's state, guarded by g_clipboardLock.
// Invariant: while opened is false, opener is 0; text is null or a block
// that the clipboard owns.
struct ClipboardState {
  bool opened;
  uint32_t opener;    // thread that has the clipboard open
  MemoryBlock* text;  // the ANSI text, or null
};

std::mutex g_clipboardLock;
ClipboardState g_clipboard;

// True when the calling thread has the clipboard open; the caller holds
// the lock.
bool OpenedByCaller() { return g_clipboard.opened && g_clipboard.opener == CurrentThreadId(); }

}  // namespace

bool ClipboardOpen() {
  std::lock_guard<std::mutex> guard(g_clipboardLock);
  if (g_clipboard.opened) return false;
  g_clipboard.opened = true;
  g_clipboard.opener = CurrentThreadId();
  return true;
}

bool ClipboardEmpty() {
  std::lock_guard<std::mutex> guard(g_clipboardLock);
  if (!OpenedByCaller()) return false;
  BlockFree(g_clipboard.text);
  g_clipboard.text = nullptr;
  return true;
}

bool ClipboardSetText(MemoryBlock* block) {
  std::lock_guard<std::mutex> guard(g_clipboardLock);
  if (!OpenedByCaller() || block == nullptr) {
    BlockFree(block);
    return false;
  }
  BlockFree(g_clipboard.text);
  g_clipboard.text = block;
  return true;
}

MemoryBlock* ClipboardGetText() {
  std::lock_guard<std::mutex> guard(g_clipboardLock);
  return OpenedByCaller() ? g_clipboard.text : nullptr;
}

void ClipboardClose() {
  std::lock_guard<std::mutex> guard(g_clipboardLock);
  if (!OpenedByCaller()) return;
  g_clipboard.opened = false;
  g_clipboard.opener = 0;
}

}  // namespace platform
}  // namespace ornamail
