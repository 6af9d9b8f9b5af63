// Fault sweep of the body text: storing, inserting and appending text
// (growing the block), the W forms, and a quoted-printable text part that
// is decoded on the way in, with every allocation failing in turn.
#include <gtest/gtest.h>

#include <string>

#include "ornamail.h"
#include "support/fault_sweep.h"
#include "support/test_support.h"

namespace ornamail_test {
namespace {

constexpr unsigned kNoMemory = MIME_ERROR_OUT_OF_MEMORY;

class TextSweep : public LibraryTest, public ::testing::WithParamInterface<FaultPlan> {};

// A message with a plain part 0 and a quoted-printable text part 1.
MessageHandle MessageWithQuotedPrintablePart() {
  const MessageHandle h = MimeCreateMessage();
  EXPECT_EQ(1, MimeCreateMessagePart(h));
  EXPECT_EQ(1, MimeSetMessageHeaderA(h, "Content-Transfer-Encoding", "quoted-printable"));
  return h;
}

// Stores `text` on the current part; it must store all its bytes.
bool Store(FaultRun& run, MessageHandle h, int position, const std::string& text, int stored) {
  return run.Check(MimeSetMessageTextA(h, position, text.c_str()) == stored, "MimeSetMessageTextA", {kNoMemory});
}

void StoreTexts(FaultRun& run, MessageHandle h) {
  MimeSetMessagePart(h, 0);
  if (!Store(run, h, -1, "the preamble\n", 13) || !Store(run, h, 0, "inserted\n", 9)) return;
  // Far more than the first growth step, so the block grows several times.
  const std::string lines = [] {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
  }();
  if (!Store(run, h, -1, lines, static_cast<int>(lines.size()))) return;
  const WideString wide = Wide("wide text \xE9\n");
  if (!run.Check(MimeSetMessageTextW(h, -1, wide.c_str()) == 12, "MimeSetMessageTextW", {kNoMemory})) return;
  // Long enough for the W forms to convert through heap memory.
  const WideString wideLines = Wide(lines.substr(0, 1000));
  if (!run.Check(MimeSetMessageTextW(h, -1, wideLines.c_str()) == 1000, "MimeSetMessageTextW", {kNoMemory})) return;
  WideString readBack(1001, u'\0');
  if (!run.Check(MimeGetMessageTextW(h, 0, &readBack[0], 1000) == 1000, "MimeGetMessageTextW", {kNoMemory})) return;
  EXPECT_EQ("inserted\r\nthe preamble\r\n", Narrow(readBack.c_str()).substr(0, 24));

  MimeSetMessagePart(h, 1);
  if (!Store(run, h, -1, "caf=E9 =3D ok=\r\nsoft\r\n", 15)) return;
  MIMEWCHAR read[32];
  if (!run.Check(MimeGetMessageTextW(h, 0, read, 31) == 15, "MimeGetMessageTextW", {kNoMemory})) return;
  EXPECT_EQ("caf\xE9 = oksoft\r\n", Narrow(read));
  int position = 0;
  const WideString expected = Wide("caf\xE9");
  run.Check(MimeCompareMessageTextW(h, &position, expected.c_str(), 4, 1) == 1, "MimeCompareMessageTextW",
            {kNoMemory});
}

TEST_P(TextSweep, StoreInsertAppendAndDecode) {
  SweepCallsOnFreshMessage(GetParam(), MessageWithQuotedPrintablePart, StoreTexts);
}

INSTANTIATE_TEST_SUITE_P(Faults, TextSweep, ::testing::ValuesIn(kAllFaultPlans),
                         SweepParamName());

}  // namespace
}  // namespace ornamail_test
