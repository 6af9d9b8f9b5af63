/*
 * Tests standard error for a terminal and stops the C runtime from translating line ends on
 * standard input and output.
 */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "console.h"

namespace ornamail_tool {

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace ornamail_tool
