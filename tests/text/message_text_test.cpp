// The text of the current part: storing with CR LF line ends and
// quoted-printable decoding, reading in pieces, comparing, clearing, block
// growth, the W forms, and the block hand-overs of the other rooms.
#include "text/message_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/message_store.h"
#include "headers/mime_tables.h"
#include "platform/platform.h"
#include "support/platform_expectations.h"
#include "support/test_support.h"

namespace {

using ornamail::MessagePart;
using ornamail::MessageRecord;
using ornamail_test::MessageTest;
using ornamail_test::Text;
using ornamail_test::Wide;
using ornamail_test::WideString;

// Checks how the current part of a message stores, returns, compares and clears its text. Most
// tests act through the exported Mime functions on the fixture's handle `h`, then look at the
// message record behind it for block, capacity, growth step and growth count. Allocation failures
// are armed by a countdown that tests set just before the call meant to fail. Tests for calls that
// must not report an error first set the last error to the sentinel value here and expect to find
// it unchanged afterwards.
constexpr unsigned kSentinelError = 4242;

class MessageTextTest : public MessageTest {
 protected:
  // The countdown is disarmed before the base class cleans up, so a test that stopped early with a
  // failure still armed cannot make that cleanup or a later test fail.
  void TearDown() override {
    ornamail::platform::SetAllocationFailureCountdown(0);
    MessageTest::TearDown();
  }

  MessageRecord* Message() { return ornamail::ValidateHandle(h); }
  // Needs a message that has a current part: with `currentPart` at -1 the index would lie outside
  // the parts.
  MessagePart* Current() { return Message()->parts[Message()->currentPart]; }

  // The current part's content description, through its headers.
  void Describe(const char* contentType, const char* transferEncoding) {
    // A failed ASSERT returns from this helper alone, so the calling test would go on with the old
    // description.
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", contentType));
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Transfer-Encoding", transferEncoding));
  }
  void MakeQuotedPrintableText() {
    Describe("text/plain; charset=iso-8859-1", "quoted-printable");
    // Checks that the header strings reached the two parsed fields, so that a later decoding
    // failure points at the decoder and not at the setup.
    ASSERT_EQ(ornamail::kContentTypeText, Current()->contentType);
    ASSERT_EQ(ornamail::kEncodingQuotedPrintable, Current()->transferEncoding);
  }

