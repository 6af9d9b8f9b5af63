// Initialisation, the last error, error texts and the version queries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "core/errors.h"
#include "support/test_support.h"

namespace {

using ornamail_test::LibraryTest;
using ornamail_test::Wide;
using ornamail_test::WideString;

// The record starts as 0xAB bytes, so each value checked below, the zero reserved fields included,
// must have been written by the call. The narrow record announces itself with size 160.
TEST(Initialise, FillsTheVersionRecordAndClearsTheLastError) {
  MimeSetLastError(77);
  LibraryVersionInfo info;
  std::memset(&info, 0xAB, sizeof(info));
  info.size = 160;
  ASSERT_EQ(1, MimeInitializeA(nullptr, &info));
  EXPECT_EQ(0u, MimeGetLastError());
  EXPECT_EQ(3u, info.majorVersion);
  EXPECT_EQ(50u, info.minorVersion);
  EXPECT_EQ(3552u, info.buildNumber);
  // The OR of the three fields is zero only when each of them is zero.
  EXPECT_EQ(0u, info.reserved1 | info.reserved2 | info.reserved3);
  EXPECT_STREQ("Orvalstrand Mail Message Library", info.description);
  MimeUninitialize();
}

// Each form is given the size that the other form accepts, 288 for the narrow call and 160 for the
// wide one. The records start zeroed, so a major version still at 0 shows that a refused call did
// not fill it in.
TEST(Initialise, RefusesRecordsOfTheWrongSize) {
  LibraryVersionInfo info{};
  info.size = 288;
  EXPECT_EQ(0, MimeInitializeA(nullptr, &info));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_PARAMETER), MimeGetLastError());
  EXPECT_EQ(0u, info.majorVersion);

  LibraryVersionInfoW wide{};
  wide.size = 160;
  EXPECT_EQ(0, MimeInitializeW(nullptr, &wide));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_PARAMETER), MimeGetLastError());
  EXPECT_EQ(0u, wide.majorVersion);
}

TEST(Initialise, WideFormFillsTheWideRecord) {
  LibraryVersionInfoW info{};
  info.size = 288;
  // A non-null first argument does not make the call fail.
  WideString reserved = Wide(u"ignored");
  ASSERT_EQ(1, MimeInitializeW(reserved.c_str(), &info));
  EXPECT_EQ(288u, info.size);
  EXPECT_EQ(3552u, info.buildNumber);
  EXPECT_EQ("Orvalstrand Mail Message Library", ornamail_test::Narrow(info.description));
  // The record is optional. This second success has to be matched too, hence the two calls to
  // MimeUninitialize below.
  ASSERT_EQ(1, MimeInitializeW(nullptr, nullptr));
  MimeUninitialize();
  MimeUninitialize();
}

// Initialisations are counted: after two, the first MimeUninitialize leaves the message usable,
// and the second makes its handle invalid.
TEST(Initialise, OnlyTheLastUninitialiseDeletesMessages) {
  ASSERT_EQ(1, MimeInitializeA(nullptr, nullptr));
  ASSERT_EQ(1, MimeInitializeA(nullptr, nullptr));
  MessageHandle h = MimeCreateMessage();
  ASSERT_NE(-1, h);
  MimeUninitialize();
  EXPECT_EQ(1, MimeGetMessagePartCount(h));
  MimeUninitialize();
  EXPECT_EQ(-1, MimeGetMessagePartCount(h));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HANDLE), MimeGetLastError());
  MimeUninitialize();  // unmatched: nothing happens
  EXPECT_NE(-1, MimeCreateMessage()) << "the library stays initialised for creating messages";
  // The message just created outlives the unmatched call, so one more matched pair is run to
  // delete it.
  ASSERT_EQ(1, MimeInitializeA(nullptr, nullptr));
  MimeUninitialize();
}

// This thread cannot query the other thread's message, since a foreign handle is refused whether
// live or gone. Its deletion is shown by the slot being handed out again.
TEST(Initialise, LastUninitialiseDeletesOtherThreadsMessages) {
  ASSERT_EQ(1, MimeInitializeA(nullptr, nullptr));
  MessageHandle other = -1;
  std::thread([&] { other = MimeCreateMessage(); }).join();
  ASSERT_NE(-1, other);
  MessageHandle mine = MimeCreateMessage();
  ASSERT_NE(-1, mine);
  MimeUninitialize();
  EXPECT_EQ(-1, MimeGetMessagePartCount(mine));
  // The other thread's slot is free again: a new message can take its handle.
  ASSERT_EQ(1, MimeInitializeA(nullptr, nullptr));
  EXPECT_EQ(other, MimeCreateMessage());
  MimeUninitialize();
}

