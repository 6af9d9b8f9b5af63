// The message parser: header blocks, field and continuation lines,
// delimiter lines and nested multiparts, the failure rules, lines of any
// length, text fed in pieces of any size, and hostile input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/message_store.h"
#include "core/text_util.h"
#include "platform/platform.h"
#include "support/message_dump.h"
#include "support/platform_expectations.h"
#include "support/test_support.h"

namespace {

using ornamail::MessageRecord;
using ornamail_test::DumpMessage;
using ornamail_test::Header;
using ornamail_test::ImportText;
using ornamail_test::MessageTest;
using ornamail_test::ParseInPieces;
using ornamail_test::ParseWhole;
using ornamail_test::PartText;
using ornamail_test::ScratchDir;
using ornamail_test::StoredValue;
using ornamail_test::Wide;
using ornamail_test::WideString;

constexpr const char* kNone = "<none>";

MessageRecord* Record(MessageHandle h) { return ornamail::ValidateHandle(h); }

unsigned LastError() { return MimeGetLastError(); }

// A message whose part 0 is multipart with boundary B, in its body.
const std::string kMultipartHead = "Content-Type: multipart/mixed; boundary=B\r\n\r\n";

// ---------------------------------------------------------------------------
// Header blocks

TEST_F(MessageTest, FoldedFieldJoinsWithOneBlankAndBodyFollowsEmptyLine) {
  ASSERT_EQ(1, ParseWhole(h, "Subject: Hello\r\n\tWorld\r\n\r\nBody\r\n"));
  EXPECT_EQ("Hello World", StoredValue(h, 0, "Subject"));
  EXPECT_EQ("Body\r\n", PartText(h, 0));
  MessageRecord* m = Record(h);
  EXPECT_EQ(0u, m->parseFlags);
  EXPECT_EQ(0, m->lineLength);
}

TEST_F(MessageTest, LongFoldingWhiteSpaceBecomesOneBlank) {
  ASSERT_EQ(1, ParseWhole(h, "Subject: one  \r\n   \t two\r\n \r\n\t\tthree \r\n\r\n"));
  EXPECT_EQ("one two three", StoredValue(h, 0, "Subject"));
}

TEST_F(MessageTest, CrLfBareLfAndStrayCrReadAlike) {
  ASSERT_EQ(1, ParseWhole(h, "Subject: a\r\n b\r\nTo: c\r\n\r\nline\r\n"));
  std::string expected = DumpMessage(h);
  for (const char* variant : {"Subject: a\n b\nTo: c\n\nline\n", "Sub\rject: a\r\r\n\r b\nTo: c\r\n\r\r\nli\rne\n"}) {
    ASSERT_EQ(1, MimeResetMessage(h));
    ASSERT_EQ(1, ParseWhole(h, variant));
    EXPECT_EQ(expected, DumpMessage(h)) << variant;
  }
}

TEST_F(MessageTest, LinesWithoutALeadingNameAndColonContinueTheFieldBefore) {
  ASSERT_EQ(1, ParseWhole(h, "Subject: s\r\nTo :x\r\n\r\n"));
  EXPECT_EQ("s To :x", StoredValue(h, 0, "Subject"));
  EXPECT_EQ(kNone, StoredValue(h, 0, "To"));
  EXPECT_EQ(kNone, StoredValue(h, 0, "To "));
}

TEST_F(MessageTest, EnvelopeLinesAreIgnoredWithoutTouchingTheLastError) {
  ASSERT_EQ(1, ParseWhole(h, "From sender Mon Jan 1\r\nFrom: a\r\nfROM x\r\n\r\n"));
  EXPECT_EQ("a", StoredValue(h, 0, "From"));
  MimeSetLastError(1234);
  EXPECT_EQ(1, MimeParseHeaderA(h, "From someone else"));
  EXPECT_EQ(1234u, LastError());
  EXPECT_EQ("a", StoredValue(h, 0, "From"));
}

TEST_F(MessageTest, LeadingJunkIsDroppedAndAFirstLineWithoutColonContinuesTheDefaults) {
  ASSERT_EQ(1, ParseWhole(h, "\r\n \t\r\n-- \"hello world\r\n\r\n"));
  EXPECT_EQ("7bit hello world", StoredValue(h, 0, "Content-Transfer-Encoding"));
  EXPECT_EQ(0, Record(h)->parts[0]->transferEncoding);
}

TEST_F(MessageTest, TheFirstReceivedFieldOfABlockStands) {
  ASSERT_EQ(1, ParseWhole(h, kMultipartHead.substr(0, kMultipartHead.size() - 2) +
                                 "Received: first\r\nReceived: second\r\n more of second\r\nX-After: yes\r\n\r\n"
                                 "--B\r\nReceived: in part one\r\n\r\nbody\r\n--B--\r\n"));
  EXPECT_EQ("first", StoredValue(h, 0, "Received"));
  EXPECT_EQ("yes", StoredValue(h, 0, "X-After"));
  EXPECT_EQ("in part one", StoredValue(h, 1, "Received"));
  EXPECT_EQ(0u, Record(h)->parseFlags & ornamail::PARSE_SKIP_RECEIVED);
}

TEST_F(MessageTest, AReceivedFieldNotFoundClearsTheLookupError) {
  MimeSetLastError(MIME_ERROR_INVALID_PART);
  EXPECT_EQ(1, MimeParseHeaderA(h, "Received: by x"));
  EXPECT_EQ(0u, LastError());
  MimeSetLastError(MIME_ERROR_INVALID_PART);
  EXPECT_EQ(1, MimeParseHeaderA(h, "Received: by y"));  // dropped, error untouched
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_PART), LastError());
  EXPECT_EQ("by x", StoredValue(h, 0, "Received"));
}

TEST_F(MessageTest, AnEmptyFieldRemovesItButStillTakesContinuationLines) {
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "X-Empty", "old"));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Thread-Topic", "old"));
  ASSERT_EQ(1, ParseWhole(h, "X-Empty:\r\nSubject: s\r\nThread-Topic:\r\n some text\r\n  more\r\n\r\n"));
  EXPECT_EQ(kNone, StoredValue(h, 0, "X-Empty"));
  EXPECT_EQ("s", StoredValue(h, 0, "Subject"));
  EXPECT_EQ("some text more", StoredValue(h, 0, "Thread-Topic"));
}

TEST_F(MessageTest, AnEmptyFieldTakesContinuationLinesFedOneAtATime) {
  EXPECT_EQ(1, MimeParseHeaderA(h, "Subject: s"));
  EXPECT_EQ(1, MimeParseHeaderA(h, "Thread-Topic:\r\n"));
  EXPECT_EQ(1, MimeParseHeaderA(h, "   \r\n"));
  EXPECT_EQ(kNone, StoredValue(h, 0, "Thread-Topic"));
  EXPECT_EQ(1, MimeParseHeaderA(h, " some text\r\n"));
  EXPECT_EQ("some text", StoredValue(h, 0, "Thread-Topic"));
  EXPECT_EQ("s", StoredValue(h, 0, "Subject"));
  // A field set through the interface in between is what continues next.
  EXPECT_EQ(1, MimeParseHeaderA(h, "X-Gone:"));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", "t"));
  EXPECT_EQ(1, MimeParseHeaderA(h, " u"));
  EXPECT_EQ("t u", StoredValue(h, 0, "Subject"));
  EXPECT_EQ(kNone, StoredValue(h, 0, "X-Gone"));
}