  // The text ends at its first zero byte, because no length is passed. Tests that need zero bytes
  // inside the text call `AppendMessageTextBytes` instead.
  int Append(const std::string& bytes) { return MimeAppendMessageTextA(h, bytes.c_str()); }
};

// ---------------------------------------------------------------------------
// Storing

struct LineEndCase {
  const char* before;  // text already stored
  const char* added;
  const char* stored;  // whole text afterwards
  // Counts the bytes taken from `added`, not those stored: "a\nb" gives 3 although four bytes are
  // stored.
  int result;
};

TEST_F(MessageTextTest, EveryLineFeedGetsOneCarriageReturn) {
  // The carriage return may come from an earlier call: after "a\r", adding "\n" stores just the
  // line feed. In "\r\r\n" the byte before the line feed is already a carriage return, so nothing
  // is put in.
  const LineEndCase cases[] = {
      {"", "a\nb", "a\r\nb", 3},         {"", "a\r\nb", "a\r\nb", 4}, {"", "\n", "\r\n", 1},
      {"a\r", "\n", "a\r\n", 1},         {"x", "\n", "x\r\n", 1},     {"", "\n\n", "\r\n\r\n", 2},
      {"", "a\rb", "a\rb", 3},           {"", "\r\r\n", "\r\r\n", 3},
  };
  for (const LineEndCase& c : cases) {
    ASSERT_EQ(1, MimeClearMessageText(h));
    if (*c.before != 0) Append(c.before);
    EXPECT_EQ(c.result, Append(c.added)) << c.added;
    EXPECT_EQ(c.stored, Text(h)) << c.added;
    // The content length counts stored bytes, added carriage returns included, unlike the result
    // of the storing call.
    EXPECT_EQ(int(std::string(c.stored).size()), MimeGetContentLength(h)) << c.added;
  }
}

TEST_F(MessageTextTest, NullOrEmptyTextStoresNothingAndSetsNoError) {
  MimeSetLastError(kSentinelError);
  EXPECT_EQ(0, MimeSetMessageTextA(h, -1, nullptr));
  EXPECT_EQ(0, MimeSetMessageTextA(h, 0, ""));
  EXPECT_EQ(0, MimeAppendMessageTextA(h, ""));
  EXPECT_EQ(0, MimeSetMessageTextW(h, -1, nullptr));
  EXPECT_EQ(0, MimeAppendMessageTextW(h, Wide(u"").c_str()));
  EXPECT_EQ(kSentinelError, MimeGetLastError());
  EXPECT_EQ(nullptr, Current()->textBlock) << "no block is made for nothing";
}

struct InsertCase {
  const char* before;
  int position;
  const char* added;
  const char* stored;
};

TEST_F(MessageTextTest, PositionInsideTheTextInsertsAndOutsideAppends) {
  // When inserting, the byte in front of the position decides about the carriage return: in "a\rb"
  // at 2 that byte is "\r", so the line feed goes in alone. Position 5 in "Hello" is the end and
  // gives the same result as 99, -7 or INT_MAX.
  const InsertCase cases[] = {
      {"Hello", 0, "X", "XHello"},         {"Hello", 3, "-", "Hel-lo"},
      {"Hello", 3, "\n", "Hel\r\nlo"},     {"Hello", 0, "\n", "\r\nHello"},
      {"a\rb", 2, "\n", "a\r\nb"},          {"Hello", 4, "1\n2", "Hell1\r\n2o"},
      {"Hello", 5, "!", "Hello!"},         {"Hello", 99, "!", "Hello!"},
      {"Hello", -7, "!", "Hello!"},        {"Hello", INT_MAX, "!", "Hello!"},
  };
  for (const InsertCase& c : cases) {
    ASSERT_EQ(1, MimeClearMessageText(h));
    Append(c.before);
    EXPECT_EQ(int(std::string(c.added).size()), MimeSetMessageTextA(h, c.position, c.added)) << c.stored;
    EXPECT_EQ(c.stored, Text(h)) << c.position;
    EXPECT_EQ(int(std::string(c.stored).size()), MimeGetContentLength(h)) << c.stored;
  }
}

struct QuotedPrintableCase {
  std::vector<std::string> pieces;  // each stored by its own call
  std::string stored;
  // What the last piece's call returns: the bytes left after decoding but before carriage returns
  // are added, or the given bytes if the piece is kept as it was.
  int lastResult;
};

TEST_F(MessageTextTest, QuotedPrintableTextPartsAreDecodedCallByCall) {
  MakeQuotedPrintableText();
  // "a=3Db\n" decodes to the four bytes "a=b\n", so the result is 4 while five bytes are stored.
  // In the two-piece case "x=" leaves just "x", and "3Db" then holds no escape of its own. "=\n"
  // would decode to nothing, so its two bytes are stored as text and the line feed still gets its
  // carriage return.
  const QuotedPrintableCase cases[] = {
      {{"a=3Db\n"}, "a=b\r\n", 4},
      {{"abc=\n"}, "abc", 3},                  // the soft line break vanishes
      {{"=00"}, "=00", 3},                     // only zero bytes: kept as given
      {{"a=ZZ"}, "a=ZZ", 4},                   // not hex: kept as given
      {{"a=00b=3d"}, "ab=", 3},                // decoded zero bytes are dropped
      {{"caf=E9\r\n"}, "caf\xE9\r\n", 6},
      {{"x=", "3Db"}, "x3Db", 3},              // no escape is joined across calls
      {{"Price=4"}, "Price=4", 7},             // an escape cut off is kept as given
      {{"line\n", "=\n"}, "line\r\n=\r\n", 2}, // decodes to nothing: kept as given
  };
  for (const QuotedPrintableCase& c : cases) {
    ASSERT_EQ(1, MimeClearMessageText(h));
    int result = -1;
    for (const std::string& piece : c.pieces) result = Append(piece);
    EXPECT_EQ(c.lastResult, result) << c.pieces[0];
    EXPECT_EQ(c.stored, Text(h)) << c.pieces[0];
  }
}

TEST_F(MessageTextTest, OnlyTextPartsInQuotedPrintableAreDecoded) {
  const char* descriptions[][2] = {
      {"application/octet-stream", "quoted-printable"},
      {"text/plain", "7bit"},
      {"text/plain", "base64"},
  };
  // The same part is described anew each time, so a decision remembered from the previous row
  // would show up here.
  for (const auto& d : descriptions) {
    Describe(d[0], d[1]);
    ASSERT_EQ(1, MimeClearMessageText(h));
    EXPECT_EQ(5, Append("a=3Db")) << d[0] << " " << d[1];
    EXPECT_EQ("a=3Db", Text(h)) << d[0] << " " << d[1];
  }
}

// ---------------------------------------------------------------------------
// Reading and comparing

TEST_F(MessageTextTest, ReadingCopiesAtMostSizeBytesAndTerminates) {
  Append("Hello");
  // The size does not include the closing zero: size 3 writes "Hel" and a zero, four bytes in all.
  // A caller's buffer therefore needs size + 1 bytes.
  struct {
    int offset, size, result;
    const char* copied;
  } const cases[] = {{0, 3, 3, "Hel"}, {3, 3, 2, "lo"}, {0, 100, 5, "Hello"}, {4, 1, 1, "o"}};
  for (const auto& c : cases) {
    char buffer[16];
    std::memset(buffer, 'Z', sizeof(buffer));
    EXPECT_EQ(c.result, MimeGetMessageTextA(h, c.offset, buffer, c.size)) << c.offset;
    EXPECT_EQ(std::string(c.copied), std::string(buffer)) << c.offset;
    // The zero stands at index `result`, so the byte after it is the first that must still hold
    // the fill value.
    EXPECT_EQ('Z', buffer[c.result + 1]) << "nothing written past the zero";
  }
}

TEST_F(MessageTextTest, ReadingNothingReturnsZeroAndLeavesTheBufferAlone) {
  // Filled with a known pattern because a refused read must not even write a closing zero.
  char buffer[8] = "ZZZZZZZ";
  MimeSetLastError(kSentinelError);
  EXPECT_EQ(0, MimeGetMessageTextA(h, 0, buffer, 4)) << "no text yet";
  Append("Hello");
  EXPECT_EQ(0, MimeGetMessageTextA(h, 5, buffer, 4)) << "offset at the end";
  EXPECT_EQ(0, MimeGetMessageTextA(h, INT_MAX, buffer, 4));
  EXPECT_EQ(0, MimeGetMessageTextA(h, -1, buffer, 4));
  EXPECT_EQ(0, MimeGetMessageTextA(h, 0, buffer, 0));
  EXPECT_EQ(0, MimeGetMessageTextA(h, 0, nullptr, 4));
  EXPECT_STREQ("ZZZZZZZ", buffer);
  EXPECT_EQ(kSentinelError, MimeGetLastError());
}

TEST_F(MessageTextTest, ReadingInPiecesGivesBackEveryByte) {
  std::string bytes;
  // Runs through the values 0 to 250, with 10 replaced by 'x': a line feed would gain a carriage
  // return and the text would no longer equal `bytes`.
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>(i % 251 == 10 ? 'x' : i % 251));
  ASSERT_EQ(3000, ornamail::AppendMessageTextBytes(Message(), bytes.data(), 3000));
  std::string read;
  char buffer[65];
  // The offset moves on by the count returned, and the read at the end of the text returns 0 and
  // ends the loop. 3000 bytes take 46 full pieces of 64 and a last one of 56.
  for (int n, offset = 0; (n = MimeGetMessageTextA(h, offset, buffer, 64)) > 0; offset += n) {
    read.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(bytes, read) << "zero bytes included";
}

struct CompareCase {
  // The position is passed by pointer and is both input and output: the comparison starts there
  // and leaves its stopping place in it.
  int start;
  const char* text;
  int length;
  int caseSensitive;
  int result;
  int positionAfter;
};

TEST_F(MessageTextTest, ComparingMovesThePositionToWhereTheComparisonStopped) {
  Append("Hello");
  // "Help" against "Hello" matches three bytes and stops at 3, where 'l' meets 'p'. "lo!" from 3
  // uses up the text and stops at 5, its length. A start at or beyond the end gives -1 instead of
  // a stopping place.
  const CompareCase cases[] = {
      {0, "hEL", 3, 0, 1, 3},   // matched: past the matched bytes
      {0, "hEL", 3, 1, 0, 0},   // differs: the first differing byte
      {0, "Help", 4, 1, 0, 3},
      {0, "Hello", 5, 1, 1, 5},
      {3, "LO", 2, 0, 1, 5},
      {3, "lo!", 3, 1, 0, 5},   // the text ends first
      {0, "Hex", 2, 1, 1, 2},   // only `length` bytes count
      {5, "x", 1, 1, 0, -1},    // start at the end
      {9, "x", 1, 1, 0, -1},
  };
  for (const CompareCase& c : cases) {
    int position = c.start;
    EXPECT_EQ(c.result, MimeCompareMessageTextA(h, &position, c.text, c.length, c.caseSensitive)) << c.text;
    EXPECT_EQ(c.positionAfter, position) << c.text;
  }
}

TEST_F(MessageTextTest, IgnoringCaseMapsOnlyAsciiLetters) {
  // '[' and '{' differ by 0x20, just as upper and lower case ASCII letters do, and so do the bytes
  // C9 and E9. Folding case by flipping that bit without a range check would wrongly call both
  // pairs equal.
  Append("[\xE9]");
  int position = 0;
  EXPECT_EQ(0, MimeCompareMessageTextA(h, &position, "{", 1, 0));
  position = 1;
  EXPECT_EQ(0, MimeCompareMessageTextA(h, &position, "\xC9", 1, 0));
  EXPECT_EQ(1, position);
}

TEST_F(MessageTextTest, BadComparisonArgumentsLeaveThePositionAlone) {
  Append("ab");
  MimeSetLastError(kSentinelError);
  int position = 0;
  EXPECT_EQ(0, MimeCompareMessageTextA(h, &position, nullptr, 1, 1));
  EXPECT_EQ(0, MimeCompareMessageTextA(h, nullptr, "a", 1, 1));
  EXPECT_EQ(0, MimeCompareMessageTextA(h, &position, "a", 0, 1));
  // The caller's length is checked against the zero-terminated text, so the comparison never reads
  // past the end of "ab".
  EXPECT_EQ(0, MimeCompareMessageTextA(h, &position, "ab", 3, 1)) << "length beyond the text's bytes";
  EXPECT_EQ(0, position);
  // A negative start is a bad argument and stays as it is, whereas a start at or past the end is
  // set to -1.
  position = -2;
  EXPECT_EQ(0, MimeCompareMessageTextA(h, &position, "a", 1, 1));
  EXPECT_EQ(-2, position);
  EXPECT_EQ(kSentinelError, MimeGetLastError());

  ASSERT_EQ(1, MimeClearMessageText(h));
  // With no text, position 0 is already the end, hence the -1 below.
  position = 0;
  EXPECT_EQ(0, MimeCompareMessageTextA(h, &position, "a", 1, 1)) << "no text";
  EXPECT_EQ(-1, position);
}

// ---------------------------------------------------------------------------
// Clearing, and failures common to all functions

TEST_F(MessageTextTest, ClearingFreesTheTextAndKeepsTheHeaders) {
  MimeSetMessageHeaderA(h, "Subject", "kept");
  EXPECT_EQ(1, MimeClearMessageText(h)) << "a part without text";
  Append("Hello\n");
  ASSERT_EQ(1, MimeClearMessageText(h));
  EXPECT_EQ(0, MimeGetContentLength(h));
  EXPECT_EQ(nullptr, Current()->textBlock);
  // Capacity goes back to 0 with the block, and the next append then makes a first block instead
  // of growing one.
  EXPECT_EQ(0, Current()->textCapacity);
  EXPECT_EQ("kept", ornamail_test::Header(h, "Subject"));
  Append("x");
  // Compared with the record's step and not with a fixed number, since the step belongs to the
  // message and may have doubled before.
  EXPECT_EQ(Message()->textGrowthStep, Current()->textCapacity) << "a new block of one step";
}

TEST_F(MessageTextTest, InvalidHandleAndMissingPartFailWithTheirCodes) {
  Append("Hello");
  MessageHandle handles[] = {h + 1, 0, -1};
  char buffer[8];
  MIMEWCHAR wide[8];
  for (MessageHandle bad : handles) {
    // Reset for each handle, so the error checked at the end of the round was set in that round.
    MimeSetLastError(0);
    int position = 0;
    EXPECT_EQ(0, MimeSetMessageTextA(bad, -1, "x"));
    EXPECT_EQ(0, MimeSetMessageTextW(bad, -1, Wide(u"x").c_str()));
    EXPECT_EQ(0, MimeAppendMessageTextA(bad, "x"));
    EXPECT_EQ(0, MimeGetMessageTextA(bad, 0, buffer, 4));
    EXPECT_EQ(0, MimeGetMessageTextW(bad, 0, wide, 4));
    EXPECT_EQ(0, MimeCompareMessageTextA(bad, &position, "H", 1, 1));
    EXPECT_EQ(0, position) << "an invalid handle leaves the position alone";
    EXPECT_EQ(0, MimeClearMessageText(bad));
    // Failure is -1 here because 0 is the valid length of a part without text.
    EXPECT_EQ(-1, MimeGetContentLength(bad));
    EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HANDLE), MimeGetLastError());
  }

  // Leaves the message without a current part, so the calls below have a valid handle and must
  // fail because of the part.
  ASSERT_EQ(1, MimeDeleteMessagePart(h, -1));
  ASSERT_EQ(-1, MimeGetMessagePart(h));
  // The calls run while the array is being filled, in the order written. The loop further down
  // merely compares their results.
  struct {
    const char* name;
    int result;
    int expected;
  } const calls[] = {
      {"set", MimeSetMessageTextA(h, -1, "x"), 0},
      {"get", MimeGetMessageTextA(h, 0, buffer, 4), 0},
      {"clear", MimeClearMessageText(h), 0},
      {"length", MimeGetContentLength(h), -1},
  };
  for (const auto& call : calls) EXPECT_EQ(call.expected, call.result) << call.name;
  int position = 0;
  EXPECT_EQ(0, MimeCompareMessageTextA(h, &position, "x", 1, 1));
  // With a valid handle but no part the position becomes -1, while the invalid handles above left
  // it at 0.
  EXPECT_EQ(-1, position);
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_PART), MimeGetLastError());
}

