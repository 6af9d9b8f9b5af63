// The file services of the platform layer that the transcoding tests do not
// reach: positions and sizes, status by path and deletion. The temporary
// directory and unique files, which differ by platform, are tested beside
// each backend (tests/platform/posix/, tests/platform/win32/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "platform/platform.h"
#include "support/test_support.h"

namespace ornamail {
namespace {

using ornamail_test::FileExists;
using ornamail_test::ReadFile;
using ornamail_test::ScratchDir;
using ornamail_test::WriteFile;

TEST(FilesTest, ReadSeekAndSizeOfAnOpenFile) {
  ScratchDir dir;
  // Each digit equals its own offset, so a read shows where it began.
  WriteFile(dir.File("f"), "0123456789");
  platform::File* file = platform::FileOpenRead(dir.File("f").c_str());
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(10, platform::FileSize(file));
  // Zero-filled and larger than the file, so the 4 bytes read below are followed by a terminator
  // for EXPECT_STREQ.
  char buffer[16] = {};
  ASSERT_TRUE(platform::FileSeek(file, 6));
  // Asking for 16 bytes with 4 left gives a short count, not a failure. The next read, at the end
  // of the file, gives 0.
  EXPECT_EQ(4, platform::FileRead(file, buffer, sizeof buffer));
  EXPECT_STREQ("6789", buffer);
  EXPECT_EQ(0, platform::FileRead(file, buffer, sizeof buffer));
  EXPECT_FALSE(platform::FileSeek(file, -1));
  EXPECT_TRUE(platform::FileClose(file));
  // Closing null counts as success.
  EXPECT_TRUE(platform::FileClose(nullptr));
  EXPECT_EQ(nullptr, platform::FileOpenRead(dir.File("missing").c_str()));
  EXPECT_EQ(nullptr, platform::FileOpenRead(nullptr));
}

TEST(FilesTest, CreateTruncatesAndWrites) {
  ScratchDir dir;
  WriteFile(dir.File("f"), "old contents");
  platform::File* file = platform::FileCreate(dir.File("f").c_str());
  ASSERT_NE(nullptr, file);
  // The size is taken before any write, so 0 shows that creation itself dropped the 12 old bytes.
  EXPECT_EQ(0, platform::FileSize(file));
  EXPECT_TRUE(platform::FileWrite(file, "new", 3));
  // A null source is accepted when the length is 0, and it adds nothing to the file.
  EXPECT_TRUE(platform::FileWrite(file, nullptr, 0));
  char buffer[4];
  // Failure is -1, distinct from the 0 that a read gives at the end of a file.
  EXPECT_EQ(-1, platform::FileRead(file, buffer, sizeof buffer));  // not open for reading
  EXPECT_TRUE(platform::FileClose(file));
  // Read back by path once the file is closed. Without the truncation this would be "new
  // contents".
  EXPECT_EQ("new", ReadFile(dir.File("f")));
  // A missing parent directory makes creation fail; it is not created on the way.
  EXPECT_EQ(nullptr, platform::FileCreate(dir.File("no-dir/f").c_str()));
}

TEST(FilesTest, StatusByPathAndDeletion) {
  ScratchDir dir;
  WriteFile(dir.File("f"), "12345");
  EXPECT_EQ(5, platform::FileSizeByPath(dir.File("f").c_str()));
  EXPECT_EQ(-1, platform::FileSizeByPath(dir.File("missing").c_str()));
  EXPECT_TRUE(platform::FileIsRegular(dir.File("f").c_str()));
  // A directory exists but is not a regular file. A missing path gives the same answer, so false
  // alone does not tell the two apart.
  EXPECT_FALSE(platform::FileIsRegular(dir.path().c_str()));
  EXPECT_FALSE(platform::FileIsRegular(dir.File("missing").c_str()));
  EXPECT_TRUE(platform::FileDelete(dir.File("f").c_str()));
  EXPECT_FALSE(FileExists(dir.File("f")));
  // Deleting a file that is already gone is reported as a failure.
  EXPECT_FALSE(platform::FileDelete(dir.File("f").c_str()));
}

}  // namespace
}  // namespace ornamail
