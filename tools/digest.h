// SHA-256 of decoded contents.
#ifndef ORNAMAIL_TOOLS_DIGEST_H
#define ORNAMAIL_TOOLS_DIGEST_H

#include <cstdint>
#include <string>

namespace ornamail_tool {

struct FileDigest {
  uint64_t size = 0;   // bytes read
  std::string sha256;  // 64 lower-case hexadecimal digits
};

// Reads the file at `path` whole and fills `digest`; false when it cannot
// be opened or read.
bool DigestFile(const std::string& path, FileDigest* digest);
// The digest of bytes in memory.
FileDigest DigestBytes(const std::string& bytes);

}  // namespace ornamail_tool

#endif  // ORNAMAIL_TOOLS_DIGEST_H