// ---------------------------------------------------------------------------
// Growth

TEST_F(MessageTextTest, FirstBlockHolds7169BytesBeforeItGrows) {
  // Before each input byte the block grows if fewer than 1024 bytes are free. With 7169 bytes
  // stored, 8192 - 7169 = 1023 are free, so one more byte brings the growth. With 7168 stored,
  // exactly 1024 are free, so a line feed still goes in as two bytes, and the 'y' after it finds
  // 1022 and grows the block.
  struct {
    std::vector<std::string> pieces;
    int length, capacity;
  } const cases[] = {
      {{std::string(7169, 'x')}, 7169, 8192},
      {{std::string(7170, 'x')}, 7170, 16384},
      {{std::string(7169, 'x'), "y"}, 7170, 16384},
      {{std::string(7168, 'x'), "\n"}, 7170, 8192},  // one input byte, two stored
      {{std::string(7168, 'x'), "\ny"}, 7171, 16384},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(1, MimeClearMessageText(h));
    for (const std::string& piece : c.pieces) Append(piece);
    EXPECT_EQ(c.length, MimeGetContentLength(h)) << c.length;
    EXPECT_EQ(c.capacity, Current()->textCapacity) << c.length;
  }
}

TEST_F(MessageTextTest, StepDoublesAfterSixteenGrowthsOfAllParts) {
  MessageRecord* m = Message();
  // 16 growths in part 0: the 16th comes with byte 16 * 8192 - 1022.
  ASSERT_EQ(130049, Append(std::string(130049, 'a')));
  // Fifteen growths make a block of 16 * 8192 = 131072 bytes. With 130049 stored, 1023 are free,
  // so the next byte must grow it again.
  EXPECT_EQ(15, m->textGrowthCount);
  Append("a");
  EXPECT_EQ(16, m->textGrowthCount);
  EXPECT_EQ(17 * 8192, m->parts[0]->textCapacity);
  // The sixteenth growth still uses the old step, since the count is tested before it is raised.
  EXPECT_EQ(8192, m->textGrowthStep);

  ASSERT_EQ(1, MimeCreateMessagePart(h));
  // Making a part's first block is not a growth, so the message's count stays at 16 until the byte
  // after these.
  Append(std::string(7169, 'b'));
  EXPECT_EQ(8192, Current()->textCapacity) << "a new block starts at the step reached";
  Append("b");
  EXPECT_EQ(16384, m->textGrowthStep) << "the 17th growth doubles the step";
  // The growth that doubles the step is not counted itself, so the new step serves for it and
  // sixteen more.
  EXPECT_EQ(0, m->textGrowthCount);
  EXPECT_EQ(8192 + 16384, Current()->textCapacity) << "and uses it";

  ASSERT_EQ(2, MimeCreateMessagePart(h));
  Append("c");
  EXPECT_EQ(16384, Current()->textCapacity);
}