// A folded field joined and stored by one call, then replaced through the
// interface: the next call's continuation line extends the value the field
// holds now. Deleting and setting it again may give the new entry and value
// the very addresses of the old ones, which must not revive the old joined
// value.
TEST_F(MessageTest, AFoldedFieldReplacedBetweenCallsContinuesFromItsNewValue) {
  const std::vector<std::function<void()>> replacements = {
      [this] { ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", "zzz")); },
      [this] {
        ASSERT_EQ(1, MimeDeleteMessageHeaderA(h, "Subject"));
        ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", "zzz"));
      },
  };
  for (size_t i = 0; i < replacements.size(); ++i) {
    ASSERT_EQ(1, MimeResetMessage(h));
    ASSERT_EQ(1, MimeParseHeaderA(h, "Subject: a"));
    ASSERT_EQ(1, MimeParseHeaderA(h, " b"));
    ASSERT_EQ("a b", StoredValue(h, 0, "Subject"));
    replacements[i]();
    ASSERT_EQ(1, MimeParseHeaderA(h, " c"));
    EXPECT_EQ("zzz c", StoredValue(h, 0, "Subject")) << "replacement " << i;
  }
}

// A raw 8-bit field folded over several lines reads back as its lines
// unfolded, however the text is split into calls: continuation lines join
// the raw value, not the encoded words it is stored as.
TEST_F(MessageTest, FoldedEightBitFieldsReadBackUnfoldedHoweverSplit) {
  const std::string text = "Subject: \xe9t\xe9\r\n \xe8re\r\n x\r\n\r\nbody\r\n";
  const std::string expected = "\xe9t\xe9 \xe8re x";
  for (size_t piece = 1; piece <= text.size(); ++piece) {
    ASSERT_EQ(1, MimeResetMessage(h));
    for (size_t at = 0; at < text.size(); at += piece) {
      size_t n = std::min(piece, text.size() - at);
      ASSERT_EQ(1, MimeParseBufferA(h, text.data() + at, static_cast<int>(n)));
    }
    EXPECT_EQ(expected, Header(h, "Subject")) << "pieces of " << piece;
  }
  ASSERT_EQ(1, MimeResetMessage(h));
  for (const char* line : {"Subject: \xe9t\xe9", " \xe8re", " x"}) ASSERT_EQ(1, MimeParseHeaderA(h, line));
  EXPECT_EQ(expected, Header(h, "Subject")) << "line by line";
}

// An empty field line is kept for its continuation lines only while
// nothing else has set or deleted a field since; after that the
// continuation extends the field the application stored last.
TEST_F(MessageTest, AnEmptyFieldGivesWayToFieldsSetBetweenCalls) {
  ASSERT_EQ(1, MimeParseHeaderA(h, "Subject: abc"));
  ASSERT_EQ(1, MimeParseHeaderA(h, "Thread-Topic:"));
  ASSERT_EQ(1, MimeDeleteMessageHeaderA(h, "Subject"));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", "zzz"));
  ASSERT_EQ(1, MimeParseHeaderA(h, " c"));
  EXPECT_EQ("zzz c", StoredValue(h, 0, "Subject"));
  EXPECT_EQ(kNone, StoredValue(h, 0, "Thread-Topic"));

  ASSERT_EQ(1, MimeResetMessage(h));
  ASSERT_EQ(1, MimeParseHeaderA(h, "Thread-Topic:"));
  ASSERT_EQ(1, MimeParseHeaderA(h, " some text"));
  EXPECT_EQ("some text", StoredValue(h, 0, "Thread-Topic")) << "undisturbed, the empty field is continued";
}

TEST_F(MessageTest, AFieldWithAnEmptyNameFailsAndStopsTheCall) {
  std::string text = "Subject: a\r\n: x\r\nTo: b\r\n";
  EXPECT_EQ(0, MimeParseBufferA(h, text.data(), static_cast<int>(text.size())));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HEADER), LastError());
  EXPECT_EQ("a", StoredValue(h, 0, "Subject"));
  EXPECT_EQ(kNone, StoredValue(h, 0, "To"));
  EXPECT_EQ(0, Record(h)->lineLength);
  ASSERT_EQ(1, ParseWhole(h, "To: c\r\n"));
  EXPECT_EQ("c", StoredValue(h, 0, "To"));
}

TEST_F(MessageTest, RunsOfDoubleQuotesCollapseInHeaderBlocksOnly) {
  ASSERT_EQ(1, ParseWhole(h, "X-Quoted: a=\"\" b=\"\"\"c\"\r\n\r\nx\"\"y\r\n"));
  EXPECT_EQ("a=\" b=\"c\"", StoredValue(h, 0, "X-Quoted"));
  EXPECT_EQ("x\"\"y\r\n", PartText(h, 0));
}

// An escaped quote is no quote of a run: a quoted string that ends in one
// keeps its closing quote. A run that straddles the end of the line buffer
// collapses like any other.
TEST_F(MessageTest, AnEscapedQuoteKeepsTheQuoteAfterIt) {
  const struct {
    std::string line;
    std::string value;
  } cases[] = {
      {"filename=\"quote\\\".exe\\\"\"", "filename=\"quote\\\".exe\\\"\""},
      {"a=\"x\\\\\"\"", "a=\"x\\\\\""},
      {"a=\"\\\\\\\"\"\"", "a=\"\\\\\\\"\""},
      {std::string(2040, 'p') + "\"\"\"q", std::string(2040, 'p') + "\"q"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(1, MimeResetMessage(h));
    ASSERT_EQ(1, ParseWhole(h, "X-Name: " + c.line + "\r\n\r\n"));
    EXPECT_EQ(c.value, StoredValue(h, 0, "X-Name")) << c.line.substr(0, 40);
  }
}

TEST_F(MessageTest, ParseHeaderAppliesEachLineAtOnce) {
  EXPECT_EQ(1, MimeParseHeaderA(h, "Subject:   padded value \t\r\n"));
  EXPECT_EQ("padded value", StoredValue(h, 0, "Subject"));
  EXPECT_EQ(1, MimeParseHeaderA(h, "\tmore"));
  EXPECT_EQ("padded value more", StoredValue(h, 0, "Subject"));
  EXPECT_EQ(1, MimeParseHeaderA(h, " \t "));
  EXPECT_EQ("padded value more", StoredValue(h, 0, "Subject"));
  // A continuation line extends the field stored last, whoever stored it.
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "X-Api", "set"));
  EXPECT_EQ(1, MimeParseHeaderA(h, " by parser"));
  EXPECT_EQ("set by parser", StoredValue(h, 0, "X-Api"));
  EXPECT_EQ(1, MimeParseHeaderW(h, Wide("X-Wide: w\r\n").c_str()));
  EXPECT_EQ("w", StoredValue(h, 0, "X-Wide"));
}

