// Fault sweeps of the message store: creating messages and parts, deleting
// a part and resetting, with every allocation failing in turn.
#include <gtest/gtest.h>

#include <string>

#include "ornamail.h"
#include "support/fault_sweep.h"
#include "support/message_dump.h"
#include "support/test_support.h"

namespace ornamail_test {
namespace {

class MessageStoreSweep : public LibraryTest, public ::testing::WithParamInterface<FaultPlan> {};

// Creates a message and gives it parts: the second part turns part 0 into a
// multipart container; one part is deleted and another added.
void CreateMessageWithParts(FaultRun& run, MessageHandle* out) {
  const MessageHandle h = *out = MimeCreateMessage();
  if (!run.Check(h != -1, "MimeCreateMessage", {MIME_ERROR_OUT_OF_MEMORY})) return;
  for (int expected : {1, 2}) {
    if (!run.Check(MimeCreateMessagePart(h) == expected, "MimeCreateMessagePart", {MIME_ERROR_OUT_OF_MEMORY})) return;
  }
  if (!run.Check(MimeDeleteMessagePart(h, 1) == 1, "MimeDeleteMessagePart", {})) return;
  run.Check(MimeCreateMessagePart(h) == 2, "MimeCreateMessagePart", {MIME_ERROR_OUT_OF_MEMORY});
}

TEST_P(MessageStoreSweep, CreateMessageAndParts) {
  MessageHandle h = -1;
  FaultRun clean(0);
  CreateMessageWithParts(clean, &h);
  ASSERT_FALSE(clean.failed());
  const MessageHandle firstHandle = h;
  const std::string expected = StableDump(h);
  ASSERT_EQ(1, MimeDeleteMessage(h));

  FaultScenario scenario;
  scenario.run = [&](FaultRun& run) { CreateMessageWithParts(run, &h); };
  scenario.check = [&](const FaultRun& run) {
    if (h == -1) {
      // Nothing of the failed message holds on to its slot.
      h = MimeCreateMessage();
      EXPECT_EQ(firstHandle, h);
    } else if (!run.failed()) {
      EXPECT_EQ(expected, StableDump(h));
    } else {
      ExpectUsable(h);
    }
    EXPECT_EQ(1, MimeDeleteMessage(h));
    h = -1;
  };
  SweepFaults(GetParam(), scenario);
}

// Resetting a message that holds parts, fields, text and registrations.
TEST_P(MessageStoreSweep, ResetMessage) {
  MessageHandle h = -1;
  const MessageHandle fresh = MimeCreateMessage();
  const std::string expected = StableDump(fresh);
  MimeDeleteMessage(fresh);

  FaultScenario scenario;
  scenario.prepare = [&] {
    h = MimeCreateMessage();
    ASSERT_NE(-1, h);
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", "to be reset"));
    ASSERT_EQ(1, MimeCreateMessagePart(h));
    ASSERT_LT(0, MimeSetMessageTextA(h, -1, "body\r\n"));
    ASSERT_EQ(1, MimeSetFileContentTypeA(h, 3, "x-sweep", ".swp"));
  };
  scenario.run = [&](FaultRun& run) { run.Check(MimeResetMessage(h) == 1, "MimeResetMessage", {MIME_ERROR_OUT_OF_MEMORY}); };
  scenario.check = [&](const FaultRun& run) {
    if (run.failed()) {
      // A reset that could not make part 0 again leaves no part; the next
      // reset completes it.
      EXPECT_EQ(1, MimeResetMessage(h));
    }
    EXPECT_EQ(expected, StableDump(h));
    ExpectUsable(h);
    EXPECT_EQ(1, MimeDeleteMessage(h));
  };
  SweepFaults(GetParam(), scenario);
}

INSTANTIATE_TEST_SUITE_P(Faults, MessageStoreSweep, ::testing::ValuesIn(kAllFaultPlans),
                         SweepParamName());

}  // namespace
}  // namespace ornamail_test
