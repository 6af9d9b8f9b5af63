// Temporary files: the one helper, and the one rule every call that makes
// a temporary file follows when the temporary directory is missing.
#include "core/temp_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace ornamail {
namespace {

using ornamail_test::FileExists;
using ornamail_test::ReadFile;
using ornamail_test::ScopedTempDirectory;
using ornamail_test::ScratchDir;
using ornamail_test::WriteFile;

// Points the temporary directory at a scratch directory for each test; the old value comes
// back afterwards.
class TempFileTest : public ornamail_test::MessageTest {
 protected:
  ScratchDir temp_;
  ScopedTempDirectory tmpdir_{temp_.path()};
};

TEST_F(TempFileTest, MakeTempFileNameCreatesAnEmptyFileInTmpdir) {
  char first[kTempPathSize];
  char second[kTempPathSize];
  ASSERT_EQ(1, MakeTempFileName(first, sizeof first));
  ASSERT_EQ(1, MakeTempFileName(second, sizeof second));
  EXPECT_STRNE(first, second);
  const std::filesystem::path made(first);
  EXPECT_EQ(std::filesystem::path(temp_.path()), made.parent_path());
  EXPECT_EQ(0u, made.filename().string().rfind("msg", 0));
  EXPECT_TRUE(FileExists(first));
  EXPECT_EQ("", ReadFile(first));
  EXPECT_EQ(2u, temp_.Entries().size());
}

TEST_F(TempFileTest, MakeTempFileNameFailsWhenNoFileCanBeMade) {
  char buffer[kTempPathSize];
  EXPECT_EQ(0, MakeTempFileName(buffer, 8));  // too small for the path
  ScopedTempDirectory missing(temp_.File("no-such-dir"));
  EXPECT_EQ(0, MakeTempFileName(buffer, sizeof buffer));
  EXPECT_EQ(0, MakeTempFileName(nullptr, sizeof buffer));
}

TEST_F(TempFileTest, TemporaryFileIsRemovedWhenItGoesOutOfScope) {
  std::string path;
  {
    TemporaryFile temp;
    ASSERT_TRUE(temp.Make());
    path = temp.path();
    EXPECT_TRUE(FileExists(path));
  }
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(temp_.Entries().empty());
}

// Export to the clipboard, attaching an encoded file and extracting an
// encoded part all make a temporary file; with the temporary directory
// missing each fails with its own code, and no file appears anywhere.
TEST_F(TempFileTest, AMissingTemporaryDirectoryFailsEveryCallTheSameWay) {
  ScratchDir files;
  const std::string gif = files.File("a.gif");
  WriteFile(gif, "GIF89a");
  ASSERT_EQ(1, MimeAttachFileA(h, gif.c_str()));
  ASSERT_NE(-1, MimeSetMessagePart(h, 2));
  ScopedTempDirectory missing(temp_.File("no-such-dir"));
  const auto filesBefore = files.Entries();
  const auto tempBefore = temp_.Entries();

  EXPECT_EQ(0, MimeExportMessageA(h, nullptr));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_EXPORT_MESSAGE), MimeGetLastError());
  EXPECT_EQ(0, MimeAttachFileA(h, gif.c_str()));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_ENCODE_ATTACHMENT), MimeGetLastError());
  EXPECT_EQ(0, MimeExtractFileA(h, files.File("out.gif").c_str()));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_DECODE_ATTACHMENT), MimeGetLastError());

  EXPECT_EQ(filesBefore, files.Entries());
  EXPECT_EQ(tempBefore, temp_.Entries());
  EXPECT_FALSE(std::filesystem::exists(temp_.File("no-such-dir")));
  EXPECT_EQ(3, MimeGetMessagePartCount(h));
}

}  // namespace
}  // namespace ornamail
