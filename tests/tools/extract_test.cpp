// ornamail extract: which parts are written, where, and what is never
// overwritten.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/test_support.h"
#include "tools/tool_runner.h"

namespace ornamail_test {
namespace {

// A message whose one attachment, "hello" in base64, is named `name`.
std::string MessageWithAttachmentNamed(const std::string& name) {
  return "From: a@example.com\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
         "Content-Type: text/plain\r\n\r\nbody\r\n--b\r\nContent-Type: application/octet-stream\r\n"
         "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" +
         name + "\"\r\n\r\naGVsbG8=\r\n--b--\r\n";
}

// The names in a directory, sorted.
std::vector<std::string> EntriesOf(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ExtractTest : public MixedMessageTest {
 protected:
  std::string into_ = dir_.File("into");
};

TEST_F(ExtractTest, WritesEveryAttachmentUnderItsNameIntoADirectoryItMakes) {
  const ToolRun run = RunTool({"extract", file_, "-d", into_});
  ASSERT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ(into_ + "/r\xC3\xA9sum\xC3\xA9.pdf\n", run.out);
  EXPECT_EQ(kAttachmentBytes, ReadFile(into_ + "/r\xC3\xA9sum\xC3\xA9.pdf"));
}

TEST_F(ExtractTest, WithoutADirectoryWritesIntoTheCurrentOne) {
  const ToolRun run = RunTool({"extract", file_}, "", dir_.path());
  ASSERT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ("./r\xC3\xA9sum\xC3\xA9.pdf\n", run.out);
  EXPECT_EQ(kAttachmentBytes, ReadFile(dir_.File("r\xC3\xA9sum\xC3\xA9.pdf")));
}

// A file that is there stays as it is unless --force is given; the
// other parts are still written.
TEST_F(ExtractTest, NeverOverwritesWithoutForce) {
  ASSERT_EQ(0, RunTool({"extract", file_, "-d", into_}).exitCode);
  WriteFile(into_ + "/r\xC3\xA9sum\xC3\xA9.pdf", "mine");

  const ToolRun kept = RunTool({"extract", file_, "-d", into_, "-p", "2", "-p", "1"});
  EXPECT_EQ(1, kept.exitCode);
  EXPECT_EQ("mine", ReadFile(into_ + "/r\xC3\xA9sum\xC3\xA9.pdf"));
  EXPECT_EQ("ornamail: " + file_ + ": part 2: " + into_ + "/r\xC3\xA9sum\xC3\xA9.pdf exists (--force replaces it)\n",
            kept.err);
  EXPECT_EQ(into_ + "/part-1\n", kept.out);
  EXPECT_EQ("Hello Bob.", ReadFile(into_ + "/part-1"));

  const ToolRun forced = RunTool({"extract", file_, "-d", into_, "--force"});
  EXPECT_EQ(0, forced.exitCode) << forced.err;
  EXPECT_EQ(kAttachmentBytes, ReadFile(into_ + "/r\xC3\xA9sum\xC3\xA9.pdf"));
  // Nothing but the files written is left in the directory.
  EXPECT_EQ((std::vector<std::string>{"part-1", "r\xC3\xA9sum\xC3\xA9.pdf"}), EntriesOf(into_));
}

// Names that reach out of the directory or name none are reduced: the
// file lands inside the directory, under its last component or as
// part-N.
TEST_F(ExtractTest, HostileNamesStayInsideTheDirectory) {
  const struct {
    const char* name;
    const char* written;
  } cases[] = {
      {"../up.txt", "up.txt"},     {"/etc/passwd", "passwd"}, {"C:\\\\temp\\\\y.txt", "y.txt"},
      {"..", "part-2"},            {"sub/dir/", "part-2"},    {"", "part-2"},
  };
  for (const auto& test : cases) {
    ScratchDir dir;
    WriteFile(dir.File("m.eml"), MessageWithAttachmentNamed(test.name));
    const std::string into = dir.File("a/b");
    const ToolRun run = RunTool({"extract", dir.File("m.eml"), "-d", into});
    EXPECT_EQ(0, run.exitCode) << test.name << ": " << run.err;
    EXPECT_EQ(into + "/" + test.written + "\n", run.out) << test.name;
    EXPECT_EQ("hello", ReadFile(into + "/" + test.written)) << test.name;
    EXPECT_EQ((std::vector<std::string>{"b"}), EntriesOf(dir.File("a"))) << test.name;
    EXPECT_EQ((std::vector<std::string>{test.written}), EntriesOf(into)) << test.name;
  }
}

TEST_F(ExtractTest, PartsThatCannotBeWrittenAreNamed) {
  const ToolRun run = RunTool({"extract", file_, "-d", into_, "-p", "0", "-p", "7", "-p", "3"});
  EXPECT_EQ(1, run.exitCode);
  EXPECT_EQ(into_ + "/part-3\n", run.out);
  EXPECT_EQ("ornamail: " + file_ + ": part 0: is a multipart container, with no content of its own\n"
            "ornamail: " + file_ + ": no part 7: Invalid message part (26309)\n",
            run.err);
  EXPECT_EQ("<p>Gr\xC3\xBC\xC3\x9F" "e</p>", ReadFile(into_ + "/part-3"));
}

}  // namespace
}  // namespace ornamail_test
