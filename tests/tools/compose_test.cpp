// ornamail compose: messages built from the command line, read back by
// show, headers and extract.
#include <gtest/gtest.h>

#include <sstream>

#include "support/test_support.h"
#include "tools/tool_runner.h"

namespace ornamail_test {
namespace {

// The rows of show's tree below its heading, each split at its blanks.
std::vector<std::vector<std::string>> TreeRows(const std::string& shown) {
  // A name that holds a blank fills more than one cell: a part named "a b.bin" gives the cells "a"
  // and "b.bin", so the rows expected of such a part are one cell longer than the others.
  std::vector<std::vector<std::string>> rows;
  const std::vector<std::string> lines = Lines(shown);
  // Row 0 is the heading, so the walk starts at 1. It stops at the first empty line, so whatever
  // show prints after the tree is not taken for rows.
  for (size_t i = 1; i < lines.size() && !lines[i].empty(); ++i) {
    std::vector<std::string> cells;
    std::istringstream stream(lines[i]);
    std::string cell;
    while (stream >> cell) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// gtest builds a new fixture for each test, so each one has a scratch directory of its own and the
// same file names can be used again without clashes.
class ComposeTest : public ::testing::Test {
 protected:
  // Writes the bytes as they are and gives back the full path, ready to stand as an argument of
  // the tool.
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.File(name);
    WriteFile(path, bytes);
    return path;
  }
  ScratchDir dir_;
};

// The attachments come back byte for byte, under their names, whatever
// their bytes and however they were encoded; the text arguments come back
// as they were typed.
TEST_F(ComposeTest, ComposeThenShowThenExtractGivesBackTheFiles) {
  // The literal is split before the "e" because a hex escape takes in every hex digit after it:
  // "\x9Fe" would be one escape, not a byte and a letter.
  const std::string body = File("body.txt", "Gr\xC3\xBC\xC3\x9F" "e,\nsee the files.\n");
  const std::string binary = File("data.bin", RandomBytes(3000, 7));
  // The name holds both a blank and non-ASCII letters, so the path has to survive the ":base64"
  // suffix and the name has to survive encoding in the header.
  const std::string everyByte = File("r\xC3\xA9sum\xC3\xA9 2024.bin", AllByteValues());
  // The second line looks like the opening line of uuencoded data. Sent as uuencode, the file
  // shows that such a line inside the content is not mistaken for the real one.
  const std::string notes = File("notes.txt", "first line\nbegin 644 looks like uuencode\n");
  const std::string message = dir_.File("out.eml");
  const std::string subject = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93 \xF0\x9F\x98\x80";
  const ToolRun compose = RunTool({"compose", "--from", "J\xC3\xB6rg <j@example.com>", "--to", "b@example.com",
                                   "--to", "Chlo\xC3\xA9 <c@example.com>", "--cc", "d@example.com", "--subject",
                                   subject, "--date", "2 Jan 2001 09:05:07 -0500", "--body", body, "--attach", binary, "--attach", everyByte + ":base64", "--attach",
                                   notes + ":uuencode", "-o", message});
  // The steps below all read the file written here, so a failed run ends the test at once.
  ASSERT_EQ(0, compose.exitCode) << compose.err;
  EXPECT_EQ("", compose.out);

  const ToolRun show = RunTool({"show", message});
  ASSERT_EQ(0, show.exitCode) << show.err;
  // The cells are part number, depth, type, charset, transfer encoding, decoded size and name,
  // with "-" for none. The body is 24 bytes on disk and 26 here, since each of its two line ends
  // becomes CRLF. The uuencoded notes keep their 41 bytes, so attachments are not converted.
  // data.bin was given no encoding and gets base64.
  EXPECT_EQ((std::vector<std::vector<std::string>>{
                {"0", "0", "multipart/mixed", "-", "7bit", "-", "-"},
                {"1", "1", "text/plain", "utf-8", "quoted-printable", "26", "-"},
                {"2", "1", "application/octet-stream", "-", "base64", "3000", "data.bin"},
                {"3", "1", "application/octet-stream", "-", "base64", "256", "r\xC3\xA9sum\xC3\xA9", "2024.bin"},
                {"4", "1", "text/plain", "-", "x-uuencode", "41", "notes.txt"}}),
            TreeRows(show.out))
      << show.out;

  const ToolRun headers = RunTool({"headers", message, "From", "To", "Cc", "Subject", "Date"});
  ASSERT_EQ(0, headers.exitCode) << headers.err;
  // Two --to arguments end up in one To field, joined by a comma. The date was typed without a
  // weekday and with a one-digit day; it comes back as "Tue, 02 Jan".
  EXPECT_EQ((std::vector<std::string>{"J\xC3\xB6rg <j@example.com>", "b@example.com, Chlo\xC3\xA9 <c@example.com>",
                                      "d@example.com", subject,
                                      "Tue, 02 Jan 2001 09:05:07 -0500"}),
            Lines(headers.out));

  const std::string into = dir_.File("into");
  const ToolRun extract = RunTool({"extract", message, "-d", into});
  ASSERT_EQ(0, extract.exitCode) << extract.err;
  // The body is missing from this list: without -p, extract writes only the attachments, in the
  // order of the parts.
  EXPECT_EQ((std::vector<std::string>{into + "/data.bin", into + "/r\xC3\xA9sum\xC3\xA9 2024.bin", into + "/notes.txt"}),
            Lines(extract.out));
  EXPECT_EQ(ReadFile(binary), ReadFile(into + "/data.bin"));
  EXPECT_EQ(ReadFile(everyByte), ReadFile(into + "/r\xC3\xA9sum\xC3\xA9 2024.bin"));
  EXPECT_EQ(ReadFile(notes), ReadFile(into + "/notes.txt"));
  // The body has no name; asked for by number it is written as part-1,
  // with the line ends it travels with.
  const ToolRun bodyPart = RunTool({"extract", message, "-d", into, "-p", "1"});
  ASSERT_EQ(0, bodyPart.exitCode) << bodyPart.err;
  EXPECT_EQ("Gr\xC3\xBC\xC3\x9F" "e,\r\nsee the files.\r\n", ReadFile(into + "/part-1"));
}

// Standard input gives the body, standard output takes the message; two
// bodies are alternatives of each other, or lead the parts before the
// attachments.
TEST_F(ComposeTest, BodiesFromStandardInputAndTheMessageToStandardOutput) {
  const std::string html = File("body.html", "<p>Hello</p>\n");
  const std::string attachment = File("a.bin", RandomBytes(100, 3));
  struct Case {
    // Arguments added to the ones every case shares. With none the message is a single text part
    // without a container. With an attachment the two bodies stand at depth 1 beside it, not in a
    // multipart/alternative of their own.
    std::vector<std::string> extra;
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      {{}, {{"0", "0", "text/plain", "us-ascii", "7bit", "8", "-"}}},
      {{"--html", html},
       {{"0", "0", "multipart/alternative", "-", "7bit", "-", "-"},
        {"1", "1", "text/plain", "us-ascii", "7bit", "8", "-"},
        {"2", "1", "text/html", "us-ascii", "7bit", "14", "-"}}},
      {{"--html", html, "--attach", attachment},
       {{"0", "0", "multipart/mixed", "-", "7bit", "-", "-"},
        {"1", "1", "text/plain", "us-ascii", "7bit", "8", "-"},
        {"2", "1", "text/html", "us-ascii", "7bit", "14", "-"},
        {"3", "1", "application/octet-stream", "-", "base64", "100", "a.bin"}}},
  };
  for (const Case& test : cases) {
    std::vector<std::string> args = {"compose", "--from", "a@example.com", "--to", "b@example.com",
                                     "--subject", "s", "--body", "-"};
    args.insert(args.end(), test.extra.begin(), test.extra.end());
    // "--body -" reads these 7 bytes; with the line end as CRLF they make the 8 that show reports.
    // In the same way the 13 bytes of the HTML file become 14.
    const ToolRun compose = RunTool(args, "Hello.\n");
    ASSERT_EQ(0, compose.exitCode) << compose.err;
    // Position 0 means that nothing comes before the first field, which matters because this
    // output is piped into show as it stands.
    EXPECT_EQ(0u, compose.out.find("From: a@example.com\r\n")) << compose.out;
    const ToolRun show = RunTool({"show", "-"}, compose.out);
    ASSERT_EQ(0, show.exitCode) << show.err;
    EXPECT_EQ(test.rows, TreeRows(show.out)) << show.out;
  }
}

TEST_F(ComposeTest, WithoutADateTheMessageHasTheCurrentOne) {
  const ToolRun compose = RunTool({"compose", "--from", "a@example.com", "--to", "b@example.com", "--subject", "s"});
  ASSERT_EQ(0, compose.exitCode) << compose.err;
  const ToolRun date = RunTool({"headers", "-", "Date"}, compose.out);
  ASSERT_EQ(0, date.exitCode) << date.err;
  // The clock's value cannot be known here, so only the length is checked: "Tue, 02 Jan 2001
  // 09:05:07 -0500" has 31 characters. at(0) throws on empty output, which gtest reports as a
  // failure.
  EXPECT_EQ(31u, Lines(date.out).at(0).size()) << date.out;
}

// A file that cannot be read fails the command before anything is
// written, naming the file.
TEST_F(ComposeTest, AMissingFileFailsAndWritesNothing) {
  // All cases share this path, so a file left by one would fail the ones after it too.
  const std::string out = dir_.File("never.eml");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--attach", dir_.File("missing.bin")},
       "ornamail: " + dir_.File("missing.bin") + ": no such file: Invalid file name specified (26317)\n"},
      {{"--attach", dir_.path()}, "ornamail: " + dir_.path() + ": is a directory: "},
      {{"--body", dir_.File("missing.txt")}, "ornamail: " + dir_.File("missing.txt") + ": no such file\n"},
      {{"--html", dir_.path()}, "ornamail: " + dir_.path() + ": is a directory\n"},
  };
  for (const Case& test : cases) {
    std::vector<std::string> args = {"compose", "--from", "a@example.com", "--to", "b@example.com",
                                     "--subject", "s", "-o", out};
    args.insert(args.end(), test.args.begin(), test.args.end());
    const ToolRun run = RunTool(args);
    // The second argument is the path at fault and labels the failure, so every case needs at
    // least two arguments.
    EXPECT_EQ(1, run.exitCode) << test.args[1];
    // Compared as a prefix, because the directory case for --attach leaves open the library text
    // that follows its last colon. The messages that end in a line end are checked whole.
    EXPECT_EQ(0u, run.err.find(test.message)) << run.err;
    EXPECT_FALSE(FileExists(out));
  }
}

}  // namespace
}  // namespace ornamail_test
