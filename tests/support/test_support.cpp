/*
 * Gives tests a known starting state, undoes process-wide changes afterwards, and turns files,
 * headers, texts and clipboard contents into strings that can be compared. The scoped objects
 * record the old state in their constructors and write it back in their destructors, so nested
 * ones over the same setting must end in reverse order of creation. Environment changes and
 * command pipes go through the per-platform functions, which keeps this code free of platform
 * branches. The message readers work on the current part of the handle they are given.
 */
#include "support/test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "platform/platform.h"
#include "support/platform_expectations.h"

namespace ornamail_test {

namespace fs = std::filesystem;

namespace {

// Names a fresh scratch directory may try before it gives up.
constexpr int kScratchDirAttempts = 100;

}  // namespace

void LibraryTest::SetUp() { ASSERT_EQ(1, MimeInitializeA(nullptr, nullptr)); }
void LibraryTest::TearDown() { MimeUninitialize(); }

void MessageTest::SetUp() {
  LibraryTest::SetUp();
  // No matching deletion is needed in a TearDown, because uninitialising the library removes the
  // message.
  h = MimeCreateMessage();
  ASSERT_NE(-1, h);
}

ScratchDir::ScratchDir() {
  std::random_device seed;
  std::mt19937 random(seed());
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < kScratchDirAttempts; ++attempt) {
    const fs::path candidate = base / ("ornamail-test-" + std::to_string(random()));
    std::error_code ec;
    // create_directory returns false without an error when the name is already taken, so a
    // directory left by another run is never adopted; the loop just draws the next number.
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate.generic_string();
      return;
    }
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  const char* old = std::getenv("TZ");
  hadOld_ = old != nullptr;
  // The old value is copied before SetVariable runs, since a change to the environment may
  // invalidate the pointer getenv returned.
  if (hadOld_) old_ = old;
  SetVariable("TZ", tz);
  ornamail::platform::TimeZoneInit();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (hadOld_) {
    SetVariable("TZ", old_);
  } else {
    UnsetVariable("TZ");
  }
  // The zone must be read again after the variable is back, or later tests would keep the zone set
  // here.
  ornamail::platform::TimeZoneInit();
}

// Only the pointer `name` is kept, so the string must outlive the object; a literal does. An empty
// optional means the variable was absent, which differs from being set to an empty value.
ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = std::string(old);
  SetVariable(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
  if (old_) {
    SetVariable(name_, *old_);
  } else {
    UnsetVariable(name_);
  }
}

ScopedTempDirectory::ScopedTempDirectory(const std::string& path) {
  // Each object restores a different variable, so the order in which the vector destroys them does
  // not matter.
  for (const char* name : TempDirectoryVariables()) variables_.push_back(std::make_unique<ScopedEnvironment>(name, path));
}

// The old directory is read in the initialiser, before the body changes it. When `path` lies in a
// ScratchDir, declare this object after it, so that the process leaves the directory before it is
// removed.
ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& path) : old_(fs::current_path().string()) {
  fs::current_path(path);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  std::error_code ignored;
  fs::current_path(old_, ignored);
}

std::string RandomBytes(size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  // The low byte is taken directly because the standard fixes the output of mt19937 but not that
  // of the distributions, which may differ between libraries.
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::string AllByteValues() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  return bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // Binary mode keeps Windows from turning LF into CR LF, so the file holds exactly the bytes
  // given.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

WideString Wide(const char16_t* text) {
  size_t count = 0;
  while (text[count] != 0) ++count;
  return Wide(text, count);
}

WideString Wide(const char16_t* text, size_t count) { return WideString(text, text + count); }

WideString Wide(const std::string& bytes) {
  WideString out;
  // Reading through unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (unsigned char c : bytes) out.push_back(static_cast<MIMEWCHAR>(c));
  return out;
}

std::string Narrow(const MIMEWCHAR* wide) {
  std::string out;
  if (wide == nullptr) return out;
  // Units above 0xFF have no single byte here and become '?': U+00E9 gives byte 0xE9, U+20AC gives
  // '?'.
  for (; *wide != 0; ++wide) out.push_back(*wide <= 0xFF ? static_cast<char>(*wide) : '?');
  return out;
}

bool CorpusAvailable() { return fs::is_directory(ORNAMAIL_CORPUS_DIR); }

std::string CorpusPath(const std::string& relative) {
  return std::string(ORNAMAIL_CORPUS_DIR) + "/" + relative;
}

std::vector<std::string> CorpusFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  fs::path root = CorpusPath(folder);
  if (!fs::is_directory(root, ec)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
    if (entry.is_regular_file()) files.push_back(entry.path().generic_string());
  }
  // Directory iteration has no fixed order, so sorting makes runs comparable.
  std::sort(files.begin(), files.end());
  return files;
}

std::pair<std::string, size_t> ClipboardText() {
  namespace platform = ornamail::platform;
  EXPECT_TRUE(platform::ClipboardOpen());
  std::pair<std::string, size_t> result{"<no text>", 0};
  platform::MemoryBlock* block = platform::ClipboardGetText();
  if (block != nullptr) {
    const unsigned char* bytes = platform::BlockLock(block);
    // The text is copied while the block is locked, and the block is not freed here because it
    // still belongs to the clipboard.
    result = {std::string(reinterpret_cast<const char*>(bytes)), platform::BlockSize(block)};
    platform::BlockUnlock(block);
  }
  platform::ClipboardClose();
  return result;
}

void PutOnClipboard(const std::string& text) {
  namespace platform = ornamail::platform;
  platform::MemoryBlock* block = platform::BlockAllocate(text.size() + 1);
  ASSERT_NE(nullptr, block);
  std::memcpy(platform::BlockLock(block), text.data(), text.size());
  platform::BlockUnlock(block);
  ASSERT_TRUE(platform::ClipboardOpen());
  EXPECT_TRUE(platform::ClipboardEmpty());
  // The block is unlocked before it is handed over and is not freed afterwards, because the
  // clipboard keeps it.
  EXPECT_TRUE(platform::ClipboardSetText(block));
  platform::ClipboardClose();
}

std::vector<std::string> HeaderNames(MessageHandle h) {
  std::vector<std::string> names;
  char name[128];
  for (int more = MimeGetFirstMessageHeaderA(h, name, sizeof(name), nullptr, 0); more == 1;
       more = MimeGetNextMessageHeaderA(h, name, sizeof(name), nullptr, 0)) {
    names.push_back(name);
  }
  return names;
}

std::string Header(MessageHandle h, const char* name) {
  const char* value = MimeGetMessageHeaderA(h, name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string Text(MessageHandle h) {
  int length = MimeGetContentLength(h);
  // Covers both an empty part and a negative error result, before the value is converted to an
  // unsigned size.
  if (length < 1) return std::string();
  std::string buffer(static_cast<size_t>(length) + 1, '\0');
  int copied = MimeGetMessageTextA(h, 0, &buffer[0], length);
  // Cuts the buffer to what was really copied, dropping the spare byte; a failed call gives "".
  buffer.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return buffer;
}

std::string RunShellCommand(const std::string& command, bool* ok) {
  std::string output;
  *ok = false;
  FILE* pipe = OpenCommandPipe(command.c_str());
  if (pipe == nullptr) return output;
  // The output is read to its end before the pipe is closed, since a command that fills the pipe
  // would otherwise block. Output gathered before a failing exit is still returned.
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  *ok = CloseCommandPipe(pipe) == 0;
  return output;
}

}  // namespace ornamail_test
