// ornamail headers, date and type.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "tools/tool_runner.h"

namespace ornamail_test {
namespace {

using HeadersTest = MixedMessageTest;

TEST_F(HeadersTest, GivesEveryFieldOrTheValuesAskedFor) {
  const ToolRun all = RunTool({"headers", file_});
  ASSERT_EQ(0, all.exitCode) << all.err;
  const std::vector<std::string> lines = Lines(all.out);
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Subject: Gr\xC3\xBC\xC3\x9F" "e from Alice")) << all.out;
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Message-ID: <m1@example.com>")) << all.out;

  // Names in any case, values in the order asked for.
  const ToolRun some = RunTool({"headers", file_, "message-id", "SUBJECT"});
  ASSERT_EQ(0, some.exitCode) << some.err;
  EXPECT_EQ((std::vector<std::string>{"<m1@example.com>", "Gr\xC3\xBC\xC3\x9F" "e from Alice"}), Lines(some.out));

  const ToolRun part = RunTool({"headers", "-p", "2", file_, "Content-Disposition"});
  ASSERT_EQ(0, part.exitCode) << part.err;
  EXPECT_EQ("attachment; filename*=utf-8''r%C3%A9sum%C3%A9.pdf\n", part.out);
}

// The fields that exist are printed; each missing one is named and fails
// the command.
TEST_F(HeadersTest, AMissingFieldOrPartFails) {
  const ToolRun field = RunTool({"headers", file_, "X-Absent", "Subject"});
  EXPECT_EQ(1, field.exitCode);
  EXPECT_EQ("Gr\xC3\xBC\xC3\x9F" "e from Alice\n", field.out);
  EXPECT_EQ("ornamail: " + file_ + ": part 0 has no field X-Absent: Invalid message header (26308)\n", field.err);

  const ToolRun part = RunTool({"headers", "-p", "4", file_});
  EXPECT_EQ(1, part.exitCode);
  EXPECT_EQ("", part.out);
  EXPECT_EQ("ornamail: " + file_ + ": no part 4: Invalid message part (26309)\n", part.err);
}

TEST(DateTest, NormalisesEachDateAsTheLibraryReadsIt) {
  const ToolRun run = RunTool({"date", "Tue, 2 Jan 2001 09:05:07 -0500", "2 Jan 2001 09:05 GMT",
                               "Mon, 01 Jan 2001 00:00:00 +0200 (EET)", "Wednesday, 31-Dec-97 23:59:59"});
  ASSERT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ((std::vector<std::string>{"Tue, 02 Jan 2001 09:05:07 -0500", "Tue, 02 Jan 2001 09:05:00 +0000",
                                      "Mon, 01 Jan 2001 00:00:00 +0200", "Wed, 31 Dec 1997 23:59:59 +0000"}),
            Lines(run.out));
}

// A text the library cannot place in time, or one without a single digit
// (which the library would read as today), is no date: named, and the
// others still printed.
TEST(DateTest, TextsThatAreNoDateFail) {
  for (const char* text : {"garbage", "Monday", "1 Jan 1969"}) {
    const ToolRun run = RunTool({"date", text, "1 Jan 2001 00:00 +0000"});
    EXPECT_EQ(1, run.exitCode) << text;
    EXPECT_EQ("Mon, 01 Jan 2001 00:00:00 +0000\n", run.out) << text;
    EXPECT_EQ("ornamail: '" + std::string(text) + "': is no date the library can read (or outside 1970 to 2038)\n",
              run.err);
  }
}

TEST(TypeTest, GivesTheTypeOfEachFileAndNamesTheMissingOnes) {
  ScratchDir dir;
  WriteFile(dir.File("note.txt"), "words\n");
  WriteFile(dir.File("picture.png"), "\x89PNG\r\n\x1a\n");
  WriteFile(dir.File("page.html"), "<html></html>\n");
  const ToolRun run = RunTool({"type", "note.txt", "picture.png", "missing.pdf", "page.html"}, "", dir.path());
  EXPECT_EQ(1, run.exitCode);
  EXPECT_EQ((std::vector<std::string>{"note.txt: text/plain", "picture.png: image/png", "page.html: text/html"}),
            Lines(run.out));
  EXPECT_EQ("ornamail: missing.pdf: no such file\n", run.err);
}

}  // namespace
}  // namespace ornamail_test