// The storing rule byte by byte, as a model for the run-wise store.
struct ByteByByteModel {
  std::string text;
  // These are the values of a fresh message, so the message under test must be reset before it is
  // compared with a new model.
  int capacity = 0, step = 8192, count = 0;

  void Store(const std::string& piece) {
    if (capacity == 0) capacity = step;
    for (char b : piece) {
      // Tested once per input byte, before the carriage return is added. A line feed that becomes
      // two bytes is covered by the same test, because at least 1024 bytes are free after it.
      if (capacity - int(text.size()) < 1024) {
        // The count goes up whether or not the step doubles, because `count++` is evaluated first.
        // At a step of 65536 the second test fails, so the count just keeps rising past 16.
        if (count++ >= 16 && step < 65536) {
          count = 0;
          step *= 2;
        }
        // Uses the step after any doubling, so the growth that doubles it is already the larger
        // one.
        capacity += step;
      }
      if (b == '\n' && (text.empty() || text.back() != '\r')) text.push_back('\r');
      text.push_back(b);
    }
  }
};

TEST_F(MessageTextTest, GrowthHappensWhereStoringByteByByteWouldGrow) {
  // With the vector paths and with the plain ones.
  for (bool vectors : {true, false}) {
    SCOPED_TRACE(vectors ? "vector paths" : "plain paths");
    // Brings the step, count and text back to the model's starting values for the second pass.
    ASSERT_EQ(1, MimeResetMessage(h));
    ornamail::platform::AllowVectorPaths(vectors);
    ByteByByteModel model;
    unsigned seed = 12345;
    // A small generator with a fixed seed gives both passes the same pieces on every run. Unsigned
    // overflow wraps by definition, and dividing by 65536 takes the upper bits, which vary better
    // than the lower ones.
    auto next = [&seed](unsigned range) { return (seed = seed * 1103515245u + 12345u) / 65536u % range; };
    for (int round = 0; round < 400; ++round) {
      std::string piece(next(3000) + 1, 'x');
      for (char& b : piece) {
        unsigned roll = next(40);
        // About one byte in forty is a line feed and one in forty a carriage return, so pairs also
        // occur by chance, including across two pieces.
        b = roll == 0 ? '\n' : roll == 1 ? '\r' : static_cast<char>('a' + roll % 26);
      }
      model.Store(piece);
      Append(piece);
      // Checked after each piece, so a mismatch is reported at the round where the two first part
      // ways.
      ASSERT_EQ(model.capacity, Current()->textCapacity) << round;
      ASSERT_EQ(model.step, Message()->textGrowthStep) << round;
      ASSERT_EQ(model.count, Message()->textGrowthCount) << round;
    }
    // Switched back on so that the plain paths do not carry over into the tests that follow.
    ornamail::platform::AllowVectorPaths(true);
    EXPECT_EQ(model.text, Text(h));
  }
}