TEST(LastError, IsPerThread) {
  MimeSetLastError(26310);
  // Starting at 1 proves that the 0 seen later was read inside the new thread.
  unsigned seen = 1;
  std::thread([&] { seen = MimeGetLastError(); }).join();
  EXPECT_EQ(0u, seen);
  EXPECT_EQ(26310u, MimeGetLastError());
  EXPECT_NE(0, MimeSetLastError(0));
  EXPECT_EQ(0u, MimeGetLastError());
}

// The size includes the terminator and the result does not: size 10 yields 9 characters, and size
// 1 yields 0 and an empty string. The wide form counts characters, not bytes, so 7 leaves room for
// "Memory".
TEST(ErrorText, CopiesCutAndTerminated) {
  char buffer[100];
  EXPECT_EQ(33, MimeGetErrorStringA(26304, buffer, sizeof(buffer)));
  EXPECT_STREQ("Invalid handle passed to function", buffer);
  EXPECT_EQ(9, MimeGetErrorStringA(26304, buffer, 10));
  EXPECT_STREQ("Invalid h", buffer);
  EXPECT_EQ(0, MimeGetErrorStringA(26304, buffer, 1));
  EXPECT_STREQ("", buffer);

  MIMEWCHAR wide[100];
  EXPECT_EQ(24, MimeGetErrorStringW(26305, wide, 100));
  EXPECT_EQ("Memory allocation failed", ornamail_test::Narrow(wide));
  EXPECT_EQ(6, MimeGetErrorStringW(26305, wide, 7));
  EXPECT_EQ("Memory", ornamail_test::Narrow(wide));
}

// The codes lie just outside 26302 to 26320 or are zero or negative; the last two cases pair a
// good code with an unusable size.
TEST(ErrorText, RefusesBadArgumentsWithoutWriting) {
  struct Case {
    int code;
    int size;
  } cases[] = {{26299, 100}, {26300, 100}, {26301, 100}, {26321, 100}, {0, 100}, {-5, 100}, {26304, 0}, {26304, -1}};
  for (const Case& c : cases) {
    char buffer[100] = "untouched";
    EXPECT_EQ(0, MimeGetErrorStringA(c.code, buffer, c.size)) << c.code;
    EXPECT_STREQ("untouched", buffer) << c.code;
    // The array holds 4 characters although most cases claim 100, so this relies on the refusal
    // coming before any write.
    MIMEWCHAR wide[4] = {'u', 0};
    EXPECT_EQ(0, MimeGetErrorStringW(c.code, wide, c.size)) << c.code;
    EXPECT_EQ(u'u', wide[0]);
  }
  EXPECT_EQ(0, MimeGetErrorStringA(26304, nullptr, 10));
  EXPECT_EQ(0, MimeGetErrorStringW(26304, nullptr, 10));
}

TEST(ErrorText, EveryCodeFrom26302To26320HasItsText) {
  for (int code = 26302; code <= 26320; ++code) {
    // The buffer must hold the longest text whole, as a cut copy would differ from ErrorText.
    char buffer[128];
    EXPECT_GT(MimeGetErrorStringA(code, buffer, sizeof(buffer)), 0) << code;
    EXPECT_STREQ(ornamail::ErrorText(code), buffer);
  }
}

TEST(DllGetVersion, AnswersTheShellProtocol) {
  EXPECT_EQ(int32_t(0x80000005u), DllGetVersion(nullptr));
  DLLVERSIONINFO info;
  std::memset(&info, 0x5A, sizeof(info));
  info.cbSize = 24;
  EXPECT_EQ(int32_t(0x80000003u), DllGetVersion(&info));
  // The fill pattern is still there, so a refused size leaves this field unwritten.
  EXPECT_EQ(0x5A5A5A5Au, info.dwMajorVersion);
  // 20 bytes are the five 32-bit fields of the structure, cbSize included.
  info.cbSize = 20;
  EXPECT_EQ(0, DllGetVersion(&info));
  EXPECT_EQ(3u, info.dwMajorVersion);
  EXPECT_EQ(50u, info.dwMinorVersion);
  EXPECT_EQ(3552u, info.dwBuildNumber);
  EXPECT_EQ(1u, info.dwPlatformID);
}

}  // namespace
