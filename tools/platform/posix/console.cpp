#include <unistd.h>

#include "console.h"

namespace ornamail_tool {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

// POSIX streams are bytes already.
void UseBinaryStandardStreams() {}

}  // namespace ornamail_tool