TEST_F(MessageTextTest, StepStopsDoublingAt64KiB) {
  MessageRecord* m = Message();
  // Leaves 1023 bytes free, so the next byte is sure to grow the block.
  Append(std::string(7169, 'x'));
  // Step and count are set by hand, since reaching them by real growths would take megabytes of
  // text. With a smaller step, a count of 16 would double it at the next growth.
  m->textGrowthStep = 65536;
  m->textGrowthCount = 16;
  Append("y");
  EXPECT_EQ(65536, m->textGrowthStep);
  EXPECT_EQ(17, m->textGrowthCount);
  EXPECT_EQ(8192 + 65536, Current()->textCapacity);
}

TEST_F(MessageTextTest, FailedGrowthKeepsTheBytesStoredSoFar) {
  // Allocation 1 is the first block, 2 the first growth.
  ornamail::platform::SetAllocationFailureCountdown(2);
  // The result is 0 although 7169 bytes went in before the growth failed, so 0 does not mean that
  // the text is unchanged.
  EXPECT_EQ(0, Append(std::string(8000, 'x')));
  EXPECT_EQ(unsigned(MIME_ERROR_OUT_OF_MEMORY), MimeGetLastError());
  EXPECT_EQ(std::string(7169, 'x'), Text(h));
  EXPECT_EQ(8192, Current()->textCapacity);
  ornamail::platform::SetAllocationFailureCountdown(0);
  // This byte needs the very growth that failed before, which shows that the block and its
  // bookkeeping are still usable.
  EXPECT_EQ(1, Append("y"));
  EXPECT_EQ(7170, MimeGetContentLength(h));
}

