// The library's own import speed over a folder of message files, the
// yardstick of `ornamail scan`: each thread imports its share of the
// files (file k goes to thread k mod T) into a message of its own.
//
//     ornamail_import_rate [--extract] FOLDER ROUNDS THREADS...
//
// FOLDER holds the messages (a Maildir's cur/, for instance). Prints one
// line per thread count: the best and median of ROUNDS runs, in MB/s of
// message text. With --extract each import is followed by the extraction
// of every part that is not a multipart container into a scratch file of
// the thread's, the decoding that scan's sizes and digests need.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ornamail.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  std::vector<std::string> files;
  uint64_t bytes = 0;
};

Folder ReadFolder(const fs::path& folder) {
  Folder result;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    result.files.push_back(entry.path().string());
    result.bytes += entry.file_size();
  }
  std::sort(result.files.begin(), result.files.end());
  return result;
}

// Extracts every part of `h` that is not a multipart container into
// `scratch`.
void ExtractParts(MessageHandle h, const std::string& scratch) {
  const int count = MimeGetMessagePartCount(h);
  for (int part = 0; part < count; ++part) {
    if (MimeSetMessagePart(h, part) == -1) continue;
    const char* type = MimeGetMessageHeaderA(h, "Content-Type");
    if (type != nullptr && std::strncmp(type, "multipart/", 10) == 0) continue;
    // A new file each time, as scan makes one: rewriting a truncated file
    // can make the file system write it to disk as it is closed.
    MimeExtractFileA(h, scratch.c_str());
    std::remove(scratch.c_str());
  }
}

// Seconds for one round with `threads` threads; failures counted.
double Round(const Folder& folder, int threads, bool extract, std::atomic<int>* failures) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      const std::string scratch = (fs::temp_directory_path() / ("ornamail-import-rate-" + std::to_string(t))).string();
      MessageHandle h = MimeCreateMessage();
      for (size_t k = static_cast<size_t>(t); k < folder.files.size(); k += static_cast<size_t>(threads)) {
        if (MimeImportMessageA(h, folder.files[k].c_str()) != 1) {
          ++*failures;
        } else if (extract) {
          ExtractParts(h, scratch);
        }
      }
      MimeDeleteMessage(h);
      std::error_code ignored;
      fs::remove(scratch, ignored);
    });
  }
  for (std::thread& worker : workers) worker.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool extract = argc > 1 && std::strcmp(argv[1], "--extract") == 0;
  if (extract) {
    --argc;
    ++argv;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s [--extract] FOLDER ROUNDS THREADS...\n", argv[0]);
    return 2;
  }
  const Folder folder = ReadFolder(argv[1]);
  const int rounds = std::max(1, std::atoi(argv[2]));
  MimeInitializeA(nullptr, nullptr);
  std::atomic<int> failures{0};
  for (int i = 3; i < argc; ++i) {
    const int threads = std::max(1, std::atoi(argv[i]));
    Round(folder, threads, extract, &failures);  // warm-up: the files into the page cache
    std::vector<double> seconds;
    for (int r = 0; r < rounds; ++r) seconds.push_back(Round(folder, threads, extract, &failures));
    std::sort(seconds.begin(), seconds.end());
    const double megabytes = static_cast<double>(folder.bytes) / 1e6;
    std::printf("%s threads=%d files=%zu MB=%.1f best=%.1f median=%.1f MB/s\n", extract ? "import+extract" : "import",
                threads, folder.files.size(),
                megabytes, megabytes / seconds.front(), megabytes / seconds[seconds.size() / 2]);
  }
  MimeUninitialize();
  if (failures != 0) std::fprintf(stderr, "%d imports failed\n", failures.load());
  return failures != 0 ? 1 : 0;
}
