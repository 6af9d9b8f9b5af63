// Fixtures and helpers shared by the test executables.
#ifndef ORNAMAIL_TESTS_SUPPORT_TEST_SUPPORT_H
#define ORNAMAIL_TESTS_SUPPORT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ornamail.h"

namespace ornamail_test {

// Initialises the library for each test and uninitialises it afterwards,
// which deletes every message the test left open.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A library test with one fresh message `h`.
class MessageTest : public LibraryTest {
 protected:
  void SetUp() override;
  MessageHandle h = -1;
};

// A fresh, empty directory removed with its contents at destruction. Its
// path and the paths File() makes are written with slashes on every
// platform.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries in the directory, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

// Sets TZ and rereads the zone setting for its lifetime, then restores both.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool hadOld_ = false;
  std::string old_;
};

// Sets an environment variable for its lifetime and restores the old state
// (its old value, or its absence) afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Makes `path` the current directory for its lifetime.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& path);
  ~ScopedCurrentDirectory();
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::string old_;
};

// Points the system's temporary directory at `path` for its lifetime
// (through every variable that names it) and restores the old settings.
class ScopedTempDirectory {
 public:
  explicit ScopedTempDirectory(const std::string& path);
  ScopedTempDirectory(const ScopedTempDirectory&) = delete;
  ScopedTempDirectory& operator=(const ScopedTempDirectory&) = delete;

 private:
  std::vector<std::unique_ptr<ScopedEnvironment>> variables_;
};

// `length` bytes from a generator seeded with `seed`: the same bytes for
// the same seed on every run and machine.
std::string RandomBytes(size_t length, unsigned seed);
// Every byte value once, in order.
std::string AllByteValues();

// Whole-file helpers; ReadFile gives "" for a missing file.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// Text in the interface's wide characters: UTF-16 on every platform
// (char16_t on Linux, wchar_t of the same size on Windows).
using WideString = std::basic_string<MIMEWCHAR>;
// A UTF-16 literal (u"...") as such text; the counted form keeps zeros.
WideString Wide(const char16_t* text);
WideString Wide(const char16_t* text, size_t count);
// UTF-16 from ASCII/Latin-1 bytes and back (one unit per byte).
WideString Wide(const std::string& bytes);
std::string Narrow(const MIMEWCHAR* wide);

// The shared corpus of real messages, absent in a user's clone: tests that
// read it skip when CorpusAvailable() is false.
bool CorpusAvailable();
std::string CorpusPath(const std::string& relative);
// Every file below a corpus folder, sorted.
std::vector<std::string> CorpusFiles(const std::string& folder);

// The clipboard's text up to its first zero byte, and its block's size;
// "<no text>" and 0 when it holds no text.
std::pair<std::string, size_t> ClipboardText();
// Puts `text` and a terminating zero on the clipboard.
void PutOnClipboard(const std::string& text);

// The names of the current part's headers, in walking order.
std::vector<std::string> HeaderNames(MessageHandle h);

// The readable value of a header on the current part, "" when absent.
std::string Header(MessageHandle h, const char* name);

// The whole text of the current part, read in one piece; "" when it has
// none or the handle or part is not valid.
std::string Text(MessageHandle h);

// Runs `command` through the system's command interpreter and gives what it
// wrote to its standard output; `ok` tells whether it ran and exited with 0.
std::string RunShellCommand(const std::string& command, bool* ok);

}  // namespace ornamail_test

#endif  // ORNAMAIL_TESTS_SUPPORT_TEST_SUPPORT_H
