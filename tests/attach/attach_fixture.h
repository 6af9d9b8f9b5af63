// The fixture of the attaching, extraction and content-type tests: a fresh
// message, a directory for the test's files, an empty temporary directory
// that must be empty again after each test, and the content-type registry
// as the test sets it up (on Linux empty unless the test registers types).
#ifndef ORNAMAIL_TESTS_ATTACH_ATTACH_FIXTURE_H
#define ORNAMAIL_TESTS_ATTACH_ATTACH_FIXTURE_H

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "support/platform_expectations.h"
#include "support/test_support.h"

namespace ornamail_test {

// Makes `path` the current directory for its lifetime.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& path) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~ScopedCurrentDirectory() { std::filesystem::current_path(old_); }
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::filesystem::path old_;
};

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

// Every byte value once, in order.
inline std::string AllByteValues() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  return bytes;
}

inline std::string RandomBytes(size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

}  // namespace ornamail_test

#endif  // ORNAMAIL_TESTS_ATTACH_ATTACH_FIXTURE_H
