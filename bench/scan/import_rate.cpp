// The library's own import speed over a folder of message files, the
// yardstick of `ornamail scan`: each thread imports its share of the
// files (file k goes to thread k mod T) into a message of its own.
//
//     ornamail_import_rate FOLDER ROUNDS THREADS...
//
// FOLDER holds the messages (a Maildir's cur/, for instance). Prints one
// line per thread count: the best and median of ROUNDS runs, in MB/s of
// message text.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Seconds for one round with `threads` threads; failures counted.
double Round(const Folder& folder, int threads, std::atomic<int>* failures) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      MessageHandle h = MimeCreateMessage();
      for (size_t k = static_cast<size_t>(t); k < folder.files.size(); k += static_cast<size_t>(threads)) {
        if (MimeImportMessageA(h, folder.files[k].c_str()) != 1) ++*failures;
      }
      MimeDeleteMessage(h);
    });
  }
  for (std::thread& worker : workers) worker.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s FOLDER ROUNDS THREADS...\n", argv[0]);
    return 2;
  }
  const Folder folder = ReadFolder(argv[1]);
  const int rounds = std::max(1, std::atoi(argv[2]));
  MimeInitializeA(nullptr, nullptr);
  std::atomic<int> failures{0};
  for (int i = 3; i < argc; ++i) {
    const int threads = std::max(1, std::atoi(argv[i]));
    Round(folder, threads, &failures);  // warm-up: the files into the page cache
    std::vector<double> seconds;
    for (int r = 0; r < rounds; ++r) seconds.push_back(Round(folder, threads, &failures));
    std::sort(seconds.begin(), seconds.end());
    const double megabytes = static_cast<double>(folder.bytes) / 1e6;
    std::printf("import threads=%d files=%zu MB=%.1f best=%.1f median=%.1f MB/s\n", threads, folder.files.size(),
                megabytes, megabytes / seconds.front(), megabytes / seconds[seconds.size() / 2]);
  }
  MimeUninitialize();
  if (failures != 0) std::fprintf(stderr, "%d imports failed\n", failures.load());
  return failures != 0 ? 1 : 0;
}
