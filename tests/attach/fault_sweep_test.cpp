// Fault sweeps of attaching (base64, x-uuencode, 7bit text typed by its
// content) and extraction (every encoding, to a given target and to the
// attached name in a scratch directory), with every allocation and every
// file operation failing in turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "ornamail.h"
#include "support/fault_sweep.h"
#include "support/message_dump.h"
#include "support/sample_message.h"
#include "support/test_support.h"

namespace ornamail_test {
namespace {

constexpr unsigned kNoMemory = MIME_ERROR_OUT_OF_MEMORY;

// ---------------------------------------------------------------------------
// Attaching

struct AttachCase {
  const char* name;
  const char* file;
  unsigned option;
  std::string bytes;
};

// README has no extension, so nothing in its name can give a type. The 200 random bytes fill four
// uuencoded lines of 45 and leave 20 for a short one.
const AttachCase kAttachCases[] = {
    {"Base64", "picture.gif", MIME_ATTACH_DEFAULT, AllByteValues()},
    {"Uuencode", "picture.gif", MIME_ATTACH_UUENCODE, RandomBytes(200, 5)},
    {"SevenBitText", "README", MIME_ATTACH_DEFAULT, "A text file, typed by its content.\r\n"},
};

class AttachSweep : public LibraryTest, public ::testing::WithParamInterface<std::tuple<FaultPlan, AttachCase>> {
 protected:
  const FaultPlan& plan() const { return std::get<0>(GetParam()); }
  const AttachCase& attached() const { return std::get<1>(GetParam()); }

