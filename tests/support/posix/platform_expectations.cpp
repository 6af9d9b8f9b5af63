// The POSIX answers of the per-platform expectations.
#include "support/platform_expectations.h"

#include <stdlib.h>

namespace ornamail_test {

void SetVariable(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

void UnsetVariable(const char* name) { unsetenv(name); }

std::vector<const char*> TempDirectoryVariables() { return {"TMPDIR"}; }

char EuroSignInAnsi() { return '?'; }

MIMEWCHAR EuroSignReadBack() { return u'?'; }

bool FollowsTzDaylightRules() { return true; }

}  // namespace ornamail_test
