// What the tests need of the platform where the backends differ, said once.
// tests/support/posix/ and tests/support/win32/ each answer all of it, and
// CMake builds the one that matches the library's backend; no test branches
// on the platform itself.
#ifndef ORNAMAIL_TESTS_SUPPORT_PLATFORM_EXPECTATIONS_H
#define ORNAMAIL_TESTS_SUPPORT_PLATFORM_EXPECTATIONS_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ornamail.h"

namespace ornamail_test {

// Sets an environment variable of the process, for the C runtime and the
// system alike, or removes it. An empty value removes the variable where
// the platform has no empty ones (Windows).
void SetVariable(const char* name, const std::string& value);
void UnsetVariable(const char* name);

// The environment variables that name the temporary directory, in the
// order the system reads them: TMPDIR on Linux; TMP, then TEMP on Windows.
std::vector<const char*> TempDirectoryVariables();

// The ANSI code page's byte for the euro sign U+20AC ('?' where it has
// none: ISO-8859-1 on Linux; 0x80 in Windows-1252).
char EuroSignInAnsi();

// The characters the ANSI code page reads `bytes` as: what the library
// gives for text of no known charset.
std::u16string AnsiReadsAs(const std::string& bytes);

// Whether the system converts the charset of the library's table called
// `name`: always on Linux (glibc's iconv knows them all); on Windows when
// its code page is installed (Wine lacks ISO-2022-JP and GB18030, and no
// Windows has ISO-8859-10, -14 or -16).
bool SystemConvertsCharset(const char* name);

// Whether local time follows the daylight-saving rule of a POSIX TZ value
// such as "CET-1CEST,M3.5.0,M10.5.0/3". Windows' C runtime reads only the
// names and the offset of a TZ value and applies rules of its own.
bool FollowsTzDaylightRules();

// Whether a file name may hold line breaks and control bytes, and a path
// may run past a thousand bytes (Linux); Windows takes neither.
bool FileNamesMayHoldAnyByte();

// A file name the caller may give an extraction although a name from a
// message would be changed: control bytes and a trailing dot and blank on
// Linux; on Windows, which takes no such name, a plain one.
std::string FileNameOnlyACallerGives();

// Whether a file name may hold a double quote (not on Windows).
bool FileNamesMayHoldQuotes();

// Starts `command` through the system's command interpreter with a pipe
// from its standard output (null when it cannot be started), and closes
// that pipe, waiting for the command: 0 when it exited with 0.
FILE* OpenCommandPipe(const char* command);
int CloseCommandPipe(FILE* pipe);

// The content-type registry as a test needs it, for the object's lifetime:
// extensions (given with their full stop) registered with a type, and
// extensions of which it must know nothing although the system's own
// registry may. Everything is put back at destruction. On Linux the
// registry is a mime.types file of the object's own; on Windows the
// entries are written to HKEY_CLASSES_ROOT itself (the tests run in a
// private Wine prefix), and tests that use one hold the CTest resource
// lock "registry".
class ScopedRegistry {
 public:
  ScopedRegistry();
  ~ScopedRegistry();
  ScopedRegistry(const ScopedRegistry&) = delete;
  ScopedRegistry& operator=(const ScopedRegistry&) = delete;

  // From now on `extension` is registered as `type` (replacing an earlier
  // registration of it).
  void Register(const std::string& extension, const std::string& type);
  // From now on the registry answers nothing for `extension`.
  void Forget(const std::string& extension);

 private:
  struct Entries;  // the backend's record of what to write and to restore
  std::unique_ptr<Entries> entries_;
};

}  // namespace ornamail_test

#endif  // ORNAMAIL_TESTS_SUPPORT_PLATFORM_EXPECTATIONS_H