// ---------------------------------------------------------------------------
// Delimiters and parts

TEST_F(MessageTest, DelimiterLinesOfTheInnermostBoundary) {
  enum Kind { kOpens, kCloses, kText };
  struct Case {
    const char* line;
    Kind kind;
  };
  const Case cases[] = {
      {"--B", kOpens},     {"--B \t", kOpens},   {"--B--", kCloses},  {"--B-- \t", kCloses},
      {"--Bx", kText},     {"--b", kText},       {"--B--x", kText},   {"--B- -", kText},
      {"-B", kText},       {"---B", kText},      {"--", kText},       {" --B", kText},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(1, MimeResetMessage(h));
    std::string line = c.line;
    ASSERT_EQ(1, ParseWhole(h, kMultipartHead + "pre\r\n" + line + "\r\nafter\r\n")) << line;
    switch (c.kind) {
      case kOpens:
        EXPECT_EQ(2, MimeGetMessagePartCount(h)) << line;
        EXPECT_EQ(1, MimeGetMessagePart(h)) << line;
        EXPECT_EQ("pre", PartText(h, 0)) << line;
        break;
      case kCloses:
        EXPECT_EQ(1, MimeGetMessagePartCount(h)) << line;
        EXPECT_EQ("pre\r\nafter\r\n", PartText(h, 0)) << line;
        break;
      case kText:
        EXPECT_EQ(1, MimeGetMessagePartCount(h)) << line;
        EXPECT_EQ("pre\r\n" + line + "\r\nafter\r\n", PartText(h, 0)) << line;
        break;
    }
  }
}

TEST_F(MessageTest, NestedMultipartsReturnToPartZeroAtEveryCloseDelimiter) {
  const std::string text =
      "Content-Type: multipart/mixed; boundary=A\r\n"
      "\r\n"
      "preamble\r\n"
      "--A\r\n"
      "Content-Type: multipart/alternative; boundary=B\r\n"
      "\r\n"
      "--B\r\n"
      "Content-Type: text/plain\r\n"
      "\r\n"
      "one\r\n"
      "--A\r\n"
      "--B\r\n"
      "Content-Type: text/html\r\n"
      "\r\n"
      "two\r\n"
      "--B--\r\n"
      "between\r\n"
      "--A\r\n"
      "\r\n"
      "three\r\n"
      "--A--\r\n"
      "epilogue\r\n";
  ASSERT_EQ(1, ParseWhole(h, text));
  MessageRecord* m = Record(h);
  ASSERT_EQ(5, m->partCount);
  const int levels[] = {0, 0, 1, 1, 0};
  // The line break in front of each delimiter belongs to the delimiter;
  // part 0 gets its own back before the text that follows a close.
  const char* texts[] = {"preamble\r\nbetween\r\nepilogue\r\n", "", "one\r\n--A", "two", "three"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(levels[i], m->parts[i]->boundaryLevel) << i;
    EXPECT_EQ(texts[i], PartText(h, i)) << i;
  }
  EXPECT_STREQ("A", m->boundaries[0]);
  EXPECT_STREQ("B", m->boundaries[1]);
  EXPECT_EQ(0, m->boundaryDepth);
  EXPECT_EQ(0, m->currentPart);
  // The outermost boundary stays at depth 0, so it opens a further part.
  ASSERT_EQ(1, ParseWhole(h, "--A\r\n\r\nfour\r\n"));
  ASSERT_EQ(6, m->partCount);
  EXPECT_EQ(0, m->parts[5]->boundaryLevel);
  EXPECT_EQ("four\r\n", PartText(h, 5));
}

// The line break in front of a delimiter line belongs to the delimiter, so
// a part's text ends where the writer's text ended: with or without a line
// break of its own, decoded or not. Fed whole or a byte at a time.
TEST_F(MessageTest, TheLineBreakBeforeADelimiterBelongsToTheDelimiter) {
  const std::string qp = "Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n";
  struct Case {
    std::string headers;  // of part 1
    std::string body;     // its lines, up to the close delimiter
    std::string text;     // what part 1 holds
  };
  const Case cases[] = {
      {"", "x\r\n", "x"},
      {"", "x\r\n\r\n", "x\r\n"},
      {"", "x\ny\n", "x\r\ny"},
      {"", "\r\n", ""},
      {"", "", ""},
      {qp, "a=3D\r\n", "a="},
      {qp, "soft=\r\n", "soft"},
      {qp, "lines=0D=0A\r\n", "lines\r\n"},
      {qp, "cr=0D\r\n", "cr\r"},
  };
  for (const Case& c : cases) {
    const std::string text = kMultipartHead + "--B\r\n" + c.headers + "\r\n" + c.body + "--B--\r\n";
    for (size_t piece : {text.size(), size_t(1)}) {
      ASSERT_EQ(1, MimeResetMessage(h));
      ASSERT_EQ(1, ParseInPieces(h, text, piece)) << c.body;
      ASSERT_EQ(2, MimeGetMessagePartCount(h)) << c.body;
      EXPECT_EQ(c.text, PartText(h, 1)) << c.body << " in pieces of " << piece;
      // A text taken back to nothing leaves the part without text.
      if (c.text.empty()) {
        EXPECT_EQ(nullptr, Record(h)->parts[1]->textBlock) << c.body;
      }
    }
  }
}

