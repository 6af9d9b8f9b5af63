/*
 * Creates a directory with a random name that lives as long as its object, and copies whole files
 * between disk and the standard streams. If construction fails, the path stays empty, which ok()
 * reports and which keeps the destructor from removing anything.
 */
#include "scratch.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace ornamail_tool {

namespace fs = std::filesystem;

namespace {

constexpr int kNameAttempts = 100;
constexpr size_t kCopySize = 256 * 1024;


}  // namespace

ScratchDirectory::ScratchDirectory(const std::string& parent) {
  std::error_code error;
  const fs::path base = parent.empty() ? fs::temp_directory_path(error) : fs::u8path(parent);
  if (error) return;
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, ".ornamail-%016llx", static_cast<unsigned long long>(random()));
    const fs::path candidate = base / name;
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.u8string();
      return;
    }
    // With no error set, false means a directory of that name is already there, so another name is
    // tried; a real error would only repeat.
    if (error) return;
  }
}

ScratchDirectory::~ScratchDirectory() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(fs::u8path(path_), ignored);
}

bool CopyStandardInputTo(const std::string& path) {
  std::ofstream file(fs::u8path(path), std::ios::binary | std::ios::trunc);
  std::vector<char> buffer(kCopySize);
  size_t count;
  while (file && (count = std::fread(buffer.data(), 1, buffer.size(), stdin)) > 0) {
    file.write(buffer.data(), static_cast<std::streamsize>(count));
  }
  // Closing flushes the last bytes, so a full disk shows up in fail() below.
  file.close();
  return !file.fail() && std::ferror(stdin) == 0;
}

bool CopyFileToStandardOutput(const std::string& path) {
  std::ifstream file(fs::u8path(path), std::ios::binary);
  if (!file) return false;
  std::vector<char> buffer(kCopySize);
  while (file) {
    // The last read falls short and sets eof, yet gcount still holds its bytes: 300 KiB arrives as
    // 262144, then 45056.
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const size_t count = static_cast<size_t>(file.gcount());
    if (count > 0 && std::fwrite(buffer.data(), 1, count, stdout) != count) return false;
  }
  return file.eof() && std::fflush(stdout) == 0;
}

}  // namespace ornamail_tool
