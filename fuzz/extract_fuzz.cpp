// Parses a message and extracts every part, once into a named target in a
// scratch directory and once under the part's own attached file name with
// the scratch directory as the current directory for that call. Afterwards the scratch
// directory may hold only regular files, and nothing else may have
// appeared: no directory, no file beside it, no temporary file left over.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ornamail.h"

namespace {

std::string g_root;     // holds only "scratch" and "tmp"
std::string g_scratch;  // targets and the current directory
std::string g_temp;     // TMPDIR: must be empty after every call
int g_scratchDirectory = -1;  // open descriptor of g_scratch

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// Checks the layout and empties the scratch directory for the next input.
void CheckAndClean() {
  using ornamail_fuzz::DirectoryEntries;
  for (const std::string& name : DirectoryEntries(g_root)) {
    if (name != "scratch" && name != "tmp") Fail("written beside the scratch directory: " + name);
  }
  const std::vector<std::string> temporary = DirectoryEntries(g_temp);
  if (!temporary.empty()) Fail("a temporary file remains: " + temporary[0]);
  for (const std::string& name : DirectoryEntries(g_scratch)) {
    std::string path = g_scratch + "/" + name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) Fail("not a regular file: " + path);
    unlink(path.c_str());
  }
}

}  // namespace

// A crash inside an extraction happens in the scratch directory, which
// goes away with the process: unless the command line says where crash
// inputs go, they go to the directory the fuzzer was started in.
void KeepArtifactsOutOfTheScratchDirectory(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0) return;
  }
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) Fail("cannot read the current directory");
  static std::string prefix = std::string("-artifact_prefix=") + here + "/";
  static std::vector<char*> arguments;
  arguments.assign(*argv, *argv + *argc);
  arguments.push_back(&prefix[0]);
  arguments.push_back(nullptr);
  *argc = static_cast<int>(arguments.size()) - 1;
  *argv = arguments.data();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KeepArtifactsOutOfTheScratchDirectory(argc, argv);
  g_root = ornamail_fuzz::MakeScratchDirectory("extract");
  g_scratch = g_root + "/scratch";
  g_temp = g_root + "/tmp";
  if (mkdir(g_scratch.c_str(), 0700) != 0) Fail("cannot make the scratch directories");
  g_scratchDirectory = open(g_scratch.c_str(), O_RDONLY | O_DIRECTORY);
  if (g_scratchDirectory < 0) Fail("cannot open the scratch directory");
  MimeInitializeA(nullptr, nullptr);
  return 0;
}

// Extracts the current part under its own name into the scratch directory,
// which is the current directory only for that call: the fuzzer reads and
// writes its corpus and artifacts by paths relative to its own.
void ExtractUnderItsOwnName(MessageHandle h) {
  int home = open(".", O_RDONLY | O_DIRECTORY);
  if (home < 0 || fchdir(g_scratchDirectory) != 0) Fail("cannot enter the scratch directory");
  MimeExtractFileA(h, nullptr);
  if (fchdir(home) != 0) Fail("cannot return from the scratch directory");
  close(home);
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
    ExtractUnderItsOwnName(h);
    CheckAndClean();
  }
  MimeDeleteMessage(h);
  return 0;
}
