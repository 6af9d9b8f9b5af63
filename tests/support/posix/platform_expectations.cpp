// The POSIX answers of the per-platform expectations.
#include "support/platform_expectations.h"

#include <stdlib.h>

#include <cstdio>

#include <map>

#include "support/test_support.h"

namespace ornamail_test {

void SetVariable(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

void UnsetVariable(const char* name) { unsetenv(name); }

std::vector<const char*> TempDirectoryVariables() { return {"TMPDIR"}; }

char EuroSignInAnsi() { return '?'; }

std::u16string AnsiReadsAs(const std::string& bytes) {
  std::u16string text;
  for (unsigned char c : bytes) text.push_back(c);
  return text;
}

bool SystemConvertsCharset(const char*) { return true; }

bool FollowsTzDaylightRules() { return true; }

bool FileNamesMayHoldAnyByte() { return true; }

std::string FileNameOnlyACallerGives() { return "given\x01 name ."; }

bool FileNamesMayHoldQuotes() { return true; }

FILE* OpenCommandPipe(const char* command) { return popen(command, "r"); }

int CloseCommandPipe(FILE* pipe) { return pclose(pipe); }

// The registry is a mime.types file in a directory of the object's own,
// named by ORNAMAIL_MIME_TYPES and written anew at every change; an
// extension is listed without its full stop.
struct ScopedRegistry::Entries {
  ScratchDir dir;
  std::map<std::string, std::string> types;  // extension with its full stop -> type
  ScopedEnvironment variable{"ORNAMAIL_MIME_TYPES", ""};

  void Write() {
    std::string contents;
    for (const auto& entry : types) contents += entry.second + " " + entry.first.substr(1) + "\n";
    const std::string path = dir.File("mime.types");
    WriteFile(path, contents);
    SetVariable("ORNAMAIL_MIME_TYPES", path);
  }
};

ScopedRegistry::ScopedRegistry() : entries_(std::make_unique<Entries>()) { entries_->Write(); }

ScopedRegistry::~ScopedRegistry() = default;

void ScopedRegistry::Register(const std::string& extension, const std::string& type) {
  entries_->types[extension] = type;
  entries_->Write();
}

void ScopedRegistry::Forget(const std::string& extension) {
  entries_->types.erase(extension);
  entries_->Write();
}

}  // namespace ornamail_test
