// Attaching and extracting a 100 MB file as base64 and as uuencoded text.
// The figures count the bytes of the file itself per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "ornamail.h"

namespace {

// Counted in binary megabytes: 104,857,600 bytes.
constexpr size_t kFileSize = 100u * 1024 * 1024;

// A directory with the 100 MB file of random bytes, made once for the run
// and removed at exit.
class BenchFiles {
 public:
  // The seed is fixed, so the payload is identical from run to run; just the directory name is
  // random, which keeps concurrent runs apart.
  BenchFiles() {
    directory_ = std::filesystem::temp_directory_path() /
                 ("ornamail-attach-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(directory_);
    source_ = (directory_ / "payload.bin").string();
    std::mt19937_64 random(42);
    std::string bytes(kFileSize, '\0');
    // Eight bytes come from one draw, low byte first. The size is a multiple of 8, so no tail is
    // left unfilled.
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      const uint64_t word = random();
      for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<char>(word >> (8 * k));
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a benchmark reads it.
    std::ofstream(source_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    MimeInitializeA(nullptr, nullptr);
  }
  // The library stays initialised until the process ends.
  ~BenchFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  const std::string& source() const { return source_; }
  std::string Target() const { return (directory_ / "extracted.bin").string(); }

 private:
  std::filesystem::path directory_;
  std::string source_;
};

// Built on the first call and shared by later ones. AttachFile and ExtractFile call it ahead of
// their timing loops, so writing the file and initialising the library stay out of the figures and
// precede the first MimeCreateMessage.
BenchFiles& Files() {
  static BenchFiles files;
  return files;
}

void AttachFile(benchmark::State& state, unsigned option) {
  const std::string& source = Files().source();
  for (auto _ : state) {
    const MessageHandle h = MimeCreateMessage();
    if (MimeAttachFileExA(h, source.c_str(), option) != 1) state.SkipWithError("attach failed");
    // Deleting inside the loop keeps one message alive at a time, and the pause keeps the cost of
    // freeing it out of the figures.
    state.PauseTiming();
    MimeDeleteMessage(h);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

void ExtractFile(benchmark::State& state, unsigned option) {
  const std::string& source = Files().source();
  const std::string target = Files().Target();
  const MessageHandle h = MimeCreateMessage();
  // Attached once before timing; the iterations then extract from this same message and overwrite
  // the same target.
  if (MimeAttachFileExA(h, source.c_str(), option) != 1) state.SkipWithError("attach failed");
  for (auto _ : state) {
    if (MimeExtractFileA(h, target.c_str()) != 1) state.SkipWithError("extract failed");
  }
  MimeDeleteMessage(h);
  std::remove(target.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

void BM_AttachBase64(benchmark::State& state) { AttachFile(state, MIME_ATTACH_BASE64); }
void BM_AttachUuencode(benchmark::State& state) { AttachFile(state, MIME_ATTACH_UUENCODE); }
void BM_ExtractBase64(benchmark::State& state) { ExtractFile(state, MIME_ATTACH_BASE64); }
void BM_ExtractUuencode(benchmark::State& state) { ExtractFile(state, MIME_ATTACH_UUENCODE); }

// Real time bases the rate on the wall clock, so waiting for the disk counts too.
BENCHMARK(BM_AttachBase64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AttachUuencode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExtractBase64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExtractUuencode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
