// Runs the ornamail program as a user does, and the fixtures its tests
// share.
#ifndef ORNAMAIL_TESTS_TOOLS_TOOL_RUNNER_H
#define ORNAMAIL_TESTS_TOOLS_TOOL_RUNNER_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace ornamail_test {

// What a run of the program did.
struct ToolRun {
  int exitCode = -1;  // the program's exit code; -1 when it did not exit normally
  std::string out;    // its standard output
  std::string err;    // its standard error
};

// Runs `ornamail ARGS...` in `directory` (the test's current directory
// when empty) with `input` as its standard input.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& input = std::string(),
                const std::string& directory = std::string());

// The lines of `text`, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

// True when python3 with its email package can be run.
bool PythonAvailable();
// Runs a script of tests/tools/python/ with python3; gives its standard
// output, and whether it exited with 0 in `ok`.
std::string RunPythonScript(const std::string& script, const std::vector<std::string>& args, bool* ok);

// A message in three parts: a text body, an attachment with its name in
// RFC 2231 form ("résumé.pdf", base64) and an HTML part, with an encoded
// Subject. kAttachmentBytes is the attachment's decoded content.
extern const char kMixedMessage[];
extern const char kAttachmentBytes[];

// A scratch directory holding kMixedMessage as file_.
class MixedMessageTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(file_, kMixedMessage); }
  ScratchDir dir_;
  std::string file_ = dir_.File("mixed.eml");
};

}  // namespace ornamail_test

#endif  // ORNAMAIL_TESTS_TOOLS_TOOL_RUNNER_H
