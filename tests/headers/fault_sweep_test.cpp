// Fault sweeps of the header fields: setting, replacing, deleting and
// reading fields (encoded words and structured fields among them), the W
// forms, and the part-0 properties, with every allocation failing in turn.
#include <gtest/gtest.h>

#include <string>

#include "ornamail.h"
#include "support/fault_sweep.h"
#include "support/test_support.h"

namespace ornamail_test {
namespace {

constexpr unsigned kNoMemory = MIME_ERROR_OUT_OF_MEMORY;
const char kSubject[] = "Gr\xFC\xDF" "e aus K\xF6ln";
const char kDate[] = "Tue, 02 Jan 2001 09:05:07 -0500";

// A value long enough to be folded on export, and to need heap memory in
// the W forms' conversions.
std::string LongValue() {
  std::string value;
  for (int i = 0; i < 60; ++i) value += "word" + std::to_string(i) + " ";
  return value + "end";
}

class HeaderSweep : public LibraryTest, public ::testing::WithParamInterface<FaultPlan> {};

// Sets, replaces, deletes and reads the fields of a fresh message `h`.
void ComposeHeaders(FaultRun& run, MessageHandle h) {
  auto set = [&](const char* name, const std::string& value) {
    return run.Check(MimeSetMessageHeaderA(h, name, value.c_str()) == 1, name, {kNoMemory});
  };
  if (!set("From", "Alice <alice@example.com>") || !set("Subject", "first subject") || !set("X-Long", LongValue())) {
    return;
  }
  const WideString to = Wide("Bob <bob@example.com>");
  if (!run.Check(MimeSetMessageHeaderW(h, Wide(u"To").c_str(), to.c_str()) == 1, "MimeSetMessageHeaderW", {kNoMemory})) return;
  const WideString comment = Wide(LongValue());
  if (!run.Check(MimeSetMessageHeaderW(h, Wide(u"Comments").c_str(), comment.c_str()) == 1, "MimeSetMessageHeaderW", {kNoMemory})) {
    return;
  }
  const MIMEWCHAR* readComment = MimeGetMessageHeaderW(h, Wide(u"Comments").c_str());
  if (!run.Check(readComment != nullptr, "MimeGetMessageHeaderW", {kNoMemory})) return;
  EXPECT_EQ(LongValue(), Narrow(readComment));
  if (!set("Content-Type", "multipart/mixed; boundary=\"sweep\"") || !set("Subject", kSubject)) return;
  if (!run.Check(MimeDeleteMessageHeaderA(h, "X-Long") == 1, "MimeDeleteMessageHeaderA", {})) return;
  if (!set("X-Attachments", "notes.txt")) return;  // takes the free slot

  const char* subject = MimeGetMessageHeaderA(h, "Subject");
  if (!run.Check(subject != nullptr, "MimeGetMessageHeaderA", {kNoMemory})) return;
  EXPECT_EQ(kSubject, std::string(subject));
  const MIMEWCHAR* from = MimeGetMessageHeaderW(h, Wide(u"From").c_str());
  if (!run.Check(from != nullptr, "MimeGetMessageHeaderW", {kNoMemory})) return;
  EXPECT_EQ("Alice <alice@example.com>", Narrow(from));

  if (!run.Check(MimeSetMessageVersionA(h, "1.0") == 1, "MimeSetMessageVersionA", {kNoMemory})) return;
  if (!run.Check(MimeSetMessageDateA(h, kDate, 0) == 1, "MimeSetMessageDateA", {kNoMemory})) return;
  const char* date = MimeGetMessageDateA(h, 0);
  if (!run.Check(date != nullptr, "MimeGetMessageDateA", {kNoMemory})) return;
  EXPECT_EQ(kDate, std::string(date));

  MIMEWCHAR name[64];
  MIMEWCHAR value[256];
  if (!run.Check(MimeGetFirstMessageHeaderW(h, name, 64, value, 256) == 1, "MimeGetFirstMessageHeaderW",
                 {kNoMemory})) {
    return;
  }
  const MIMEWCHAR* names[16];
  run.Check(MimeEnumMessageHeadersW(h, names, 16) == MimeEnumMessageHeadersA(h, nullptr, 0),
            "MimeEnumMessageHeadersW", {kNoMemory});
}

TEST_P(HeaderSweep, SetReadAndDeleteFields) { SweepCallsOnFreshMessage(GetParam(), MimeCreateMessage, ComposeHeaders); }

INSTANTIATE_TEST_SUITE_P(Faults, HeaderSweep, ::testing::ValuesIn(kAllFaultPlans),
                         SweepParamName());

}  // namespace
}  // namespace ornamail_test
