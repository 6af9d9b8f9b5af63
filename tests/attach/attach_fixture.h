// The fixture of the attaching, extraction and content-type tests: a fresh
// message, a directory for the test's files, an empty temporary directory
// that must be empty again after each test, and the content-type registry
// as the test sets it up (on Linux empty unless the test registers types).
#ifndef ORNAMAIL_TESTS_ATTACH_ATTACH_FIXTURE_H
#define ORNAMAIL_TESTS_ATTACH_ATTACH_FIXTURE_H

#include <optional>
#include <string>

#include "support/platform_expectations.h"
#include "support/test_support.h"

namespace ornamail_test {

class AttachTest : public MessageTest {
 protected:
  void SetUp() override { MessageTest::SetUp(); }
  void TearDown() override {
    EXPECT_TRUE(temp.Entries().empty()) << "a temporary file was left behind";
    MessageTest::TearDown();
  }

  // Writes `bytes` to a file of the test's directory; returns its path.
  std::string MakeFile(const std::string& name, const std::string& bytes) {
    const std::string path = files.File(name);
    WriteFile(path, bytes);
    return path;
  }

  ScratchDir files;
  ScratchDir temp;
  ScopedRegistry registry;

 private:
  ScopedTempDirectory tmpdir_{temp.path()};
};

}  // namespace ornamail_test

#endif  // ORNAMAIL_TESTS_ATTACH_ATTACH_FIXTURE_H
