/*
 * Counts bytes and, when asked, hashes them with Nettle's SHA-256. DigestFile streams a file
 * through one Sha256 object piece by piece, so a large file is not held in memory whole.
 */
#include "digest.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace ornamail_tool {

namespace {

constexpr size_t kReadSize = 256 * 1024;

}  // namespace

Sha256::Sha256(bool hashing) : hashing_(hashing) { sha256_init(&context_); }

void Sha256::Add(const void* bytes, size_t length) {
  if (hashing_) sha256_update(&context_, length, static_cast<const uint8_t*>(bytes));
  size_ += length;
}

FileDigest Sha256::Finish() {
  if (!hashing_) {
    FileDigest counted;
    counted.size = size_;
    return counted;
  }
  uint8_t sum[SHA256_DIGEST_SIZE];
  sha256_digest(&context_, sizeof sum, sum);
  static const char kHex[] = "0123456789abcdef";
  FileDigest digest;
  digest.size = size_;
  // The high four bits come first, so the byte 0xA5 becomes "a5".
  for (uint8_t byte : sum) {
    digest.sha256.push_back(kHex[byte >> 4]);
    digest.sha256.push_back(kHex[byte & 15]);
  }
  return digest;
}

bool DigestFile(const std::string& path, bool hashing, FileDigest* digest) {
  std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
  if (!file) return false;
  // One buffer per thread, reused: digests run once per part of every message.
  thread_local std::vector<char> buffer(kReadSize);
  Sha256 sum(hashing);
  while (file) {
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually comes up short and fails the stream, but gcount still counts its
    // bytes, so they are added before the loop ends.
    sum.Add(buffer.data(), static_cast<size_t>(file.gcount()));
  }
  // Leaving the loop without end of file means a read error; *digest then stays as it was.
  if (!file.eof()) return false;
  *digest = sum.Finish();
  return true;
}

}  // namespace ornamail_tool
