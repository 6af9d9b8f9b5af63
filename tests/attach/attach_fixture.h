// The fixture of the attaching, extraction and content-type tests: a fresh
// message, a directory for the test's files, an empty temporary directory
// (TMPDIR) that must be empty again after each test, and a registry of the
// test's own (ORNAMAIL_MIME_TYPES), empty unless the test writes one.
#ifndef ORNAMAIL_TESTS_ATTACH_ATTACH_FIXTURE_H
#define ORNAMAIL_TESTS_ATTACH_ATTACH_FIXTURE_H

#include <optional>
#include <string>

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

  // Makes `contents` the registry of the following lookups.
  void UseMimeTypes(const std::string& contents) {
    const std::string path = files.File("mime.types");
    WriteFile(path, contents);
    registry_.emplace("ORNAMAIL_MIME_TYPES", path);
  }

  ScratchDir files;
  ScratchDir temp;

 private:
  ScopedEnvironment tmpdir_{"TMPDIR", temp.path()};
  ScopedEnvironment noRegistry_{"ORNAMAIL_MIME_TYPES", ""};
  std::optional<ScopedEnvironment> registry_;
};

}  // namespace ornamail_test

#endif  // ORNAMAIL_TESTS_ATTACH_ATTACH_FIXTURE_H
