// Fault sweeps of import and export: a multipart message with every kind of
// part imported from a file and from the clipboard, and exported to a file
// and to the clipboard, with every allocation and every file operation
// failing in turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "ornamail.h"
#include "support/fault_sweep.h"
#include "support/message_dump.h"
#include "support/sample_message.h"
#include "support/test_support.h"

namespace ornamail_test {
namespace {

constexpr unsigned kNoMemory = MIME_ERROR_OUT_OF_MEMORY;

class ImportExportSweep : public LibraryTest, public ::testing::WithParamInterface<FaultPlan> {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    source_ = files.File("sample.eml");
    WriteFile(source_, SampleMessageText());
    h = MimeCreateMessage();
    ASSERT_EQ(1, MimeImportMessageA(h, source_.c_str()));
    imported = StableDump(h);
    ASSERT_EQ(kSamplePartCount, MimeGetMessagePartCount(h));
    exported = ExportText(h, files, "reference.eml");
    ASSERT_NE("<failed>", exported);
  }

  // Sweeps an import from `source` (null: the clipboard) into `h`.
  void SweepImport(const char* source) {
    FaultScenario scenario;
    scenario.prepare = [&] {
      ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", "replaced by the import"));
      if (source == nullptr) PutOnClipboard(SampleMessageText());
    };
    scenario.run = [&](FaultRun& run) {
      run.Check(MimeImportMessageA(h, source) == 1, "MimeImportMessageA",
                {kNoMemory, MIME_ERROR_IMPORT_MESSAGE, MIME_ERROR_CLIPBOARD});
    };
    scenario.check = [&](const FaultRun& run) {
      if (!run.failed()) {
        EXPECT_EQ(imported, StableDump(h));
      }
      if (source == nullptr) {
        EXPECT_EQ(SampleMessageText(), ClipboardText().first) << "import changed the clipboard";
      }
      ExpectUsable(h);
    };
    SweepFaults(GetParam(), scenario);
  }

  ScratchDir files;
  MessageHandle h = -1;
  std::string imported;  // the dump of the sample imported
  std::string exported;  // the sample's export

 private:
  std::string source_;
};

TEST_P(ImportExportSweep, ImportFromAFile) { SweepImport(files.File("sample.eml").c_str()); }

TEST_P(ImportExportSweep, ImportFromTheClipboard) { SweepImport(nullptr); }

// A failed write or allocation may leave the start of the export in the
// file, never anything else, and a file after a success is the whole
// export.
TEST_P(ImportExportSweep, ExportToAFile) {
  const std::string target = files.File("exported.eml");
  FaultScenario scenario;
  scenario.prepare = [&] { std::remove(target.c_str()); };
  scenario.run = [&](FaultRun& run) {
    run.Check(MimeExportMessageA(h, target.c_str()) == 1, "MimeExportMessageA",
              {kNoMemory, MIME_ERROR_EXPORT_MESSAGE});
  };
  scenario.check = [&](const FaultRun& run) {
    if (!run.failed()) {
      EXPECT_EQ(exported, ReadFile(target));
    } else if (FileExists(target)) {
      EXPECT_TRUE(run.failedCode() == MIME_ERROR_EXPORT_MESSAGE || run.failedCode() == kNoMemory)
          << "a half-written file after " << run.failedCode();
      EXPECT_TRUE(StartsWith(exported, ReadFile(target))) << "a failed export wrote something else";
    }
    EXPECT_EQ(imported, StableDump(h)) << "export changed the message";
  };
  SweepFaults(GetParam(), scenario);
}

// The clipboard gets the whole export or keeps what it held.
TEST_P(ImportExportSweep, ExportToTheClipboard) {
  const std::string before = "held before the export";
  FaultScenario scenario;
  scenario.prepare = [&] { PutOnClipboard(before); };
  scenario.run = [&](FaultRun& run) {
    run.Check(MimeExportMessageA(h, nullptr) == 1, "MimeExportMessageA",
              {kNoMemory, MIME_ERROR_EXPORT_MESSAGE, MIME_ERROR_CLIPBOARD});
  };
  scenario.check = [&](const FaultRun& run) {
    const std::pair<std::string, size_t> clipboard = ClipboardText();
    if (!run.failed()) {
      EXPECT_EQ(exported, clipboard.first);
      EXPECT_EQ(exported.size() + 1, clipboard.second);
    } else {
      EXPECT_EQ(before, clipboard.first);
    }
    EXPECT_EQ(imported, StableDump(h)) << "export changed the message";
  };
  SweepFaults(GetParam(), scenario);
}

INSTANTIATE_TEST_SUITE_P(Faults, ImportExportSweep, ::testing::ValuesIn(kAllFaultPlans),
                         SweepParamName());

}  // namespace
}  // namespace ornamail_test
