// The file services of the platform layer that the transcoding tests do not
// reach: positions and sizes, status by path, deletion, and the temporary
// directory and unique files.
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
  WriteFile(dir.File("f"), "0123456789");
  platform::File* file = platform::FileOpenRead(dir.File("f").c_str());
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(10, platform::FileSize(file));
  char buffer[16] = {};
  ASSERT_TRUE(platform::FileSeek(file, 6));
  EXPECT_EQ(4, platform::FileRead(file, buffer, sizeof buffer));
  EXPECT_STREQ("6789", buffer);
  EXPECT_EQ(0, platform::FileRead(file, buffer, sizeof buffer));
  EXPECT_FALSE(platform::FileSeek(file, -1));
  EXPECT_TRUE(platform::FileClose(file));
  EXPECT_TRUE(platform::FileClose(nullptr));
  EXPECT_EQ(nullptr, platform::FileOpenRead(dir.File("missing").c_str()));
  EXPECT_EQ(nullptr, platform::FileOpenRead(nullptr));
}

TEST(FilesTest, CreateTruncatesAndWrites) {
  ScratchDir dir;
  WriteFile(dir.File("f"), "old contents");
  platform::File* file = platform::FileCreate(dir.File("f").c_str());
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(0, platform::FileSize(file));
  EXPECT_TRUE(platform::FileWrite(file, "new", 3));
  EXPECT_TRUE(platform::FileWrite(file, nullptr, 0));
  char buffer[4];
  EXPECT_EQ(-1, platform::FileRead(file, buffer, sizeof buffer));  // not open for reading
  EXPECT_TRUE(platform::FileClose(file));
  EXPECT_EQ("new", ReadFile(dir.File("f")));
  EXPECT_EQ(nullptr, platform::FileCreate(dir.File("no-dir/f").c_str()));
}

TEST(FilesTest, StatusByPathAndDeletion) {
  ScratchDir dir;
  WriteFile(dir.File("f"), "12345");
  EXPECT_EQ(5, platform::FileSizeByPath(dir.File("f").c_str()));
  EXPECT_EQ(-1, platform::FileSizeByPath(dir.File("missing").c_str()));
  EXPECT_TRUE(platform::FileIsRegular(dir.File("f").c_str()));
  EXPECT_FALSE(platform::FileIsRegular(dir.path().c_str()));
  EXPECT_FALSE(platform::FileIsRegular(dir.File("missing").c_str()));
  EXPECT_TRUE(platform::FileDelete(dir.File("f").c_str()));
  EXPECT_FALSE(FileExists(dir.File("f")));
  EXPECT_FALSE(platform::FileDelete(dir.File("f").c_str()));
}

// Sets TMPDIR for one test and puts the old value back.
class TempDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
  }
  void TearDown() override {
    if (hadOld_) {
      setenv("TMPDIR", old_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  bool hadOld_ = false;
  std::string old_;
};

TEST_F(TempDirectoryTest, TmpdirWithoutTrailingSlashElseTmp) {
  char buffer[256];
  setenv("TMPDIR", "/some/where//", 1);
  ASSERT_TRUE(platform::TempDirectory(buffer, sizeof buffer));
  EXPECT_STREQ("/some/where", buffer);
  setenv("TMPDIR", "/", 1);
  ASSERT_TRUE(platform::TempDirectory(buffer, sizeof buffer));
  EXPECT_STREQ("/", buffer);
  setenv("TMPDIR", "", 1);
  ASSERT_TRUE(platform::TempDirectory(buffer, sizeof buffer));
  EXPECT_STREQ("/tmp", buffer);
  unsetenv("TMPDIR");
  ASSERT_TRUE(platform::TempDirectory(buffer, sizeof buffer));
  EXPECT_STREQ("/tmp", buffer);
  EXPECT_TRUE(platform::TempDirectory(buffer, 2));  // only "." fits
  EXPECT_STREQ(".", buffer);
  EXPECT_FALSE(platform::TempDirectory(buffer, 1));
}

TEST(UniqueFileTest, MakesDistinctPrivateEmptyFiles) {
  ScratchDir dir;
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    char buffer[1024];
    ASSERT_TRUE(platform::CreateUniqueFile(dir.path().c_str(), "msg", buffer, sizeof buffer));
    const std::filesystem::path made(buffer);
    EXPECT_EQ(std::filesystem::path(dir.path()), made.parent_path());
    EXPECT_EQ(0u, made.filename().string().rfind("msg", 0));
    EXPECT_EQ(0, platform::FileSizeByPath(buffer));
    const auto permissions = std::filesystem::status(made).permissions();
    EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, permissions);
    names.insert(buffer);
  }
  EXPECT_EQ(20u, names.size());
}

TEST(UniqueFileTest, FailsWhenThePathDoesNotFitOrTheDirectoryIsMissing) {
  ScratchDir dir;
  char buffer[1024];
  const size_t needed = dir.path().size() + std::strlen("/msgXXXXXX") + 1;
  EXPECT_FALSE(platform::CreateUniqueFile(dir.path().c_str(), "msg", buffer, needed - 1));
  EXPECT_TRUE(platform::CreateUniqueFile(dir.path().c_str(), "msg", buffer, needed));
  EXPECT_FALSE(platform::CreateUniqueFile(dir.File("missing").c_str(), "msg", buffer, sizeof buffer));
  EXPECT_EQ(1u, dir.Entries().size());
}

}  // namespace
}  // namespace ornamail