// After a close delimiter, part 0 gets back the line break taken from its
// text only when text follows: a run of n empty lines before the next
// delimiter holds n - 1 line breaks (the last is the delimiter's), and at
// the end of the text all of them.
TEST_F(MessageTest, TextAfterACloseDelimiterJoinsPartZerosTextOnItsOwnLine) {
  const std::string head =
      "Content-Type: multipart/mixed; boundary=A\r\n\r\npre\r\n--A\r\n"
      "Content-Type: multipart/alternative; boundary=B\r\n\r\n--B\r\n\r\nb\r\n--B--\r\n";
  struct Case {
    std::string between;  // after the nested close, before the next --A
    std::string text;     // part 0 then
  };
  const Case cases[] = {
      {"", "pre"},
      {"\r\n", "pre"},
      {"\r\n\r\n", "pre\r\n\r\n"},
      {"x\r\n", "pre\r\nx"},
      {"\r\nx\r\n\r\n", "pre\r\n\r\nx\r\n"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    const std::string text = head + c.between + "--A\r\n\r\na2\r\n--A--\r\n";
    for (size_t piece : {text.size(), size_t(1)}) {
      ASSERT_EQ(1, MimeResetMessage(h));
      ASSERT_EQ(1, ParseInPieces(h, text, piece));
      EXPECT_EQ(c.text, PartText(h, 0)) << c.between << " in pieces of " << piece;
    }
  }
  const Case endings[] = {
      {"", "pre"},
      {"\r\n", "pre\r\n\r\n"},
      {"epi", "pre\r\nepi"},
      {"\r\nepi\r\n", "pre\r\n\r\nepi\r\n"},
  };
  for (const Case& c : endings) {
    ASSERT_EQ(1, ImportText(h, dir, head + "--A--\r\n" + c.between));
    EXPECT_EQ(c.text, PartText(h, 0)) << c.between;
  }
}

// Between calls the last line is stored with its line break; a delimiter
// in the next call takes it back.
TEST_F(MessageTest, ALineBreakStoredInOneCallIsTakenBackInTheNext) {
  ASSERT_EQ(1, ParseWhole(h, kMultipartHead + "--B\r\n\r\nbody\r\n"));
  EXPECT_EQ("body\r\n", PartText(h, 1));
  ASSERT_EQ(1, ParseWhole(h, "--B--\r\n"));
  EXPECT_EQ("body", PartText(h, 1));
  // Text stored by the application in between is not taken back.
  ASSERT_EQ(1, MimeResetMessage(h));
  ASSERT_EQ(1, ParseWhole(h, kMultipartHead + "--B\r\n\r\nbody\r\n"));
  ASSERT_EQ(4, MimeAppendMessageTextA(h, "more"));
  ASSERT_EQ(1, ParseWhole(h, "--B--\r\n"));
  EXPECT_EQ("body\r\nmore", PartText(h, 1));
}

TEST_F(MessageTest, TheLastLineIsAppliedByTheFinalLineEnd) {
  std::string text = "Subject: x\r\n\r\nfirst\r\nlast";
  ASSERT_EQ(1, MimeParseBufferA(h, text.data(), static_cast<int>(text.size())));
  EXPECT_EQ("first\r\n", PartText(h, 0));
  EXPECT_EQ(4, Record(h)->lineLength);
  ASSERT_EQ(1, MimeParseBufferA(h, "\r\n", 2));
  EXPECT_EQ("first\r\nlast\r\n", PartText(h, 0));
}

TEST_F(MessageTest, AZeroByteEndsTheCallAndAnEmptyCallChangesNothing) {
  const char text[] = "Subject: a\r\n\0Subject: b\r\n";
  EXPECT_EQ(1, MimeParseBufferA(h, text, sizeof(text) - 1));
  EXPECT_EQ("a", StoredValue(h, 0, "Subject"));
  EXPECT_EQ(0, Record(h)->lineLength);
  std::string before = DumpMessage(h);
  EXPECT_EQ(1, MimeParseBufferA(h, "", 0));
  EXPECT_EQ(1, MimeParseBufferA(h, "x", 0));
  EXPECT_EQ(before, DumpMessage(h));
}

// Wide text is parsed by its count, as ANSI when the ANSI code page holds
// all of it, else as UTF-8; its field lines are labelled accordingly, so W
// reads give their characters back.
TEST_F(MessageTest, WideTextIsParsedByCountWithoutLoss) {
  WideString text = Wide(u"Subject: caf\u00e9\r\n\r\nbody\u0416\r\n");
  text.push_back(u'x');  // beyond the count
  EXPECT_EQ(1, MimeParseBufferW(h, text.data(), static_cast<int>(text.size() - 1)));
  EXPECT_EQ("caf\xc3\xa9", Header(h, "Subject"));
  EXPECT_EQ(Wide(u"caf\u00e9"), WideString(MimeGetMessageHeaderW(h, Wide(u"Subject").c_str())));
  EXPECT_EQ("body\xd0\x96\r\n", PartText(h, 0));

  ASSERT_EQ(1, MimeResetMessage(h));
  const WideString latin = Wide(u"Subject: \u00c3\u00a9\r\n\r\nbody\r\n");
  EXPECT_EQ(1, MimeParseBufferW(h, latin.data(), static_cast<int>(latin.size())));
  EXPECT_EQ("\xc3\xa9", Header(h, "Subject"));
  EXPECT_EQ(Wide(u"\u00c3\u00a9"), WideString(MimeGetMessageHeaderW(h, Wide(u"Subject").c_str())));

  ASSERT_EQ(1, MimeParseHeaderW(h, Wide(u"X-Greeting: \u041f\u0440\u0438\u0432\u0435\u0442").c_str()));
  EXPECT_EQ(Wide(u"\u041f\u0440\u0438\u0432\u0435\u0442"),
            WideString(MimeGetMessageHeaderW(h, Wide(u"X-Greeting").c_str())));
}

// Field lines received with raw 8-bit bytes keep them for A reads and are
// labelled utf-8 when they are UTF-8, so W reads and exports say what they
// are.
TEST_F(MessageTest, RawUtf8FieldLinesAreLabelledUtf8) {
  const char text[] = "Subject: Gr\xc3\xbc\xc3\x9f" "e\r\nX-Latin: Gr\xfc\xdf" "e\r\n\r\n";
  ASSERT_EQ(1, MimeParseBufferA(h, text, static_cast<int>(sizeof text - 1)));
  EXPECT_EQ("Gr\xc3\xbc\xc3\x9f" "e", Header(h, "Subject"));
  EXPECT_EQ("=?utf-8?Q?Gr=C3=BC=C3=9Fe?=", StoredValue(h, 0, "Subject"));
  EXPECT_EQ(Wide(u"Gr\u00fc\u00dfe"), WideString(MimeGetMessageHeaderW(h, Wide(u"Subject").c_str())));
  EXPECT_EQ("=?iso-8859-1?Q?Gr=FC=DFe?=", StoredValue(h, 0, "X-Latin"));
  EXPECT_EQ(Wide(u"Gr\u00fc\u00dfe"), WideString(MimeGetMessageHeaderW(h, Wide(u"X-Latin").c_str())));
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(MessageTest, FailureRowsOfTheEntryPoints) {
  const MessageHandle bogus = h + 1;
  WideString wide = Wide(u"Subject: x\r\n");
  struct Row {
    const char* what;
    std::function<int()> call;
    unsigned error;
  };
  const Row rows[] = {
      {"buffer, invalid handle", [&] { return MimeParseBufferA(bogus, "x", 1); }, MIME_ERROR_INVALID_HANDLE},
      {"buffer, invalid handle and NULL text", [&] { return MimeParseBufferA(bogus, nullptr, 1); },
       MIME_ERROR_INVALID_HANDLE},
      {"buffer, NULL text", [&] { return MimeParseBufferA(h, nullptr, 1); }, MIME_ERROR_PARSE_MESSAGE},
      {"buffer, negative length", [&] { return MimeParseBufferA(h, "x", -1); }, MIME_ERROR_PARSE_MESSAGE},
      {"wide buffer, NULL text before the handle", [&] { return MimeParseBufferW(bogus, nullptr, 1); },
       MIME_ERROR_PARSE_MESSAGE},
      {"wide buffer, negative count before the handle", [&] { return MimeParseBufferW(bogus, wide.data(), -1); },
       MIME_ERROR_PARSE_MESSAGE},
      {"wide buffer, invalid handle", [&] { return MimeParseBufferW(bogus, wide.data(), 3); },
       MIME_ERROR_INVALID_HANDLE},
      {"header, invalid handle", [&] { return MimeParseHeaderA(bogus, "a: b"); }, MIME_ERROR_INVALID_HANDLE},
      {"header, NULL line", [&] { return MimeParseHeaderA(h, nullptr); }, MIME_ERROR_PARSE_MESSAGE},
      {"header, empty line", [&] { return MimeParseHeaderA(h, ""); }, MIME_ERROR_PARSE_MESSAGE},
      {"wide header, NULL line", [&] { return MimeParseHeaderW(h, nullptr); }, MIME_ERROR_PARSE_MESSAGE},
      {"header, empty name", [&] { return MimeParseHeaderA(h, ":x"); }, MIME_ERROR_INVALID_HEADER},
  };
  for (const Row& row : rows) {
    MimeSetLastError(0);
    EXPECT_EQ(0, row.call()) << row.what;
    EXPECT_EQ(row.error, LastError()) << row.what;
  }
}

TEST_F(MessageTest, AHandleOfAnotherThreadIsRefused) {
  int result = -1;
  unsigned error = 0;
  std::thread other([&] {
    result = MimeParseBufferA(h, "Subject: x\r\n", 12);
    error = MimeGetLastError();
  });
  other.join();
  EXPECT_EQ(0, result);
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HANDLE), error);
  EXPECT_EQ(kNone, StoredValue(h, 0, "Subject"));
}

