// Splitting mbox files into messages: where messages start, what their
// texts hold, and that readers which start anywhere in a file, and take it
// in pieces of any size, find the same messages as one reader from the
// start.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mailbox.h"
#include "support/test_support.h"

namespace ornamail_test {
namespace {

using ornamail_tool::FoundMessage;
using ornamail_tool::InputUnit;
using ornamail_tool::MboxSplitter;

// What a test looks at of a message found.
struct Found {
  int64_t offset;
  std::string text;
  bool last;
  bool cutInLine;
  bool operator==(const Found& other) const {
    return offset == other.offset && text == other.text && last == other.last && cutInLine == other.cutInLine;
  }
};

void PrintTo(const Found& found, std::ostream* out) {
  *out << "{" << found.offset << ", " << ::testing::PrintToString(found.text) << (found.last ? ", last" : "")
       << (found.cutInLine ? ", cut" : "") << "}";
}

// The messages of `mbox`, fed to one splitter in pieces of `piece` bytes.
std::vector<Found> Split(const std::string& mbox, size_t piece) {
  std::vector<Found> found;
  MboxSplitter splitter(std::make_shared<const std::string>("box"), [&](FoundMessage& message) {
    found.push_back({message.offset, message.text, message.lastInMailbox, message.cutInLine});
  });
  for (size_t at = 0; at < mbox.size(); at += piece) splitter.Feed(mbox.data() + at, std::min(piece, mbox.size() - at));
  splitter.Finish();
  return found;
}

// The messages of the mbox file at `path`, read as scan reads it: cut
// into regions of `regionSize` bytes, each read on its own.
std::vector<Found> ReadInRegions(const std::string& path, int64_t regionSize) {
  std::vector<InputUnit> units;
  ornamail_tool::PlanInputs({path}, regionSize, [&](InputUnit&& unit) { units.push_back(std::move(unit)); });
  std::vector<Found> found;
  for (const InputUnit& unit : units) {
    EXPECT_EQ(InputUnit::Kind::kMboxRegion, unit.kind);
    EXPECT_EQ("", ornamail_tool::ReadUnit(unit, [&](FoundMessage& message) {
      found.push_back({message.offset, message.text, message.lastInMailbox, message.cutInLine});
    }));
  }
  return found;
}

struct SplitCase {
  const char* what;
  std::string mbox;
  std::vector<Found> messages;
};

const SplitCase kSplitCases[] = {
    {"messages after an empty line; the empty line belongs to the mailbox",
     "From a Mon Jan  1 00:00:00 2001\nSubject: one\n\nbody one\n\nFrom b Mon Jan  1 00:00:00 2001\nSubject: two\n\n"
     "body two\n",
     {{0, "Subject: one\n\nbody one\n", false, false}, {56, "Subject: two\n\nbody two\n", true, false}}},
    {"quoted envelope lines lose one '>'",
     "From a Mon Jan  1 00:00:00 2001\nSubject: q\n\n>From here\n>>From there\n> From not quoted\n",
     {{0, "Subject: q\n\nFrom here\n>From there\n> From not quoted\n", true, false}}},
    {"a 'From ' line in a body that no header block follows stays in the body",
     "From a Mon Jan  1 00:00:00 2001\nSubject: b\n\nsome text\nFrom the start it was\nclear\n",
     {{0, "Subject: b\n\nsome text\nFrom the start it was\nclear\n", true, false}}},
    {"an envelope line after a non-empty line starts a message when header fields follow",
     "From a Mon Jan  1 00:00:00 2001\nSubject: one\n\nbody\nFrom b Mon Jan  1 00:00:00 2001\nSubject: two\n\nx\n",
     {{0, "Subject: one\n\nbody\n", false, false}, {51, "Subject: two\n\nx\n", true, false}}},
    {"CRLF line ends",
     "From a Mon Jan  1 00:00:00 2001\r\nSubject: one\r\n\r\nbody\r\n\r\nFrom b Mon Jan  1 00:00:00 2001\r\n"
     "Subject: two\r\n\r\nx\r\n",
     {{0, "Subject: one\r\n\r\nbody\r\n", false, false}, {57, "Subject: two\r\n\r\nx\r\n", true, false}}},
    {"a mailbox that ends inside a line",
     "From a Mon Jan  1 00:00:00 2001\nSubject: cut\n\nno line en",
     {{0, "Subject: cut\n\nno line en", true, true}}},
    {"an empty message between two envelope lines",
     "From a Mon Jan  1 00:00:00 2001\n\nFrom b Mon Jan  1 00:00:00 2001\nSubject: b\n\nx\n",
     {{0, "", false, false}, {33, "Subject: b\n\nx\n", true, false}}},
};

TEST(MboxSplitterTest, FindsTheMessagesAndTheirTexts) {
  for (const SplitCase& test : kSplitCases) {
    EXPECT_EQ(test.messages, Split(test.mbox, test.mbox.size())) << test.what;
  }
}

TEST(MboxSplitterTest, PiecesOfAnySizeGiveTheSameMessages) {
  for (const SplitCase& test : kSplitCases) {
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{7}, size_t{64}}) {
      EXPECT_EQ(test.messages, Split(test.mbox, piece)) << test.what << ", pieces of " << piece;
    }
  }
}

// Every region size, down to one byte, cuts the file inside envelope
// lines, inside the empty lines before them, between a CR and its LF and
// inside quoted lines: each message is still found once, by the reader
// whose region holds its first byte, with the same text.
TEST(MboxSplitterTest, RegionsCutAnywhereFindEachMessageOnce) {
  ScratchDir dir;
  for (const SplitCase& test : kSplitCases) {
    const std::string path = dir.File("box.mbox");
    WriteFile(path, test.mbox);
    for (int64_t region = 1; region <= static_cast<int64_t>(test.mbox.size()); ++region) {
      EXPECT_EQ(test.messages, ReadInRegions(path, region)) << test.what << ", regions of " << region;
    }
  }
}

TEST(MboxSplitterTest, TellsMessagesFromOtherText) {
  EXPECT_TRUE(ornamail_tool::StartsLikeMessage("From a Mon Jan  1 00:00:00 2001\n"));
  EXPECT_TRUE(ornamail_tool::StartsLikeMessage("Subject: x\r\n"));
  EXPECT_TRUE(ornamail_tool::StartsLikeMessage("X-Odd-Name  : x\n"));
  EXPECT_TRUE(ornamail_tool::StartsLikeMessage("\xEF\xBB\xBFSubject: after a byte-order mark\n"));
  EXPECT_FALSE(ornamail_tool::StartsLikeMessage("\x89PNG\r\n\x1a\n"));
  EXPECT_FALSE(ornamail_tool::StartsLikeMessage("plain words: and a colon\n"));
  EXPECT_FALSE(ornamail_tool::StartsLikeMessage(": no name\n"));
  EXPECT_FALSE(ornamail_tool::StartsLikeMessage(""));
}

}  // namespace
}  // namespace ornamail_test
