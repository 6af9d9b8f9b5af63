// The POSIX backend's temporary directory (TMPDIR, else /tmp, else ".")
// and its unique files (mkostemp: the prefix and six characters, private to
// the owner).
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

using ornamail_test::ScratchDir;

// Sets TMPDIR for one test and puts the old value back.
class TempDirectoryTest : public ::testing::Test {
 protected:
  // The value is copied into old_ because getenv hands back a pointer into the environment, which
  // the setenv calls of a test may invalidate. hadOld_ keeps an unset variable apart from one set
  // to an empty string.
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
  }
  void TearDown() override {
    if (hadOld_) {
      setenv("TMPDIR", old_.c_str(), 1);
    } else {
      // A variable that was absent is removed again; setting it to "" would leave it present for
      // later tests.
      unsetenv("TMPDIR");
    }
  }

 private:
  bool hadOld_ = false;
  std::string old_;
};

TEST_F(TempDirectoryTest, TmpdirWithoutTrailingSlashElseTmp) {
  char buffer[256];
  // Both trailing slashes go, and the directory need not exist for its name to be answered.
  setenv("TMPDIR", "/some/where//", 1);
  ASSERT_TRUE(platform::TempDirectory(buffer, sizeof buffer));
  EXPECT_STREQ("/some/where", buffer);
  // The root is nothing but a slash, so stripping must leave that one in place.
  setenv("TMPDIR", "/", 1);
  ASSERT_TRUE(platform::TempDirectory(buffer, sizeof buffer));
  EXPECT_STREQ("/", buffer);
  // An empty value counts as no value and falls through to /tmp.
  setenv("TMPDIR", "", 1);
  ASSERT_TRUE(platform::TempDirectory(buffer, sizeof buffer));
  EXPECT_STREQ("/tmp", buffer);
  unsetenv("TMPDIR");
  ASSERT_TRUE(platform::TempDirectory(buffer, sizeof buffer));
  EXPECT_STREQ("/tmp", buffer);
  // "/tmp" takes five bytes with its terminator, so a room of two leaves only "." and its zero. A
  // room of one cannot hold even that, and the call fails.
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
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(0u, made.filename().string().rfind("msg", 0));
    EXPECT_EQ(0, platform::FileSizeByPath(buffer));
    const auto permissions = std::filesystem::status(made).permissions();
    // Equality, not a mask, so a bit for the group or for others fails the test too.
    EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, permissions);
    names.insert(buffer);
  }
  EXPECT_EQ(20u, names.size());
}

TEST(UniqueFileTest, FailsWhenThePathDoesNotFitOrTheDirectoryIsMissing) {
  ScratchDir dir;
  char buffer[1024];
  // The room is the directory, ten characters for the slash, prefix and six unique characters, and
  // one for the terminator. One byte less must fail and exactly this much must do.
  const size_t needed = dir.path().size() + std::strlen("/msgXXXXXX") + 1;
  EXPECT_FALSE(platform::CreateUniqueFile(dir.path().c_str(), "msg", buffer, needed - 1));
  EXPECT_TRUE(platform::CreateUniqueFile(dir.path().c_str(), "msg", buffer, needed));
  EXPECT_FALSE(platform::CreateUniqueFile(dir.File("missing").c_str(), "msg", buffer, sizeof buffer));
  // Only the middle call made a file; neither failure left one behind.
  EXPECT_EQ(1u, dir.Entries().size());
}

}  // namespace
}  // namespace ornamail