TEST_F(MessageTest, AContinuationLineWithNoFieldToContinueFails) {
  ASSERT_EQ(1, MimeDeleteMessageHeaderA(h, "Content-Transfer-Encoding"));  // the last field stored
  ASSERT_EQ(nullptr, Record(h)->lastHeader);
  EXPECT_EQ(0, MimeParseHeaderA(h, " x"));
  EXPECT_EQ(unsigned(MIME_ERROR_PARSE_MESSAGE), LastError());
  MimeSetLastError(0);
  EXPECT_EQ(0, MimeParseHeaderA(h, "  "));  // fails although it would be ignored
  EXPECT_EQ(unsigned(MIME_ERROR_PARSE_MESSAGE), LastError());
  std::string text = "hello\r\nSubject: s\r\n";
  EXPECT_EQ(0, MimeParseBufferA(h, text.data(), static_cast<int>(text.size())));
  EXPECT_EQ(unsigned(MIME_ERROR_PARSE_MESSAGE), LastError());
  EXPECT_EQ(kNone, StoredValue(h, 0, "Subject"));
}

TEST_F(MessageTest, ExhaustedMemoryFailsWithOutOfMemory) {
  ornamail::platform::SetAllocationFailureCountdown(1);
  int result = MimeParseHeaderA(h, "Subject: x");
  ornamail::platform::SetAllocationFailureCountdown(0);
  EXPECT_EQ(0, result);
  EXPECT_EQ(unsigned(MIME_ERROR_OUT_OF_MEMORY), LastError());
  // A failure on the way fails the call with a clear code, whatever the
  // allocation that fails; the message stays usable.
  const std::string text = "Subject: a\r\n b\r\n c\r\n\r\nbody\r\n" + std::string(3000, 'x') + "\r\n";
  for (int countdown = 1; countdown < 40; ++countdown) {
    ASSERT_EQ(1, MimeResetMessage(h));
    ornamail::platform::SetAllocationFailureCountdown(countdown);
    int parsed = ParseWhole(h, text);
    unsigned error = LastError();
    ornamail::platform::SetAllocationFailureCountdown(0);
    if (parsed == 0) {
      EXPECT_EQ(unsigned(MIME_ERROR_OUT_OF_MEMORY), error) << countdown;
    }
  }
  ASSERT_EQ(1, MimeResetMessage(h));
  ASSERT_EQ(1, ParseWhole(h, text));
  EXPECT_EQ("a b c", StoredValue(h, 0, "Subject"));
}

TEST_F(MessageTest, ThePartLimitFailsTheParseWithInvalidPart) {
  std::string text = kMultipartHead;
  for (int i = 0; i < 1100; ++i) text += "--B\r\n\r\n";
  EXPECT_EQ(0, MimeParseBufferA(h, text.data(), static_cast<int>(text.size())));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_PART), LastError());
  EXPECT_EQ(1024, MimeGetMessagePartCount(h));
}

// ---------------------------------------------------------------------------
// Lines of any length are kept whole

TEST_F(MessageTest, LongBodyLinesAreStoredWholeWithTheirLineEnd) {
  for (size_t length : {size_t(2046), size_t(2047), size_t(2048), size_t(3000), size_t(10000)}) {
    ASSERT_EQ(1, MimeResetMessage(h));
    std::string line(length, 'x');
    line[length / 2] = 'y';
    ASSERT_EQ(1, ParseWhole(h, "Subject: s\r\n\r\n" + line + "\r\nnext\r\n")) << length;
    EXPECT_EQ(line + "\r\nnext\r\n", PartText(h, 0)) << length;
  }
}

