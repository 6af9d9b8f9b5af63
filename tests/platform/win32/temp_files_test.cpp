// The Win32 backend's temporary directory (GetTempPathA: TMP, else TEMP,
// else the user profile) and its unique files (GetTempFileNameA: "msg", a
// hexadecimal number, ".TMP").
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "platform/platform.h"
#include "support/platform_expectations.h"
#include "support/test_support.h"

namespace {

using ornamail_test::ScopedEnvironment;
using ornamail_test::ScratchDir;

// `size` is the room the backend is told about and must not exceed the 256 bytes really there.
// "(false)" marks a failed call, as "." is a valid answer.
std::string TempDirectory(size_t size = 256) {
  char buffer[256] = "untouched";
  return ornamail::platform::TempDirectory(buffer, size) ? buffer : "(false)";
}

TEST(TempDirectory, TmpThenTempWithoutTheTrailingBackslash) {
  ScopedEnvironment tmp("TMP", "C:\\some\\where\\");
  // TEMP is set from the start, so the first answer also shows that TMP goes before it.
  ScopedEnvironment temp("TEMP", "C:\\else\\");
  EXPECT_EQ("C:\\some\\where", TempDirectory());
  {
    ScopedEnvironment root("TMP", "C:\\");
    EXPECT_EQ("C:\\", TempDirectory()) << "a root keeps its backslash";
  }
  // The inner scope has put the first TMP value back, so TMP has to be removed before TEMP can
  // count.
  ornamail_test::UnsetVariable("TMP");
  EXPECT_EQ("C:\\else", TempDirectory());
  // "C:\\else" needs eight bytes with its zero and "." needs two. A room of 3 therefore falls back
  // to ".", and a room of 1 fails.
  EXPECT_EQ(".", TempDirectory(3)) << "only \".\" fits";
  EXPECT_EQ("(false)", TempDirectory(1));
}

TEST(UniqueFile, MakesDistinctEmptyFilesNamedByTheSystem) {
  ScratchDir dir;
  // Wine writes the number and the extension in lower case.
  static const std::regex kName("msg[0-9A-F]{1,4}\\.TMP", std::regex::icase);
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    char buffer[MAX_PATH];
    ASSERT_TRUE(ornamail::platform::CreateUniqueFile(dir.path().c_str(), "msg", buffer, sizeof buffer));
    const std::filesystem::path made(buffer);
    // The system may spell the directory differently from the caller, so the two are compared as
    // file system objects and not as text.
    EXPECT_TRUE(std::filesystem::equivalent(dir.path(), made.parent_path())) << buffer;
    // regex_match must cover the whole name. One to four hexadecimal digits are what a 16-bit
    // number takes.
    EXPECT_TRUE(std::regex_match(made.filename().string(), kName)) << buffer;
    EXPECT_EQ(0, ornamail::platform::FileSizeByPath(buffer));
    names.insert(buffer);
  }
  EXPECT_EQ(20u, names.size());
}

TEST(UniqueFile, FailsWhenThePathDoesNotFitOrTheDirectoryIsMissing) {
  ScratchDir dir;
  char buffer[MAX_PATH] = "untouched";
  // Even the shortest name, such as "msg0.TMP", needs nine bytes with its zero, so eight are too
  // few whatever the directory is.
  EXPECT_FALSE(ornamail::platform::CreateUniqueFile(dir.path().c_str(), "msg", buffer, 8));
  // A failed call empties the buffer and does not leave the old text in it.
  EXPECT_STREQ("", buffer);
  EXPECT_TRUE(dir.Entries().empty()) << "a name that did not fit leaves no file";
  EXPECT_FALSE(ornamail::platform::CreateUniqueFile(dir.File("missing").c_str(), "msg", buffer, sizeof buffer));
}

}  // namespace