TEST_F(MessageTextTest, FailedGrowthDuringAnInsertKeepsTheOldTextAfterTheNewBytes) {
  Append("TAIL");
  // The block already exists, so the first allocation counted is its growth.
  ornamail::platform::SetAllocationFailureCountdown(1);
  EXPECT_EQ(0, MimeSetMessageTextA(h, 0, std::string(8000, 'x').c_str()));
  // Old and new bytes share the space before the first growth: 7165 inserted bytes and the four of
  // "TAIL" make 7169.
  EXPECT_EQ(std::string(7165, 'x') + "TAIL", Text(h));
}

TEST_F(MessageTextTest, OtherAllocationFailuresStoreNothing) {
  ornamail::platform::SetAllocationFailureCountdown(1);
  EXPECT_EQ(0, Append("first block"));
  EXPECT_EQ(unsigned(MIME_ERROR_OUT_OF_MEMORY), MimeGetLastError());
  EXPECT_EQ(nullptr, Current()->textBlock);

  ornamail::platform::SetAllocationFailureCountdown(0);
  // Gives the part a block first, so that the failure armed below hits the decoding and not the
  // making of the block.
  Append("x");
  MakeQuotedPrintableText();
  // Armed after the headers are set, so no allocation made for them can use up the countdown.
  ornamail::platform::SetAllocationFailureCountdown(1);
  MimeSetLastError(0);
  EXPECT_EQ(0, Append("a=3Db")) << "the decoding buffer";
  EXPECT_EQ(unsigned(MIME_ERROR_OUT_OF_MEMORY), MimeGetLastError());
  EXPECT_EQ("x", Text(h));
}

TEST_F(MessageTextTest, CapacityNeverPassesInt32Max) {
  Append(std::string(7169, 'x'));
  // Growing by this step would need 8192 + INT_MAX - 4096 bytes, 4096 more than a 32-bit int can
  // hold. The growth must be refused as out of memory before the sum wraps to a negative capacity.
  Message()->textGrowthStep = INT_MAX - 4096;
  EXPECT_EQ(0, Append("y"));
  EXPECT_EQ(unsigned(MIME_ERROR_OUT_OF_MEMORY), MimeGetLastError());
  EXPECT_EQ(7169, MimeGetContentLength(h));
  EXPECT_EQ(8192, Current()->textCapacity);
}

TEST_F(MessageTextTest, FiftyMegabytesInOneKilobytePiecesStoreQuickly) {
  std::string piece(1023, 'm');
  piece.push_back('\n');
  // 51200 pieces, each stored as 1025 bytes because of the added carriage return, make 52,480,000
  // bytes, which fits in an int.
  constexpr int kPieces = 50 * 1024;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPieces; ++i) ASSERT_EQ(1024, Append(piece)) << i;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(kPieces * 1025, MimeGetContentLength(h));
  EXPECT_LT(seconds, 5.0) << "a slow machine or valgrind may take a second; quadratic copying takes minutes";
  // The last two stored bytes, which must be the line end of the final piece.
  int position = kPieces * 1025 - 2;
  EXPECT_EQ(1, MimeCompareMessageTextA(h, &position, "\r\n", 2, 1));
}

// ---------------------------------------------------------------------------
// Wide forms

// A new part's us-ascii stands for the ANSI code page, whose bytes such
// text often holds anyway, so W text goes in and out as ANSI there.
TEST_F(MessageTextTest, WideTextIsStoredAsAnsi) {
  // The result counts the five characters given and leaves out the added carriage return, as in
  // the A form.
  EXPECT_EQ(5, MimeSetMessageTextW(h, -1, Wide(u"caf\u00E9\n").c_str()));
  EXPECT_EQ(2, MimeAppendMessageTextW(h, Wide(u"\u20AC!").c_str()));
  EXPECT_EQ(std::string("caf\xE9\r\n") + ornamail_test::EuroSignInAnsi() + "!", Text(h))
      << "the euro sign in the ANSI code page, or ? where it has none";
  int position = 0;
  // "CAF" matches by ASCII case folding, while the accented letter has to be the same byte on both
  // sides.
  EXPECT_EQ(1, MimeCompareMessageTextW(h, &position, Wide(u"CAF\u00E9").c_str(), 4, 0));
  EXPECT_EQ(4, position);
  WideString large(300, u'w');  // longer than a stack conversion
  EXPECT_EQ(300, MimeSetMessageTextW(h, 0, large.c_str()));
  // The 300 inserted bytes stand before the eight already there: four for the word, two for the
  // line end, one for the euro sign and one for "!".
  EXPECT_EQ(308, MimeGetContentLength(h));
  ASSERT_EQ(1, MimeClearMessageText(h));
  EXPECT_EQ(1, MimeAppendMessageTextW(h, Wide(u"\u0416").c_str()));
  EXPECT_EQ("?", Text(h)) << "a character without an ANSI form becomes ?";
}

