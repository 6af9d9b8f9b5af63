// Helpers shared by the fuzz targets: a small deterministic generator for
// piece sizes and a per-process scratch directory.
#ifndef ORNAMAIL_FUZZ_FUZZ_SUPPORT_H
#define ORNAMAIL_FUZZ_FUZZ_SUPPORT_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ornamail_fuzz {

// Xorshift generator: the fuzzer controls the seed, so every split of the
// input is reproducible from the input alone.
class Splitter {
 public:
  explicit Splitter(uint32_t seed) : state_(seed | 1u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // A size from 1 to `limit` (limit >= 1), small sizes more often.
  size_t Size(size_t limit) {
    uint32_t r = Next();
    size_t cap = (r & 1) ? 16 : limit;
    size_t size = 1 + (r >> 1) % (cap < limit ? cap : limit);
    return size;
  }

 private:
  uint32_t state_;
};

// Removes a directory tree (paths made by MakeScratchDirectory only).
inline void RemoveTree(const std::string& path) {
  std::string command = "rm -rf '" + path + "'";
  if (std::system(command.c_str()) != 0) std::perror(path.c_str());
}

// A fresh directory under /tmp, one per process, removed at exit.
inline std::string MakeScratchDirectory(const char* tag) {
  static std::string made;
  std::string path = "/tmp/ornamail-fuzz-" + std::string(tag) + "-" + std::to_string(getpid());
  RemoveTree(path);
  if (mkdir(path.c_str(), 0700) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
  made = path;
  std::atexit([] { RemoveTree(made); });
  return path;
}

}  // namespace ornamail_fuzz

#endif  // ORNAMAIL_FUZZ_FUZZ_SUPPORT_H
