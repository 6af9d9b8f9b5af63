/*
 * Times a callable on the monotonic clock, and measures its peak memory in a forked child that
 * reads its own figures from /proc. The child sends one int64_t through a pipe and ends; the
 * parent reads it and then reaps the child. The order in the child matters: the peak is reset, the
 * current size is noted, and only then does the work run.
 */
#include "bench/compare/measure.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace compare {

namespace {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"), or -1.
int64_t StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':') {
      return std::stoll(line.substr(length + 1)) * 1024;
    }
  }
  return -1;
}

// Sets the peak resident size back to the current one.
void ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

}  // namespace

double TimeOnce(const std::function<bool()>& work) {
  const auto start = std::chrono::steady_clock::now();
  const bool ok = work();
  const auto stop = std::chrono::steady_clock::now();
  if (!ok) return -1;
  return std::chrono::duration<double>(stop - start).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int64_t PeakMemoryGrowth(const std::function<bool()>& work) {
  int channel[2];
  if (pipe(channel) != 0) return -1;
  // Empties the stdio buffers, so the child gets no copy of pending output.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(channel[0]);
    close(channel[1]);
    return -1;
  }
  if (child == 0) {
    close(channel[0]);
    ResetPeakMemory();
    const int64_t before = StatusKilobytes("VmRSS");
    int64_t growth = work() ? StatusKilobytes("VmHWM") - before : -1;
    // -1 is kept for failure. Success gives a multiple of 1024, so a lower value means the peak
    // read below the start, and it becomes 0.
    if (growth < -1) growth = 0;
    ssize_t ignored = write(channel[1], &growth, sizeof growth);
    (void)ignored;
    _exit(0);
  }
  // With this end left open, read would wait forever if the child died without writing.
  close(channel[1]);
  int64_t growth = -1;
  if (read(channel[0], &growth, sizeof growth) != static_cast<ssize_t>(sizeof growth)) growth = -1;
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return growth;
}

}  // namespace compare
