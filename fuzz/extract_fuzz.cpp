// Parses a message and extracts every part, once into a named target in a
// scratch directory and once under the part's own attached file name with
// the scratch directory as the current directory. Afterwards the scratch
// directory may hold only regular files, and nothing else may have
// appeared: no directory, no file beside it, no temporary file left over.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ornamail.h"

namespace {

std::string g_root;     // holds only "scratch" and "tmp"
std::string g_scratch;  // targets and the current directory
std::string g_temp;     // TMPDIR: must be empty after every call

std::vector<std::string> Entries(const std::string& path) {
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

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// Checks the layout and empties the scratch directory for the next input.
void CheckAndClean() {
  for (const std::string& name : Entries(g_root)) {
    if (name != "scratch" && name != "tmp") Fail("written beside the scratch directory: " + name);
  }
  if (!Entries(g_temp).empty()) Fail("a temporary file remains: " + Entries(g_temp)[0]);
  for (const std::string& name : Entries(g_scratch)) {
    std::string path = g_scratch + "/" + name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) Fail("not a regular file: " + path);
    unlink(path.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_root = ornamail_fuzz::MakeScratchDirectory("extract");
  g_scratch = g_root + "/scratch";
  g_temp = g_root + "/tmp";
  if (mkdir(g_scratch.c_str(), 0700) != 0 || mkdir(g_temp.c_str(), 0700) != 0 || chdir(g_scratch.c_str()) != 0) {
    Fail("cannot make the scratch directories");
  }
  setenv("TMPDIR", g_temp.c_str(), 1);
  MimeInitializeA(nullptr, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > static_cast<size_t>(INT32_MAX)) return 0;
  MessageHandle h = MimeCreateMessage();
  if (h == -1) std::abort();
  MimeResetMessage(h);
  if (MimeParseBufferA(h, reinterpret_cast<const char*>(data), static_cast<int>(size)) == 1) {
    MimeParseBufferA(h, "\r\n", 2);
  }
  int parts = MimeGetMessagePartCount(h);
  for (int i = 0; i < parts; ++i) {
    if (MimeSetMessagePart(h, i) < 0) continue;
    std::string target = g_scratch + "/part" + std::to_string(i);
    MimeExtractFileA(h, target.c_str());
    MimeExtractFileA(h, nullptr);
    CheckAndClean();
  }
  MimeDeleteMessage(h);
  return 0;
}
