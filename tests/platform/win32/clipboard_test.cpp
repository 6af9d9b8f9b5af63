// The system clipboard as other programs see it: text the library puts
// there is CF_TEXT for everyone, CF_TEXT put there by others imports, and
// while the library has the clipboard open another opener is kept out.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "ornamail.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace {

using ornamail_test::MessageTest;

// A window of another opener, as a second program would have.
class OtherOpener {
 public:
  OtherOpener() : window_(CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
  ~OtherOpener() { DestroyWindow(window_); }
  OtherOpener(const OtherOpener&) = delete;
  OtherOpener& operator=(const OtherOpener&) = delete;

  bool Open() { return OpenClipboard(window_) != 0; }

  // The clipboard's CF_TEXT, or "(none)".
  std::string Text() {
    if (!Open()) return "(busy)";
    std::string text = "(none)";
    HGLOBAL data = GetClipboardData(CF_TEXT);
    const char* bytes = data != nullptr ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    if (bytes != nullptr) {
      text = bytes;
      GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
  }

  bool SetText(const std::string& text) {
    if (!Open()) return false;
    EmptyClipboard();
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(data), text.c_str(), text.size() + 1);
    GlobalUnlock(data);
    const bool set = SetClipboardData(CF_TEXT, data) != nullptr;
    if (!set) GlobalFree(data);
    CloseClipboard();
    return set;
  }

 private:
  HWND window_;
};

TEST_F(MessageTest, ExportedTextIsTheClipboardsAnsiText) {
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", "to the desktop"));
  ASSERT_EQ(1, MimeExportMessageA(h, nullptr));
  OtherOpener other;
  const std::string text = other.Text();
  EXPECT_NE(std::string::npos, text.find("Subject: to the desktop\r\n")) << text;
}

TEST_F(MessageTest, AnotherProgramsTextImports) {
  OtherOpener other;
  ASSERT_TRUE(other.SetText("Subject: from elsewhere\r\n\r\nbody\r\n"));
  ASSERT_EQ(1, MimeImportMessageA(h, ""));
  EXPECT_EQ("from elsewhere", ornamail_test::Header(h, "Subject"));
  EXPECT_EQ("Subject: from elsewhere\r\n\r\nbody\r\n", other.Text()) << "import leaves the clipboard as it was";
}

TEST(SystemClipboard, AnotherOpenerIsKeptOutWhileTheLibraryHasIt) {
  ASSERT_TRUE(ornamail::platform::ClipboardOpen());
  bool otherOpened = true;
  std::thread thread([&] {
    OtherOpener other;
    otherOpened = other.Open();
    if (otherOpened) CloseClipboard();
  });
  thread.join();
  ornamail::platform::ClipboardClose();
  EXPECT_FALSE(otherOpened);
  OtherOpener other;
  EXPECT_TRUE(other.Open()) << "closed again for everyone";
  CloseClipboard();
}

}  // namespace