TEST_F(MessageTest, ALongQuotedPrintableLineIsDecodedWhole) {
  const std::string line = std::string(2045, 'a') + "=3Db" + std::string(1000, 'c') + "=";
  ASSERT_EQ(1, ParseWhole(h, "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + line + "\r\ntail=3D\r\n"));
  EXPECT_EQ(std::string(2045, 'a') + "=b" + std::string(1000, 'c') + "tail=\r\n", PartText(h, 0));
}

TEST_F(MessageTest, LongHeaderLinesKeepTheirWholeValue) {
  std::string value(5000, 'v');
  std::string more(3000, 'm');
  ASSERT_EQ(1, ParseWhole(h, "X-Long: " + value + "\r\n\t" + more + "\r\n\r\nbody\r\n"));
  EXPECT_EQ(value + " " + more, StoredValue(h, 0, "X-Long"));
  EXPECT_EQ("body\r\n", PartText(h, 0));
  EXPECT_EQ(0u, Record(h)->lineSpill.length);
}

// Puts `boundary` into the boundary slot 0 of a multipart message in its
// body, as a push would.
void SetInnermostBoundary(MessageHandle h, const std::string& boundary) {
  ASSERT_EQ(1, ParseWhole(h, "Content-Type: multipart/mixed\r\n\r\n"));
  MessageRecord* m = Record(h);
  ASSERT_EQ(nullptr, m->boundaries[0]);
  m->boundaries[0] = ornamail::CopyString(boundary.c_str());
}

TEST_F(MessageTest, OnlyLinesThatFitTheLineBufferAreDelimiters) {
  // A boundary of 2,000 bytes leaves room for its delimiter line.
  const std::string fits(2000, 'q');
  SetInnermostBoundary(h, fits);
  ASSERT_EQ(1, ParseWhole(h, "--" + fits + "\r\n\r\nin part\r\n"));
  EXPECT_EQ(2, MimeGetMessagePartCount(h));
  // Longer lines are body text, kept whole: a delimiter padded past the
  // buffer, and every line when the boundary itself is too long for it.
  ASSERT_EQ(1, MimeResetMessage(h));
  SetInnermostBoundary(h, "B");
  const std::string padded = "--B" + std::string(3000, ' ');
  ASSERT_EQ(1, ParseWhole(h, padded + "\r\n--B--" + std::string(3000, '\t') + "\r\n"));
  EXPECT_EQ(1, MimeGetMessagePartCount(h));
  EXPECT_EQ(padded + "\r\n--B--" + std::string(3000, '\t') + "\r\n", PartText(h, 0));
  ASSERT_EQ(1, MimeResetMessage(h));
  const std::string tooLong(3000, 'q');
  SetInnermostBoundary(h, tooLong);
  ASSERT_EQ(1, ParseWhole(h, "--" + tooLong + "\r\n--" + tooLong + "--\r\n"));
  EXPECT_EQ(1, MimeGetMessagePartCount(h));
  EXPECT_EQ("--" + tooLong + "\r\n--" + tooLong + "--\r\n", PartText(h, 0));
}

// ---------------------------------------------------------------------------
// Boundaries pushed by folded Content-Type fields

TEST_F(MessageTest, AFoldedMultipartContentTypePushesItsBoundaryOnce) {
  const std::string text =
      "Content-Type: multipart/related;\r\n"
      " boundary=\"b\";\r\n"
      " type=\"text/html\"\r\n"
      "\r\n"
      "--b\r\n"
      "Content-Type: multipart/alternative; boundary=c;\r\n"
      "  charset=x\r\n"
      "\r\n"
      "--c\r\n"
      "\r\n"
      "inner\r\n";
  for (size_t piece : {text.size(), size_t(1), size_t(7)}) {
    ASSERT_EQ(1, MimeResetMessage(h));
    ASSERT_EQ(1, ParseInPieces(h, text, piece)) << piece;
    MessageRecord* m = Record(h);
    EXPECT_STREQ("b", m->boundaries[0]) << piece;
    EXPECT_STREQ("c", m->boundaries[1]) << piece;
    EXPECT_EQ(nullptr, m->boundaries[2]) << piece;
    EXPECT_EQ(1, m->boundaryDepth) << piece;
    EXPECT_EQ("multipart/related; boundary=\"b\"; type=\"text/html\"", StoredValue(h, 0, "Content-Type"));
    EXPECT_EQ(3, m->partCount) << piece;
    EXPECT_EQ("inner\r\n", PartText(h, 2)) << piece;
  }
  // Setting Content-Type twice through the interface pushes twice.
  ASSERT_EQ(1, MimeResetMessage(h));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", "multipart/mixed; boundary=x"));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", "multipart/mixed; boundary=x"));
  EXPECT_STREQ("x", Record(h)->boundaries[1]);
}

TEST_F(MessageTest, AContentTypeBegunEmptyPushesItsContinuedBoundary) {
  ASSERT_EQ(1, ParseWhole(h, "Content-Type:\r\n multipart/mixed; boundary=e\r\n\r\n--e\r\n\r\nx\r\n"));
  MessageRecord* m = Record(h);
  EXPECT_STREQ("e", m->boundaries[0]);
  EXPECT_EQ(2, m->partCount);
}

// ---------------------------------------------------------------------------
// Pieces of any size

// A message touching every rule of the parser (no zero bytes, which end a
// call).
std::string EveryRuleMessage() {
  std::string text =
      "\r\n  \r\nFrom someone@example.com Mon Jan  1 00:00:00 2001\r\n"
      "Received: from a\r\n  by b\r\n"
      "Received: from c\r\n  by d\r\n"
      "Subject: folded\r\n\tover\r\n   three lines\r\n"
      "X-Quoted: \"\"quoted\"\"\r\n"
      "Thread-Topic:\r\n continued empty\r\n"
      "X-Long: " + std::string(2500, 'L') + "\r\n"
      "Content-Type: multipart/mixed;\r\n boundary=\"outer\"\r\n"
      "\r\n"
      "preamble\rwith stray CR\n"
      "--outer\r\n"
      "Content-Type: multipart/alternative; boundary=inner\r\n"
      "\r\n"
      "--inner\r\n"
      "Content-Type: text/plain; charset=iso-8859-1\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n"
      "\r\n"
      "caf=E9 =3D soft=\r\n"
      "break\r\n" + std::string(2100, 'Q') + "=3D=\r\n"
      "--outer\r\n"
      "--inner \t\r\n"
      "Content-Type: text/html\r\n"
      "\r\n"
      "<p>" + std::string(4500, 'h') + "</p>\n"
      "--inner--\r\n"
      "between\r\n"
      "--outer\r\n"
      "Content-Type: application/octet-stream; name=\"a.bin\"\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "\r\n"
      "AAECAwQFBgcICQoLDA0ODw==\r\n"
      "--outer--\r\n"
      "epilogue without line end";
  return text;
}

TEST_F(MessageTest, TextFedInPiecesOfEverySizeGivesTheSameMessage) {
  const std::string text = EveryRuleMessage();
  ASSERT_EQ(1, ParseWhole(h, text));
  const std::string expected = DumpMessage(h);
  EXPECT_EQ(5, MimeGetMessagePartCount(h));
  EXPECT_EQ("folded over three lines", StoredValue(h, 0, "Subject"));
  EXPECT_EQ("from a by b", StoredValue(h, 0, "Received"));
  EXPECT_EQ("continued empty", StoredValue(h, 0, "Thread-Topic"));
  EXPECT_EQ("caf\xe9 = softbreak\r\n" + std::string(2100, 'Q') + "=--outer", PartText(h, 2));
  for (size_t size = 1; size <= 64; ++size) {
    ASSERT_EQ(1, MimeResetMessage(h));
    ASSERT_EQ(1, ParseInPieces(h, text, size)) << size;
    ASSERT_EQ(expected, DumpMessage(h)) << "pieces of " << size;
  }
}

// Folded fields whose partly joined values, stored at the end of a call,
// would each move the part or the boundary stack on their own: a boundary
// or name that grows too long for its parameter buffer, a field begun
// empty after an earlier push, raw 8-bit and control bytes.
std::vector<std::string> CutSensitiveMessages() {
  const std::string c130(130, 'C');
  return {
      "Content-Type: multipart/mixed; boundary=\"AAAA\r\n BBBB\r\n " + c130 + "\"\r\n\r\n"
      "--AAAA\r\n\r\nbody\r\n--AAAA--\r\n",
      "Content-Disposition: attachment;\r\n filename=\"a\r\n " + std::string(300, 'x') + "\"\r\n\r\ndata\r\n",
      "Content-Type: application/octet-stream;\r\n name=\"n\r\n " + std::string(200, 'n') + "\"\r\n\r\n",
      "Content-Type: multipart/mixed; boundary=a\r\nContent-Type:\r\n multipart/mixed; boundary=b\r\n x=y\r\n\r\n"
      "--b\r\n\r\nin b\r\n",
      "Content-Type: multipart/mixed; boundary=o\r\n\r\n--o\r\nContent-Type: multipart/related;\r\n"
      " boundary=\"i\r\n " + c130 + "\"\r\n\r\n--i\r\n\r\ninner\r\n--o--\r\n",
      "Subject: caf\xe9\x01\r\n \x7f\xff\r\nX-A: \x1b[0m\r\n\t\x80 =?iso-8859-1?Q?=E9?=\r\n\r\nbody \xe9\r\n",
  };
}

