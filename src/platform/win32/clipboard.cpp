// Win32 backend: the system clipboard, holding ANSI text (CF_TEXT).
//
// Each opener opens the clipboard for a message-only window of its own, so
// the system keeps other programs out while it is open. The process keeps
// its own record of the opener as well: the system alone does not stop a
// second thread of the same process everywhere (Wine without a display lets
// it in), and the library promises one opener at a time.
#include <windows.h>

#include <mutex>

#include "platform/platform.h"
#include "platform/win32/memory_block.h"
#include "platform/win32/module.h"

namespace ornamail {
namespace platform {

namespace {

// The opener's state, guarded by g_clipboardLock.
// Invariant: while opened is false, opener is 0, window is null and lent
// holds no memory; while it is true, opener's window has the system
// clipboard open, and lent views the clipboard's text once it was asked
// for, until the clipboard is emptied or closed.
struct ClipboardState {
  bool opened;
  uint32_t opener;    // thread that has the clipboard open
  HWND window;        // the opener's message-only window
  MemoryBlock lent;   // the clipboard's text as a block the clipboard owns
};

std::mutex g_clipboardLock;
ClipboardState g_clipboard;

// True when the calling thread has the clipboard open; the caller holds
// the lock.
bool OpenedByCaller() { return g_clipboard.opened && g_clipboard.opener == CurrentThreadId(); }

HWND CreateOpenerWindow() {
  return CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ModuleInstance(), nullptr);
}

}  // namespace

bool ClipboardOpen() {
  std::lock_guard<std::mutex> guard(g_clipboardLock);
  if (g_clipboard.opened) return false;
  HWND window = CreateOpenerWindow();
  if (window == nullptr) return false;
  if (!OpenClipboard(window)) {
    DestroyWindow(window);
    return false;
  }
  g_clipboard.opened = true;
  g_clipboard.opener = CurrentThreadId();
  g_clipboard.window = window;
  return true;
}

bool ClipboardEmpty() {
  std::lock_guard<std::mutex> guard(g_clipboardLock);
  if (!OpenedByCaller()) return false;
  BlockReturn(&g_clipboard.lent);
  return EmptyClipboard() != 0;
}

bool ClipboardSetText(MemoryBlock* block) {
  std::lock_guard<std::mutex> guard(g_clipboardLock);
  if (!OpenedByCaller() || block == nullptr) {
    BlockFree(block);
    return false;
  }
  HGLOBAL memory = BlockRelease(block);
  if (memory == nullptr) return false;
  if (SetClipboardData(CF_TEXT, memory) == nullptr) {
    GlobalFree(memory);
    return false;
  }
  return true;  // the system owns the memory now
}

MemoryBlock* ClipboardGetText() {
  std::lock_guard<std::mutex> guard(g_clipboardLock);
  if (!OpenedByCaller()) return nullptr;
  if (g_clipboard.lent.memory == nullptr) {
    HGLOBAL memory = GetClipboardData(CF_TEXT);
    if (memory == nullptr) return nullptr;
    BlockBorrow(&g_clipboard.lent, memory);
  }
  return &g_clipboard.lent;
}

void ClipboardClose() {
  std::lock_guard<std::mutex> guard(g_clipboardLock);
  if (!OpenedByCaller()) return;
  BlockReturn(&g_clipboard.lent);
  CloseClipboard();
  DestroyWindow(g_clipboard.window);
  g_clipboard.opened = false;
  g_clipboard.opener = 0;
  g_clipboard.window = nullptr;
}

}  // namespace platform
}  // namespace ornamail
