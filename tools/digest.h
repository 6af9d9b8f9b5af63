// SHA-256 of decoded contents.
#ifndef ORNAMAIL_TOOLS_DIGEST_H
#define ORNAMAIL_TOOLS_DIGEST_H

#include <nettle/sha2.h>

#include <cstdint>
#include <string>

namespace ornamail_tool {

struct FileDigest {
  uint64_t size = 0;   // bytes read
  std::string sha256;  // 64 lower-case hexadecimal digits
};

// A SHA-256 sum over bytes given in pieces. Without `hashing` it only
// counts them: Finish then gives the size and no digest.
class Sha256 {
 public:
  explicit Sha256(bool hashing = true);
  void Add(const void* bytes, size_t length);
  FileDigest Finish();

 private:
  sha256_ctx context_;
  bool hashing_;
  uint64_t size_ = 0;
};

// Reads the file at `path` whole and fills `digest` (its digest only with
// `hashing`); false when it cannot be opened or read.
bool DigestFile(const std::string& path, bool hashing, FileDigest* digest);

}  // namespace ornamail_tool

#endif  // ORNAMAIL_TOOLS_DIGEST_H
