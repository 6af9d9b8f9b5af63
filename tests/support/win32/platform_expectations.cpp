// The Windows answers of the per-platform expectations.
#include "support/platform_expectations.h"

#include <stdlib.h>

namespace ornamail_test {

// _putenv changes the C runtime's copy and the process environment both.
void SetVariable(const char* name, const std::string& value) { _putenv((std::string(name) + "=" + value).c_str()); }

void UnsetVariable(const char* name) { _putenv((std::string(name) + "=").c_str()); }

std::vector<const char*> TempDirectoryVariables() { return {"TMP", "TEMP"}; }

char EuroSignInAnsi() { return '\x80'; }

MIMEWCHAR EuroSignReadBack() { return u'\u20AC'; }

bool FollowsTzDaylightRules() { return false; }

}  // namespace ornamail_test
