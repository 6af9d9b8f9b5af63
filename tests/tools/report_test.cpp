// Exit codes and messages: input that is no message fails each command
// with exit code 1 and a line naming the file and the library's error;
// a wrong command line exits with 2 and does nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"
#include "tools/tool_runner.h"

namespace ornamail_test {
namespace {

// The library's text with its code in brackets, as the tool puts it after its own reason. The
// first goes with input that could not be taken as a file, the second with bytes that were read
// but are no message.
constexpr char kImportFailed[] = "Unable to import message from specified file (26311)";
constexpr char kParseFailed[] = "Unable to parse message data (26310)";

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The length has to be given: the data holds zero bytes, and a string built from the bare
    // literal would end at the first of them, after 8 of the 16 bytes.
    WriteFile(dir_.File("picture.png"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    WriteFile(dir_.File("empty.eml"), "");
    std::filesystem::create_directory(dir_.File("folder"));
  }
  ScratchDir dir_;
};

// Every command that reads a message says the same about the same input.
TEST_F(BadInputTest, EachCommandNamesTheFileAndTheLibrarysError) {
  // The expected reason comes before the library's error and tells apart inputs that share a code:
  // a missing file, a directory and a device all give 26311. missing.eml is the one path here that
  // SetUp leaves out on purpose.
  const struct {
    std::string file;
    std::string message;
  } inputs[] = {
      {dir_.File("missing.eml"), "no such file: " + std::string(kImportFailed)},
      {dir_.File("folder"), "is a directory: " + std::string(kImportFailed)},
      {dir_.File("picture.png"), "not a mail message: " + std::string(kParseFailed)},
      {dir_.File("empty.eml"), "not a mail message: " + std::string(kParseFailed)},
      {"/dev/null", "not a regular file: " + std::string(kImportFailed)},
  };
  // The variants with -p 1 ask for a part of a message that cannot be read. They must report the
  // input, not the part.
  const std::vector<std::vector<std::string>> commands = {
      {"show"}, {"show", "--raw", "-p", "1"}, {"headers"}, {"headers", "-p", "1"}, {"extract", "-d", dir_.File("x")}};
  for (const auto& input : inputs) {
    // Taken by value, since the file name is appended below. The list itself stays as it is for
    // the next input.
    for (std::vector<std::string> command : commands) {
      command.push_back(input.file);
      const ToolRun run = RunTool(command);
      EXPECT_EQ(1, run.exitCode) << command[0] << " " << input.file;
      EXPECT_EQ("", run.out) << command[0] << " " << input.file;
      // The whole of standard error is compared, so a second line about the same failure would
      // fail the test as well.
      EXPECT_EQ("ornamail: " + input.file + ": " + input.message + "\n", run.err) << command[0];
    }
  }
}

TEST_F(BadInputTest, StandardInputThatIsNoMessageIsNamedSo) {
  for (const char* command : {"show", "headers", "extract"}) {
    // The tool is given "-" but its message says "standard input".
    const ToolRun run = RunTool({command, "-"}, "\x89PNG\r\n");
    EXPECT_EQ(1, run.exitCode) << command;
    EXPECT_EQ("ornamail: standard input: not a mail message: " + std::string(kParseFailed) + "\n", run.err);
  }
}

// scan goes on past every input that fails, gives each a record of its
// own in its place, and exits with 1.
TEST_F(BadInputTest, ScanRecordsEveryFailureAndGoesOn) {
  // Listed last on the command line, so its record shows that scan got past all the failures
  // before it.
  WriteFile(dir_.File("good.eml"), "Subject: fine\r\n\r\nbody\r\n");
  // The first message is whole and takes 54 bytes: 32 for the envelope line, 15 for the subject, 1
  // for the empty line, 5 for the body and 1 for the empty line after it. The second therefore
  // starts at byte 54. It stops in the middle of a line, with its boundary never closed.
  WriteFile(dir_.File("cut.mbox"),
            "From a Mon Jan  1 00:00:00 2001\nSubject: whole\n\nbody\n\n"
            "From b Mon Jan  1 00:00:00 2001\nSubject: cut\nContent-Type: multipart/mixed; boundary=x\n\n"
            "--x\nContent-Type: text/plain\n\nthe mailbox stops he");
  const ToolRun run = RunTool({"scan", "missing.eml", "folder", "picture.png", "cut.mbox", "good.eml"}, "", dir_.path());
  EXPECT_EQ(1, run.exitCode);
  const std::vector<std::string> lines = Lines(run.out);
  // Five inputs give six records because cut.mbox holds two messages. This has to be an ASSERT, as
  // the lines are indexed below.
  ASSERT_EQ(6u, lines.size()) << run.out;
  // An input that could not be opened has no offset after its name; one that was read has, even
  // when it is no message, as with picture.png:0.
  EXPECT_EQ("missing.eml\terror: no such file", lines[0]);
  EXPECT_EQ("folder\terror: is a directory, not a Maildir folder (it has no cur/ or new/)", lines[1]);
  EXPECT_EQ("picture.png:0\terror: not a mail message: " + std::string(kParseFailed), lines[2]);
  EXPECT_EQ("cut.mbox:0\t-\t-\twhole\t1 part", lines[3]);
  EXPECT_EQ("cut.mbox:54\terror: the mailbox ends inside this message: " + std::string(kParseFailed), lines[4]);
  EXPECT_EQ("good.eml:0\t-\t-\tfine\t1 part", lines[5]);
  // One line for each failure and none for the two good messages. The library's error stands here
  // even where the record leaves it out, as for missing.eml, and the offset is spelled out only
  // for the message inside the mailbox.
  EXPECT_EQ((std::vector<std::string>{
                "ornamail: missing.eml: no such file: " + std::string(kImportFailed),
                "ornamail: folder: is a directory, not a Maildir folder (it has no cur/ or new/): " +
                    std::string(kImportFailed),
                "ornamail: picture.png: not a mail message: " + std::string(kParseFailed),
                "ornamail: cut.mbox at byte 54: the mailbox ends inside this message: " + std::string(kParseFailed)}),
            Lines(run.err));
}

// Wrong command lines exit with 2, name what is wrong and write nothing.
TEST(UsageTest, AWrongCommandLineExitsWithTwo) {
  ScratchDir dir;
  // A good message, so the cases that name m.eml fail for their arguments and not for their input.
  WriteFile(dir.File("m.eml"), kMixedMessage);
  // Besides missing and unknown words, these hold values that read well but are out of range: a
  // date in 1960, and thread counts of 0 and 100000. Each compose case is wrong in one point only.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"show"},
      {"show", "m.eml", "--bogus"},
      {"show", "-p", "one", "m.eml"},
      {"extract"},
      {"compose", "--to", "b@example.com", "--subject", "s"},
      {"compose", "--from", "a@example.com", "--subject", "s"},
      {"compose", "--from", "a@example.com", "--to", "b@example.com"},
      {"compose", "--from", "a@example.com", "--to", "b@example.com", "--subject", "s", "--date", "soon"},
      {"compose", "--from", "a@example.com", "--to", "b@example.com", "--subject", "s", "--date", "1 Jan 1960"},
      {"headers"},
      {"date"},
      {"type"},
      {"scan"},
      {"scan", "-j", "0", "m.eml"},
      {"scan", "-j", "100000", "m.eml"},
  };
  for (const auto& args : cases) {
    // Run inside the scratch directory, so a file written under a relative name would show up in
    // the check after the loop.
    const ToolRun run = RunTool(args, "", dir.path());
    const std::string line = ::testing::PrintToString(args);
    EXPECT_EQ(2, run.exitCode) << line;
    EXPECT_EQ("", run.out) << line;
    // Only that something is said is checked; the wording is left open.
    EXPECT_NE("", run.err) << line;
  }
  EXPECT_EQ((std::vector<std::string>{"m.eml"}), dir.Entries());
}

// --help of the program and of every command prints to standard output
// and exits with 0.
TEST(UsageTest, HelpForEveryCommand) {
  for (const char* command : {"show", "extract", "compose", "headers", "date", "type", "scan"}) {
    const ToolRun run = RunTool({command, "--help"});
    EXPECT_EQ(0, run.exitCode) << command;
    // The usage text must name the command itself, so general help printed for every command would
    // not pass.
    EXPECT_NE(std::string::npos, run.out.find(std::string("ornamail ") + command)) << run.out;
  }
  const ToolRun all = RunTool({"--help-all"});
  EXPECT_EQ(0, all.exitCode);
  EXPECT_NE(std::string::npos, all.out.find("Exit codes: 0 done, 1 a file, message or part failed")) << all.out;
  const ToolRun version = RunTool({"--version"});
  EXPECT_EQ(0, version.exitCode);
  // Only the leading number is fixed, so later 3.x versions pass without a change here.
  EXPECT_EQ(0u, version.out.find("ornamail 3.")) << version.out;
}

}  // namespace
}  // namespace ornamail_test