// Every cut of the text into two calls, and one byte per call, give the
// very message that one call gives.
TEST_F(MessageTest, EveryCutOfTheTextGivesTheSameMessage) {
  for (const std::string& text : CutSensitiveMessages()) {
    ASSERT_EQ(1, MimeResetMessage(h));
    ASSERT_EQ(1, ParseWhole(h, text));
    const std::string expected = DumpMessage(h);
    for (size_t cut = 1; cut < text.size(); ++cut) {
      ASSERT_EQ(1, MimeResetMessage(h));
      ASSERT_EQ(1, MimeParseBufferA(h, text.data(), static_cast<int>(cut)));
      ASSERT_EQ(1, ParseWhole(h, text.substr(cut)));
      ASSERT_EQ(expected, DumpMessage(h)) << "cut after byte " << cut << " of\n" << text;
    }
    ASSERT_EQ(1, MimeResetMessage(h));
    ASSERT_EQ(1, ParseInPieces(h, text, 1));
    EXPECT_EQ(expected, DumpMessage(h)) << "one byte per call:\n" << text;
  }
}

// A folded field counts as its whole unfolded value, whatever its lines
// said on their own. Here the boundary grows over the continuation lines
// past what can be taken, so the message has none: one part, the lines
// that would have delimited parts in part 0's text. That holds in one
// call, cut after the middle line (which once left "AAAA BBBB" in force
// and lost the body part), and line by line through MimeParseHeaderA; so
// it cannot depend on where a writer folds the field either.
TEST_F(MessageTest, AFoldedFieldCountsAsItsWholeValue) {
  const std::string text = CutSensitiveMessages()[0];
  const size_t cut = text.find(" BBBB\r\n") + 7;
  ASSERT_EQ(1, MimeParseBufferA(h, text.data(), static_cast<int>(cut)));
  EXPECT_STREQ("AAAA BBBB", Record(h)->boundaries[0]) << "as far as the text went";
  ASSERT_EQ(1, ParseWhole(h, text.substr(cut)));
  EXPECT_EQ(nullptr, Record(h)->boundaries[0]);
  EXPECT_EQ(1, MimeGetMessagePartCount(h));
  EXPECT_EQ(text.substr(text.find("\r\n\r\n") + 4), PartText(h, 0));
  ASSERT_EQ(1, MimeResetMessage(h));
  for (const std::string& line :
       {std::string("Content-Type: multipart/mixed; boundary=\"AAAA"), std::string(" BBBB"), " " + std::string(130, 'C') + "\""}) {
    ASSERT_EQ(1, MimeParseHeaderA(h, line.c_str()));
  }
  EXPECT_EQ(nullptr, Record(h)->boundaries[0]);
  // A boundary that its first line gives whole is replaced by the whole
  // value's, pushed once.
  ASSERT_EQ(1, MimeResetMessage(h));
  ASSERT_EQ(1, ParseWhole(h, "Content-Type: multipart/mixed; boundary=\"A\r\n B\"\r\n\r\n--A B\r\n\r\nin\r\n--A B--\r\n"));
  EXPECT_STREQ("A B", Record(h)->boundaries[0]);
  EXPECT_EQ(nullptr, Record(h)->boundaries[1]);
  EXPECT_EQ("in", PartText(h, 1));
}

// ---------------------------------------------------------------------------
// Hostile input

// A small deterministic generator, the same on every platform.
class Bytes {
 public:
  explicit Bytes(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

 private:
  uint32_t state_;
};

bool IsCleanError(unsigned code) {
  return code == MIME_ERROR_PARSE_MESSAGE || code == MIME_ERROR_INVALID_HEADER || code == MIME_ERROR_INVALID_PART ||
         code == MIME_ERROR_OUT_OF_MEMORY;
}

// Feeds `text` in pieces; a failure must come with a clean code.
void FeedHostile(MessageHandle h, const std::string& text, size_t piece) {
  for (size_t offset = 0; offset < text.size(); offset += piece) {
    std::string part = text.substr(offset, piece);
    if (MimeParseBufferA(h, part.data(), static_cast<int>(part.size())) == 0) {
      EXPECT_TRUE(IsCleanError(MimeGetLastError())) << MimeGetLastError();
      return;
    }
  }
  MimeParseBufferA(h, "\r\n", 2);
}

TEST_F(MessageTest, BinaryJunkAndTokenSoupGiveADefinedResult) {
  const char* tokens[] = {"--", "B", "C", ":", " ", "\t", "\r", "\n", "\r\n", "\"", "From ", "=", "=3D",
                          "Received:", "Content-Type: multipart/mixed; boundary=B\r\n",
                          "Content-Type: multipart/mixed;\r\n boundary=C\r\n",
                          "Content-Transfer-Encoding: quoted-printable\r\n", "Content-Type: text/plain\r\n",
                          "\r\n\r\n", "--B\r\n", "--C--\r\n", "x", "\xff\xfe"};
  const size_t tokenCount = sizeof(tokens) / sizeof(tokens[0]);
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    Bytes random(seed);
    std::string junk;
    if (seed % 2 == 0) {
      while (junk.size() < 120000) junk.push_back(static_cast<char>(random.Next() >> 24));
    } else {
      while (junk.size() < 120000) junk += tokens[random.Next() % tokenCount];
    }
    ASSERT_EQ(1, MimeResetMessage(h));
    FeedHostile(h, junk, 1 + seed * 97);
    MessageRecord* m = Record(h);
    EXPECT_LE(m->partCount, 1024);
    EXPECT_GE(m->boundaryDepth, 0);
    EXPECT_LT(m->boundaryDepth, ornamail::kMaxBoundaries);
    // Import of the same bytes (zero bytes skipped) runs to an end too.
    ScratchDir dir;
    if (ImportText(h, dir, junk) == 0) {
      EXPECT_TRUE(IsCleanError(LastError())) << LastError();
    }
    EXPECT_LE(Record(h)->partCount, 1024);
  }
}

TEST_F(MessageTest, AHundredThousandHeaderLines) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "X-Field-" + std::to_string(i % 100) + ": value " + std::to_string(i) + "\r\n";
  text += "\r\nbody\r\n";
  ASSERT_EQ(1, ParseInPieces(h, text, 1024));
  EXPECT_EQ("value 99999", StoredValue(h, 0, "X-Field-99"));
  EXPECT_EQ("body\r\n", PartText(h, 0));
}

TEST_F(MessageTest, TenThousandNestedMultipartLevels) {
  std::string text = "Content-Type: multipart/mixed; boundary=b0\r\n\r\n";
  for (int i = 0; i < 10000; ++i) {
    text += "--b" + std::to_string(i) + "\r\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i + 1) +
            "\r\n\r\n";
  }
  for (int i = 10000; i >= 0; --i) text += "--b" + std::to_string(i) + "--\r\n";
  ASSERT_EQ(1, ParseInPieces(h, text, 1024));
  MessageRecord* m = Record(h);
  // One part opens under each of the 32 boundary slots; a push beyond them
  // is ignored, so deeper delimiter lines are body text.
  EXPECT_EQ(33, m->partCount);
  EXPECT_LT(m->boundaryDepth, ornamail::kMaxBoundaries);
}

