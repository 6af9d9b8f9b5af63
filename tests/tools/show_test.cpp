// ornamail show: the tree of parts and the fields, decoded and stored.
#include <gtest/gtest.h>

#include <sstream>

#include "support/test_support.h"
#include "tools/tool_runner.h"

namespace ornamail_test {
namespace {

// A row of the tree, split at its runs of blanks.
std::vector<std::string> Cells(const std::string& row) {
  // Splitting at blanks drops the indentation and the column widths, so a check of the layout has
  // to look at the row itself.
  std::vector<std::string> cells;
  std::istringstream stream(row);
  std::string cell;
  while (stream >> cell) cells.push_back(cell);
  return cells;
}

using ShowTest = MixedMessageTest;

TEST_F(ShowTest, GivesTheTreeThenTheMainFieldsDecoded) {
  const ToolRun run = RunTool({"show", file_});
  ASSERT_EQ(0, run.exitCode) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // One heading, four parts, a blank line and five fields: 1 + 4 + 1 + 5 = 11. A wrong count must
  // end the test here, since the code below indexes the lines and steps six past begin().
  ASSERT_EQ(11u, lines.size()) << run.out;
  EXPECT_EQ((std::vector<std::string>{"PART", "LEVEL", "TYPE", "CHARSET", "ENCODING", "SIZE", "NAME"}), Cells(lines[0]));
  EXPECT_EQ((std::vector<std::string>{"0", "0", "multipart/mixed", "-", "7bit", "-", "-"}), Cells(lines[1]));
  // "Hello Bob." is 10 bytes; the line end before the next delimiter belongs to the delimiter and
  // is not counted.
  EXPECT_EQ((std::vector<std::string>{"1", "1", "text/plain", "us-ascii", "7bit", "10", "-"}), Cells(lines[2]));
  // The size is the decoded content's; the name is read from its RFC 2231 form.
  EXPECT_EQ((std::vector<std::string>{"2", "1", "application/pdf", "-", "base64", "19", "r\xC3\xA9sum\xC3\xA9.pdf"}),
            Cells(lines[3]));
  // The size counts UTF-8 bytes after decoding: 3 for the opening tag, 7 for the word (two letters
  // take two bytes each) and 4 for the closing tag make 14.
  EXPECT_EQ((std::vector<std::string>{"3", "1", "text/html", "utf-8", "quoted-printable", "14", "-"}), Cells(lines[4]));
  // Parts inside the container are indented under it.
  EXPECT_EQ(0u, lines[2].find("1     1        text/plain")) << lines[2];
  EXPECT_EQ("", lines[5]);
  // The message stores Subject before Date, so this order is the command's own. The literal is
  // split before "e" because the hex escape would otherwise take in that letter.
  EXPECT_EQ((std::vector<std::string>{"From: Alice <alice@example.com>", "To: Bob <bob@example.com>",
                                      "Date: Tue, 02 Jan 2001 09:05:07 -0500",
                                      "Subject: Gr\xC3\xBC\xC3\x9F" "e from Alice", "Message-ID: <m1@example.com>"}),
            std::vector<std::string>(lines.begin() + 6, lines.end()));
}

TEST_F(ShowTest, RawGivesTheStoredForms) {
  const ToolRun main = RunTool({"show", "--raw", file_});
  ASSERT_EQ(0, main.exitCode) << main.err;
  // The line feeds at both ends pin the match to a whole line.
  EXPECT_NE(std::string::npos, main.out.find("\nSubject: =?utf-8?Q?Gr=C3=BC=C3=9Fe?= from Alice\n")) << main.out;
  EXPECT_EQ(std::string::npos, main.out.find("Content-Type")) << "only the main fields without -p";

  const ToolRun part = RunTool({"show", "--raw", "-p", "2", file_});
  ASSERT_EQ(0, part.exitCode) << part.err;
  const std::vector<std::string> lines = Lines(part.out);
  // Counting back from the end passes over whatever is printed before the fields.
  EXPECT_EQ((std::vector<std::string>{"Content-Type: application/pdf", "Content-Transfer-Encoding: base64",
                                      "Content-Disposition: attachment; filename*=utf-8''r%C3%A9sum%C3%A9.pdf"}),
            std::vector<std::string>(lines.end() - 3, lines.end()));
}

TEST_F(ShowTest, PartGivesEveryFieldOfThatPart) {
  const ToolRun run = RunTool({"show", "-p", "3", file_});
  ASSERT_EQ(0, run.exitCode) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  EXPECT_EQ((std::vector<std::string>{"Content-Type: text/html; charset=utf-8",
                                      "Content-Transfer-Encoding: quoted-printable"}),
            std::vector<std::string>(lines.end() - 2, lines.end()));

  // The message has parts 0 to 3, so 9 names none of them.
  const ToolRun missing = RunTool({"show", "-p", "9", file_});
  EXPECT_EQ(1, missing.exitCode);
  EXPECT_NE(std::string::npos, missing.err.find(file_ + ": no part 9: Invalid message part (26309)")) << missing.err;
}

TEST_F(ShowTest, ReadsStandardInputAsAFile) {
  const ToolRun fromFile = RunTool({"show", file_});
  // SetUp wrote the same bytes to file_, so a difference can only come from how the message is
  // read.
  const ToolRun fromInput = RunTool({"show", "-"}, kMixedMessage);
  ASSERT_EQ(0, fromInput.exitCode) << fromInput.err;
  EXPECT_EQ(fromFile.out, fromInput.out);
}

// Decoded text can hold any character; what reaches a terminal holds no
// control character but the tab.
TEST_F(ShowTest, ControlCharactersNeverReachTheOutput) {
  // This replaces the message SetUp stored. The encoded word holds ESC, BEL, CR and LF; its
  // underscores stand for spaces.
  WriteFile(file_, "From: a@example.com\r\nSubject: =?utf-8?Q?red=1B[31m_bell=07_line=0D=0Abreak?=\r\n\r\nbody\r\n");
  const ToolRun run = RunTool({"show", file_});
  ASSERT_EQ(0, run.exitCode) << run.err;
  // One U+FFFD (EF BF BD) replaces each control character, so CR LF gives two and the subject
  // stays on one line.
  EXPECT_NE(std::string::npos,
            run.out.find("Subject: red\xEF\xBF\xBD[31m bell\xEF\xBF\xBD line\xEF\xBF\xBD\xEF\xBF\xBD" "break\n"))
      << run.out;
  EXPECT_EQ(std::string::npos, run.out.find('\x1B'));
}

}  // namespace
}  // namespace ornamail_test