// W text goes into a part in the charset its Content-Type names, and comes
// back from it; a charset the table does not know keeps the ANSI code
// page. Comparing converts the same way.
TEST_F(MessageTextTest, WideTextTakesThePartsCharset) {
  const struct {
    const char* contentType;
    std::u16string text;
    std::string stored;
  } cases[] = {
      {"text/plain; charset=utf-8", u"\u041f\u0440\u0438\u0432\u0435\u0442 \U0001F600",
       "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xf0\x9f\x98\x80"},
      {"text/plain; charset=KOI8-R", u"\u041f\u0440\u0438\u0432\u0435\u0442", "\xf0\xd2\xc9\xd7\xc5\xd4"},
      {"text/plain; charset=\"iso-8859-7\"", u"\u0391\u03b8\u03ae\u03bd\u03b1", "\xc1\xe8\xde\xed\xe1"},
      {"text/plain; charset=shift_jis", u"\u3053\u3093", "\x82\xb1\x82\xf1"},
      {"text/plain; charset=x-unknown", u"caf\u00e9", "caf\xe9"},
      {"text/plain", u"caf\u00e9", "caf\xe9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contentType);
    // The charset has to be named before the text is stored, because the conversion happens in the
    // storing call.
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", c.contentType));
    ASSERT_EQ(1, MimeClearMessageText(h));
    ASSERT_GT(MimeSetMessageTextW(h, -1, Wide(c.text.c_str()).c_str()), 0);
    EXPECT_EQ(c.stored, Text(h));
    MIMEWCHAR buffer[64];
    // Size and result count bytes of the stored text, not wide characters: the utf-8 row returns
    // 17 for text that is 9 UTF-16 units long.
    EXPECT_EQ(static_cast<int>(c.stored.size()), MimeGetMessageTextW(h, 0, buffer, 63));
    EXPECT_EQ(Wide(c.text.c_str()), WideString(buffer));
    int position = 0;
    // The W comparison also takes its length in stored bytes, so the size of the converted text is
    // passed.
    EXPECT_EQ(1, MimeCompareMessageTextW(h, &position, Wide(c.text.c_str()).c_str(), static_cast<int>(c.stored.size()), 1));
    EXPECT_EQ(static_cast<int>(c.stored.size()), position);
  }
}

// A text read in pieces comes back in whole characters: a piece that would
// end inside one stops before it, and the count returned tells where the
// next piece starts. A piece of a text whose charset shifts starts in the
// character set in force where it starts.
TEST_F(MessageTextTest, WideReadsInPiecesEndOnWholeCharacters) {
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", "text/plain; charset=utf-8"));
  // One, two, four and one bytes for the four characters. The literal is split before "b" because
  // the compiler would otherwise read it as another hex digit of the escape.
  ASSERT_EQ(8, Append("a\xc3\xa9\xf0\x9f\x98\x80" "b"));
  std::u16string read;
  MIMEWCHAR buffer[8];
  // The reads return 3, 4, 1 and then 0: four bytes from offset 0 would cut into the four-byte
  // character, so the first read stops in front of it at offset 3.
  for (int offset = 0, count; (count = MimeGetMessageTextW(h, offset, buffer, 4)) > 0; offset += count) {
    read += std::u16string(buffer, buffer + std::char_traits<MIMEWCHAR>::length(buffer));
    EXPECT_LE(count, 4);
  }
  EXPECT_EQ(u"a\u00e9\U0001F600b", read);
  // A piece too short for the character it starts with still moves on.
  EXPECT_EQ(2, MimeGetMessageTextW(h, 3, buffer, 2));
  // Two bytes of a four-byte character become one replacement character and are still counted, so
  // a reading loop cannot get stuck.
  EXPECT_EQ(Wide(u"\uFFFD"), WideString(buffer));

  // Ends the test early, still as passed, where the system has no converter for this charset.
  if (!ornamail_test::SystemConvertsCharset("iso-2022-jp")) return;
  ASSERT_EQ(1, MimeCreateMessagePart(h) >= 0 ? 1 : 0);
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", "text/plain; charset=iso-2022-jp"));
  ASSERT_GT(Append("\x1b$B$3$s$K$A$O\x1b(B!"), 0);
  // Three escape bytes and two characters of two bytes each put offset 7 at the third character.
  // The piece holds no escape itself, so the reader has to find the character set from the bytes
  // before it.
  EXPECT_EQ(4, MimeGetMessageTextW(h, 7, buffer, 4));
  EXPECT_EQ(Wide(u"\u306b\u3061"), WideString(buffer));
  EXPECT_EQ(4, MimeGetMessageTextW(h, 13, buffer, 4));
  EXPECT_EQ(Wide(u"!"), WideString(buffer)) << "the escape back to ASCII stands in the piece itself";
}

TEST_F(MessageTextTest, WideReadConvertsTheBytesCopiedAndTheZero) {
  ASSERT_EQ(5, ornamail::AppendMessageTextBytes(Message(), "H\0\xE9lo", 5));
  MIMEWCHAR buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'Z');
  EXPECT_EQ(3, MimeGetMessageTextW(h, 0, buffer, 3));
  // Compared over a given length because the text holds a zero itself. The read ends with its own
  // zero at index 3, and the units after it keep their fill.
  EXPECT_EQ(Wide(u"H\0\u00E9\0ZZZZ", 8), WideString(buffer, 8));
  EXPECT_EQ(2, MimeGetMessageTextW(h, 3, buffer, 3));
  EXPECT_EQ(Wide(u"lo\0", 3), WideString(buffer, 3));
}