TEST_F(MessageTest, ABoundaryOf2000BytesIsNotTaken) {
  const std::string boundary(2000, 'z');
  ASSERT_EQ(1, ParseWhole(h, "Content-Type: multipart/mixed; boundary=" + boundary + "\r\n\r\n--" + boundary +
                                 "\r\n\r\nx\r\n--" + boundary + "--\r\n"));
  EXPECT_EQ(1, MimeGetMessagePartCount(h));
  EXPECT_EQ(nullptr, Record(h)->boundaries[0]);
}

TEST_F(MessageTest, AMillionPartsAnnouncedStopAtThePartLimit) {
  std::string text = kMultipartHead;
  text.reserve(text.size() + 7000000);
  for (int i = 0; i < 1000000; ++i) text += "--B\r\n\r\n";
  EXPECT_EQ(0, MimeParseBufferA(h, text.data(), static_cast<int>(text.size())));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_PART), LastError());
  EXPECT_EQ(1024, MimeGetMessagePartCount(h));
}

TEST_F(MessageTest, AFieldFoldedOverAHundredThousandLinesIsJoinedInLinearTime) {
  std::string text = "Subject: start\r\n";
  std::string expected = "start";
  for (int i = 0; i < 100000; ++i) {
    const std::string word = "word-" + std::to_string(i) + "-padding-xxxx";
    text += "\t" + word + "\r\n";
    expected += " " + word;
  }
  text += "\r\nbody\r\n";
  // Import stores the joined value once. A copy of the whole value per line
  // would move some 120 GB here, far beyond the bound even in a plain build.
  ScratchDir dir;
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(1, ImportText(h, dir, text));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(expected, StoredValue(h, 0, "Subject"));
  EXPECT_LT(seconds, 10.0);
  // Fed directly, the value is stored at the end of every call and still
  // joined from the lines alone.
  ASSERT_EQ(1, MimeResetMessage(h));
  ASSERT_EQ(1, ParseInPieces(h, text, 65536));
  EXPECT_EQ(expected, StoredValue(h, 0, "Subject"));
}

// ---------------------------------------------------------------------------
// Whole lines stored straight from the text: a text fed in one call takes
// that way wherever it can, a text fed a byte at a time never does, and
// both must leave the same message.

// (A zero byte ends the call it comes in, so texts that hold one read
// differently in pieces by design; the texts here hold none.)

// The dump after `text` is fed in one call, in pieces of `size` bytes, or
// (size 0) in one call with the vector paths switched off.
std::string DumpAfter(MessageHandle h, const std::string& text, size_t size) {
  EXPECT_EQ(1, MimeResetMessage(h));
  if (size == 0) ornamail::platform::AllowVectorPaths(false);
  const int parsed = size == 0 ? ParseWhole(h, text) : ParseInPieces(h, text, size);
  ornamail::platform::AllowVectorPaths(true);
  // A boundary the library generates holds the time it was made.
  static const std::regex generated("----=_QX[0-9]{4}_[0-9]{4}_[0-9A-F]{8}_[0-9A-F]{8}");
  const std::string dump = std::to_string(parsed) + " " + std::to_string(MimeGetLastError()) + "\n" + DumpMessage(h);
  return std::regex_replace(dump, generated, "<generated>");
}

void ExpectSameHoweverCut(MessageHandle h, const std::string& text, const std::string& what) {
  const std::string whole = DumpAfter(h, text, text.size() + 1);
  EXPECT_EQ(whole, DumpAfter(h, text, 0)) << what << ", plain forms";
  EXPECT_EQ(whole, DumpAfter(h, text, text.size() < 300000 ? 1 : 7)) << what << ", small pieces";
  EXPECT_EQ(whole, DumpAfter(h, text, 1000)) << what << ", pieces of 1000";
}

TEST_F(MessageTest, WholeLinesFromTheTextAreStoredAsLineByLine) {
  const std::string head = "Content-Type: multipart/mixed; boundary=B\r\n\r\npreamble\r\n";
  const std::string part = "\r\n--B\r\nContent-Type: application/octet-stream\r\n\r\n";
  const std::string lines = "first line\r\nsecond\nthird\r\n\r\n\n";
  const std::string texts[] = {
      head + part + lines + "\r\n--B--\r\nepilogue\r\n" + part + "after the epilogue\r\n",
      head + part + "x\r\n--B--\r\n\r\n\r\n\r\n--B\r\n\r\ny\r\n--B--\r\n\r\n\r\nlast\r\n\r\n\r\n",
      head + part + lines + "--B \r\n" + lines + "--Bx\r\n" + lines + "--B--\r\n" + lines,
      head + part + "a stray\rCR\r\n" + lines + "two\r\r\nCRs\r\n" + lines + "--B--\r\n",
      head + part + std::string(5000, 'x') + "\r\n" + lines + std::string(2047, 'y') + "\n--B--\r\n",
      head + part + "-" + lines + "- -\r\n--\r\n---B\r\n" + lines + "--B--",
      "Subject: no multipart\r\n\r\n" + lines + "--B\r\n" + lines + "last line without its end",
      head + "\r\n--B\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
             "caf=E9=\r\n and =3D\r\n" + lines + "--B--\r\n",
  };
  for (const std::string& text : texts) ExpectSameHoweverCut(h, text, text.substr(0, 40));
}

TEST_F(MessageTest, TextEndingInACrOfItsOwnTakesTheLineByLineWay) {
  // Text stored by the application between two calls: the parser's next
  // line is stored as it would be line by line.
  for (const char* line : {"next\r\n", "\r\n", "\n"}) {
    std::string dumps[2];
    for (int cut = 0; cut < 2; ++cut) {
      ASSERT_EQ(1, MimeResetMessage(h));
      ASSERT_EQ(1, ParseWhole(h, "Subject: s\r\n\r\nbody\r\n"));
      ASSERT_LT(0, MimeSetMessageTextA(h, -1, "ends in CR\r"));
      const std::string rest = std::string(line) + "more\r\n";
      ASSERT_EQ(1, cut == 0 ? ParseWhole(h, rest) : ParseInPieces(h, rest, 1));
      dumps[cut] = DumpMessage(h);
    }
    EXPECT_EQ(dumps[1], dumps[0]) << line;
  }
}

using ParserCorpusTest = MessageTest;

TEST_F(ParserCorpusTest, EveryMessageParsesAlikeHoweverItIsCut) {
  if (!ornamail_test::CorpusAvailable()) GTEST_SKIP() << "no corpus";
  for (const char* folder : {"m4j", "mk-messages", "mp-legacy", "mp-malformed", "mp-rfc", "mp-thirdparty", "bench"}) {
    for (const std::string& file : ornamail_test::CorpusFiles(folder)) {
      const std::string text = ornamail_test::ReadFile(file);
      if (text.find('\0') == std::string::npos) ExpectSameHoweverCut(h, text, file);
    }
  }
}

}  // namespace
