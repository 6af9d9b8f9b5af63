// Text for standard output.
#ifndef ORNAMAIL_TOOLS_OUTPUT_H
#define ORNAMAIL_TOOLS_OUTPUT_H

#include <string>
#include <string_view>

namespace ornamail_tool {

// `text` (UTF-8) with every control character but the tab shown as
// U+FFFD, so that a hostile message cannot send a terminal its escape
// sequences or break a line of the output.
std::string Printable(std::string_view text);

// Writes `line` and a line feed to standard output.
void PrintLine(const std::string& line);

}  // namespace ornamail_tool

#endif  // ORNAMAIL_TOOLS_OUTPUT_H
