// What the tests need of the platform where the backends differ, said once.
// tests/support/posix/ and tests/support/win32/ each answer all of it, and
// CMake builds the one that matches the library's backend; no test branches
// on the platform itself.
#ifndef ORNAMAIL_TESTS_SUPPORT_PLATFORM_EXPECTATIONS_H
#define ORNAMAIL_TESTS_SUPPORT_PLATFORM_EXPECTATIONS_H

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
// none: ISO-8859-1 on Linux; 0x80 in Windows-1252), and the wide character
// that byte reads back as.
char EuroSignInAnsi();
MIMEWCHAR EuroSignReadBack();

// Whether local time follows the daylight-saving rule of a POSIX TZ value
// such as "CET-1CEST,M3.5.0,M10.5.0/3". Windows' C runtime reads only the
// names and the offset of a TZ value and applies rules of its own.
bool FollowsTzDaylightRules();

}  // namespace ornamail_test

#endif  // ORNAMAIL_TESTS_SUPPORT_PLATFORM_EXPECTATIONS_H
