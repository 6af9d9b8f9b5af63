// Helpers shared by the fuzz targets: a reader of typed values from the
// input, a small deterministic generator for piece sizes, readers of a
// part's whole text and field names, whole-file and directory helpers,
// and a per-process scratch directory that disappears with the process
// however it ends.
#ifndef ORNAMAIL_FUZZ_FUZZ_SUPPORT_H
#define ORNAMAIL_FUZZ_FUZZ_SUPPORT_H

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "ornamail.h"

namespace ornamail_fuzz {

// How many values a range from `low` to `high` (inclusive) holds (0 for
// the whole 32-bit range), and how many input bytes one of them takes.
inline uint32_t RangeSpan(int low, int high) { return static_cast<uint32_t>(static_cast<int64_t>(high) - low) + 1; }
inline size_t RangeBytes(uint32_t span) { return span <= 0x100 ? 1 : span <= 0x10000 ? 2 : 4; }

// Takes typed values off the front of a fuzz input. Every read is defined
// on any input: once the bytes run out, numbers are the low end of their
// range, flags false and strings empty.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : next_(data), end_(data + size) {}

  size_t remaining() const { return static_cast<size_t>(end_ - next_); }

  // Up to four bytes, little-endian, as one number.
  uint32_t Word(size_t bytes = 4) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes && next_ < end_; ++i) value |= static_cast<uint32_t>(*next_++) << (8 * i);
    return value;
  }

  bool Flag() { return (Word(1) & 1) != 0; }

  // A number from `low` to `high` (inclusive), from as few bytes as the
  // range needs.
  int Range(int low, int high) {
    const uint32_t span = RangeSpan(low, high);
    const uint32_t word = Word(RangeBytes(span));
    return static_cast<int>(static_cast<int64_t>(low) + (span == 0 ? word : word % span));
  }

  // One of `count` (>= 1) choices.
  size_t Pick(size_t count) { return static_cast<size_t>(Range(0, static_cast<int>(count) - 1)); }

  // A string of up to `limit` bytes, its length taken from the input first.
  std::string Text(size_t limit) {
    size_t length = static_cast<size_t>(Range(0, static_cast<int>(limit)));
    return Bytes(length);
  }

  // The next `count` bytes, fewer at the end.
  std::string Bytes(size_t count) {
    if (count > remaining()) count = remaining();
    std::string bytes(reinterpret_cast<const char*>(next_), count);
    next_ += count;
    return bytes;
  }

  std::string Rest() { return Bytes(remaining()); }

 private:
  const uint8_t* next_;
  const uint8_t* end_;
};

// Writes inputs that an Input reads back as the values written: the seed
// inputs of the corpora are made this way.
class InputWriter {
 public:
  void Word(uint32_t value, size_t bytes = 4) {
    for (size_t i = 0; i < bytes; ++i) bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  void Flag(bool value) { Word(value ? 1 : 0, 1); }
  void Range(int low, int high, int value) {
    Word(static_cast<uint32_t>(static_cast<int64_t>(value) - low), RangeBytes(RangeSpan(low, high)));
  }
  void Pick(size_t count, size_t choice) { Range(0, static_cast<int>(count) - 1, static_cast<int>(choice)); }
  void Text(size_t limit, const std::string& text) {
    const std::string cut = text.substr(0, limit);
    Range(0, static_cast<int>(limit), static_cast<int>(cut.size()));
    bytes_ += cut;
  }
  void Bytes(const std::string& bytes) { bytes_ += bytes; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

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

// The whole text of the current part, read in pieces as a caller would.
inline std::string CurrentPartText(MessageHandle h) {
  std::string text;
  char buffer[4097];
  for (int offset = 0;;) {
    const int got = MimeGetMessageTextA(h, offset, buffer, 4096);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    offset += got;
  }
  return text;
}

// The names of the current part's fields, in order.
inline std::vector<std::string> HeaderNames(MessageHandle h) {
  std::vector<std::string> names;
  const int count = MimeEnumMessageHeadersA(h, nullptr, 0);
  if (count <= 0) return names;
  std::vector<const char*> list(static_cast<size_t>(count));
  MimeEnumMessageHeadersA(h, list.data(), count);
  for (const char* name : list) names.push_back(name);
  return names;
}

// The whole content of the file at `path` ("" when it cannot be read).
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes `bytes` as the whole content of the file at `path`.
inline bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

// The names in the directory `path`, "." and ".." left out; a directory
// that cannot be read ends the run.
inline std::vector<std::string> DirectoryEntries(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) {
    std::perror(path.c_str());
    std::abort();
  }
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Removes a directory tree (paths made by MakeScratchDirectory only).
inline void RemoveTree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) std::fprintf(stderr, "%s: %s\n", path.c_str(), error.message().c_str());
}

// Starts a process that waits for this one to end, in any way (a crash,
// an abort, a kill), and then removes `path`. It learns of the end when
// the write end of a pipe that only this process holds closes.
inline void RemoveWhenThisProcessEnds(const std::string& path) {
  int ends[2];
  if (pipe(ends) != 0) {
    std::perror("pipe");
    std::abort();
  }
  const pid_t watcher = fork();
  if (watcher < 0) {
    std::perror("fork");
    std::abort();
  }
  if (watcher == 0) {
    // Out of the terminal's process group, and deaf to the signals that
    // end a fuzzer, so that whatever ends the fuzzer leaves the watcher
    // to clean up (it ends by itself right after).
    setpgid(0, 0);
    for (int ending : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(ending, SIG_IGN);
    close(ends[1]);
    int quiet = open("/dev/null", O_RDWR);
    if (quiet >= 0) {
      dup2(quiet, 0);
      dup2(quiet, 1);
      dup2(quiet, 2);
    }
    for (;;) {
      char byte;
      const ssize_t got = read(ends[0], &byte, 1);
      if (got == 0 || (got < 0 && errno != EINTR)) break;
    }
    execlp("rm", "rm", "-rf", path.c_str(), static_cast<char*>(nullptr));
    _exit(1);
  }
  close(ends[0]);
  fcntl(ends[1], F_SETFD, FD_CLOEXEC);  // programs this process starts do not keep it open
}

// A fresh directory under /tmp, one per process, removed at exit and by a
// watcher process after a crash. The library's temporary files go to its
// "tmp" subdirectory (TMPDIR), so they go with it.
inline std::string MakeScratchDirectory(const char* tag) {
  static std::string made;
  std::string path = "/tmp/ornamail-fuzz-" + std::string(tag) + "-" + std::to_string(getpid());
  RemoveTree(path);
  std::string temp = path + "/tmp";
  if (mkdir(path.c_str(), 0700) != 0 || mkdir(temp.c_str(), 0700) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
  setenv("TMPDIR", temp.c_str(), 1);
  made = path;
  RemoveWhenThisProcessEnds(path);
  std::atexit([] { RemoveTree(made); });
  return path;
}

}  // namespace ornamail_fuzz

#endif  // ORNAMAIL_FUZZ_FUZZ_SUPPORT_H