  ScratchDir files;
  // As a member it is set before the test body starts, so the reference attachment and the swept
  // ones run under the same setting.
  ScopedEnvironment noRegistry{"ORNAMAIL_MIME_TYPES", ""};
};

// The caller owns the handle and must delete it. The check is an EXPECT because gtest's ASSERT
// macros return without a value and do not compile in a function that returns one; a failed step
// is reported and the handle still goes back.
MessageHandle MessageWithBody() {
  const MessageHandle h = MimeCreateMessage();
  EXPECT_LT(0, MimeSetMessageTextA(h, -1, "The body.\r\n"));
  return h;
}

// A first attachment, made before the sweep, gives the dump that later successes must match. The
// scenario's steps share h by reference: prepare builds a message, run attaches to it, check
// deletes it, so they have to follow in that order or a message leaks.
TEST_P(AttachSweep, AttachAFile) {
  const std::string path = files.File(attached().file);
  WriteFile(path, attached().bytes);
  MessageHandle h = MessageWithBody();
  ASSERT_EQ(1, MimeAttachFileExA(h, path.c_str(), attached().option));
  const std::string expected = StableDump(h);
  ASSERT_EQ(1, MimeDeleteMessage(h));

  FaultScenario scenario;
  scenario.prepare = [&] { h = MessageWithBody(); };
  scenario.run = [&](FaultRun& run) {
    run.Check(MimeAttachFileExA(h, path.c_str(), attached().option) == 1, "MimeAttachFileExA",
              {kNoMemory, MIME_ERROR_ENCODE_ATTACHMENT, MIME_ERROR_ATTACH_FILE, MIME_ERROR_UNKNOWN_FILE_TYPE});
  };
  scenario.check = [&](const FaultRun& run) {
    if (!run.failed()) {
      EXPECT_EQ(expected, StableDump(h));
    } else {
      // At most the switch to multipart stays: no attachment part.
      EXPECT_GE(2, MimeGetMessagePartCount(h)) << StableDump(h);
    }
    EXPECT_EQ(attached().bytes, ReadFile(path)) << "the attached file changed";
    ExpectUsable(h);
    EXPECT_EQ(1, MimeDeleteMessage(h));
  };
  SweepFaults(plan(), scenario);
}

INSTANTIATE_TEST_SUITE_P(Faults, AttachSweep,
                         ::testing::Combine(::testing::ValuesIn(kAllFaultPlans), ::testing::ValuesIn(kAttachCases)),
                         SweepParamName());

// ---------------------------------------------------------------------------
// Extraction

struct ExtractCase {
  const char* name;
  int part;
  bool toAttachedName;  // no target given: the attached name in the current directory
  // Read only when toAttachedName is true. It has to be the name the sample message gives the
  // part, since the test looks for the output there.
  const char* attachedName;
};

const ExtractCase kExtractCases[] = {
    {"QuotedPrintableText", kSampleQuotedPrintableText, false, nullptr},
    {"QuotedPrintableData", kSampleQuotedPrintableData, false, nullptr},
    {"QuotedPrintableDataByName", kSampleQuotedPrintableData, true, "escaped.bin"},
    {"Base64", kSampleBase64, false, nullptr},
    {"Base64ByName", kSampleBase64, true, "bytes.bin"},
    {"Uuencode", kSampleUuencode, false, nullptr},
    {"UuencodeByName", kSampleUuencode, true, "notes.txt"},
    {"SevenBit", kSample7bit, false, nullptr},
    {"SevenBitByName", kSample7bit, true, "plain.txt"},
};

class ExtractSweep : public LibraryTest,
                     public ::testing::WithParamInterface<std::tuple<FaultPlan, ExtractCase>> {
 protected:
  // A fresh message with the sample, its part to extract current, so that
  // each run reads its fields for the first time.
  void ParseSample() {
    // -1 stands for no message yet. Later calls release the previous message first, so a sweep
    // holds one at a time. An ASSERT below ends only this helper, not the test that called it.
    if (h != -1) MimeDeleteMessage(h);
    h = MimeCreateMessage();
    ASSERT_EQ(1, ParseWhole(h, SampleMessageText()));
    ASSERT_EQ(kSamplePartCount, MimeGetMessagePartCount(h));
    ASSERT_NE(-1, MimeSetMessagePart(h, extracted().part));
  }

  const FaultPlan& plan() const { return std::get<0>(GetParam()); }
  const ExtractCase& extracted() const { return std::get<1>(GetParam()); }

  MessageHandle h = -1;
  ScratchDir files;
};

TEST_P(ExtractSweep, ExtractAPart) {
  // The working directory moves into the scratch directory, where a part extracted by its attached
  // name lands. This local is destroyed before the fixture's files member, so the process has left
  // the directory by then.
  ScopedCurrentDirectory here(files.path());
  const std::string target = files.File(extracted().toAttachedName ? extracted().attachedName : "target.out");
  const char* given = extracted().toAttachedName ? nullptr : target.c_str();
  ParseSample();
  const std::string message = StableDump(h);
  ASSERT_EQ(1, MimeExtractFileA(h, given));
  const std::string expected = ReadFile(target);
  const int part = extracted().part;
  // Base64 and uuencode are held against known contents. For the other parts the first extraction
  // is itself the reference, so the comparison falls back to expected.
  EXPECT_EQ(part == kSampleBase64 ? AllByteValues() : part == kSampleUuencode ? kSampleNotes : expected, expected);

  FaultScenario scenario;
  scenario.prepare = [&] {
    // A file left by the previous run would pass for this run's output. The result is ignored
    // since there may be nothing to remove.
    std::remove(target.c_str());
    ParseSample();
  };
  scenario.run = [&](FaultRun& run) {
    run.Check(MimeExtractFileA(h, given) == 1, "MimeExtractFileA",
              {MIME_ERROR_DECODE_ATTACHMENT, MIME_ERROR_INVALID_FILE_NAME, kNoMemory});
  };
  // After a failure the target may be absent, or hold a leading piece of the right bytes: for
  // expected abcdef, abc or an empty file passes and abd does not. A leftover is accepted only
  // with the decode error.
  scenario.check = [&](const FaultRun& run) {
    if (!run.failed()) {
      EXPECT_EQ(expected, ReadFile(target));
    } else if (FileExists(target)) {
      EXPECT_EQ(MIME_ERROR_DECODE_ATTACHMENT, run.failedCode()) << "a target left after another failure";
      EXPECT_TRUE(StartsWith(expected, ReadFile(target))) << "a failed extraction wrote something else";
    }
    const std::vector<std::string> entries = files.Entries();
    EXPECT_TRUE(entries.empty() || (entries.size() == 1 && files.File(entries[0]) == target))
        << "extraction left another file";
    EXPECT_EQ(message, StableDump(h)) << "extraction changed the message";
  };
  SweepFaults(plan(), scenario);
}

INSTANTIATE_TEST_SUITE_P(Faults, ExtractSweep,
                         ::testing::Combine(::testing::ValuesIn(kAllFaultPlans), ::testing::ValuesIn(kExtractCases)),
                         SweepParamName());

}  // namespace
}  // namespace ornamail_test