TEST_F(MessageTextTest, WideReadChecksItsArgumentsBeforeTheHandle) {
  MIMEWCHAR buffer[4] = {u'Z', u'Z', u'Z', 0};
  MimeSetLastError(kSentinelError);
  // The bad argument is noticed before the bad handle, so the last error keeps the sentinel
  // instead of reporting an invalid handle.
  EXPECT_EQ(0, MimeGetMessageTextW(h + 1, 0, nullptr, 3));
  EXPECT_EQ(0, MimeGetMessageTextW(h + 1, -1, buffer, 3));
  EXPECT_EQ(0, MimeGetMessageTextW(h + 1, 0, buffer, 0));
  EXPECT_EQ(kSentinelError, MimeGetLastError());
  EXPECT_EQ(0, MimeGetMessageTextW(h, 0, buffer, 3)) << "no text";
  EXPECT_EQ(Wide(u"ZZZ"), WideString(buffer));
}

TEST_F(MessageTextTest, WideArgumentThatCannotBeConvertedFailsWithOutOfMemory) {
  // Too long for a conversion on the stack, so the conversion has to allocate, and that allocation
  // is the one made to fail.
  WideString large(300, u'w');
  ornamail::platform::SetAllocationFailureCountdown(1);
  EXPECT_EQ(0, MimeSetMessageTextW(h, -1, large.c_str()));
  EXPECT_EQ(unsigned(MIME_ERROR_OUT_OF_MEMORY), MimeGetLastError());
  ornamail::platform::SetAllocationFailureCountdown(0);
  EXPECT_EQ(0, MimeGetContentLength(h));
}

// ---------------------------------------------------------------------------
// Hand-overs used by the parser and by attaching

TEST_F(MessageTextTest, RawBytesFollowTheSameRulesWithoutStoppingAtZero) {
  // The length alone ends the text: the zero byte is stored, and the line feed after it still gets
  // a carriage return.
  EXPECT_EQ(4, ornamail::AppendMessageTextBytes(Message(), "a\0\nb", 4));
  EXPECT_EQ(std::string("a\0\r\nb", 5), Text(h));
  MimeSetLastError(kSentinelError);
  EXPECT_EQ(0, ornamail::AppendMessageTextBytes(Message(), "zz", 0));
  EXPECT_EQ(0, ornamail::AppendMessageTextBytes(Message(), "zz", -5));
  EXPECT_EQ(0, ornamail::AppendMessageTextBytes(Message(), nullptr, 3));
  EXPECT_EQ(kSentinelError, MimeGetLastError());

  ASSERT_EQ(1, MimeClearMessageText(h));
  MakeQuotedPrintableText();
  // Six bytes reach just past the line feed, so "IGNORED" must be neither decoded nor stored. They
  // decode to four bytes, hence the result.
  EXPECT_EQ(4, ornamail::AppendMessageTextBytes(Message(), "a=3Db\nIGNORED", 6));
  EXPECT_EQ("a=b\r\n", Text(h));
}

TEST_F(MessageTextTest, AGivenBlockBecomesTheTextAndGrowsWhenAppendedTo) {
  ornamail::platform::MemoryBlock* block = ornamail::platform::BlockAllocate(10);
  std::memcpy(ornamail::platform::BlockLock(block), "0123456789", 10);
  ornamail::platform::BlockUnlock(block);
  Append("old text, freed");
  // The part takes the block over as its text in place of the old one, so the test does not use
  // the pointer again.
  ASSERT_TRUE(ornamail::GivePartTextBlock(Current(), block, 10));
  EXPECT_EQ("0123456789", Text(h));
  EXPECT_EQ(10, Current()->textCapacity);
  // The given block is full, with 0 bytes free, so one byte is enough to make it grow by a whole
  // step.
  EXPECT_EQ(1, Append("\n"));
  EXPECT_EQ("0123456789\r\n", Text(h));
  EXPECT_EQ(10 + 8192, Current()->textCapacity);

  // The length has to lie within the block: 11 is more than its 10 bytes, and -1 is no length.
  for (int32_t bad : {11, -1}) {
    EXPECT_FALSE(ornamail::GivePartTextBlock(Current(), ornamail::platform::BlockAllocate(10), bad));
  }
  EXPECT_FALSE(ornamail::GivePartTextBlock(Current(), nullptr, 0));
  EXPECT_EQ("0123456789\r\n", Text(h)) << "a refused block changes nothing";
}

TEST_F(MessageTextTest, MovingTextLeavesTheSourceWithout) {
  Append("body");
  ASSERT_EQ(1, MimeCreateMessagePart(h));
  Append("replaced");
  MessageRecord* m = Message();
  // The source comes first and the target second. The text already in the target is replaced, not
  // added to.
  ornamail::MovePartText(m->parts[0], m->parts[1]);
  EXPECT_EQ("body", Text(h));
  // Source and target are the same part here, so a move that first cleared its target would lose
  // the text.
  ornamail::MovePartText(m->parts[1], m->parts[1]);
  EXPECT_EQ("body", Text(h));
  ASSERT_EQ(1, MimeSetMessagePart(h, 0));
  EXPECT_EQ(0, MimeGetContentLength(h));
  EXPECT_EQ(nullptr, m->parts[0]->textBlock);
}

}  // namespace
