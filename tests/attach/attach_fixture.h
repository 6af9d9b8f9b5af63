// The fixture of the attaching, extraction and content-type tests: a fresh
// message, a directory for the test's files, an empty temporary directory
// that must be empty again after each test, and the content-type registry
// as the test sets it up (on Linux empty unless the test registers types).
#ifndef ORNAMAIL_TESTS_ATTACH_ATTACH_FIXTURE_H
#define ORNAMAIL_TESTS_ATTACH_ATTACH_FIXTURE_H

#include <filesystem>
#include <fstream>
#include <iterator>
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

  // The same for a name of any characters: the file is made through the
  // system's own wide names, and its path is returned as a W caller gives
  // it.
  WideString MakeWideFile(const std::u16string& name, const std::string& bytes) {
    std::ofstream(WidePath(name), std::ios::binary) << bytes;
    return Wide(files.path()) + Wide(u"/") + WideString(name.begin(), name.end());
  }

  // The bytes of the test directory's file called `name` (any characters);
  // nullopt when there is none.
  std::optional<std::string> ReadWideFile(const std::u16string& name) const {
    std::ifstream in(WidePath(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::filesystem::path WidePath(const std::u16string& name) const {
    return std::filesystem::path(files.path()) / std::filesystem::path(name);
  }

  ScratchDir files;
  ScratchDir temp;
  ScopedRegistry registry;

 private:
  ScopedTempDirectory tmpdir_{temp.path()};
};

}  // namespace ornamail_test

#endif  // ORNAMAIL_TESTS_ATTACH_ATTACH_FIXTURE_H
