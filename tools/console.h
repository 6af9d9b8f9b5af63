// The few services of the system the tool needs beyond standard C++: one
// implementation per system in platform/<system>/console.cpp, chosen by
// the build.
#ifndef ORNAMAIL_TOOLS_CONSOLE_H
#define ORNAMAIL_TOOLS_CONSOLE_H

namespace ornamail_tool {

// True when standard error is a terminal, where a progress line may be
// drawn; false for a file or a pipe.
bool StandardErrorIsTerminal();

// Makes standard input and output carry bytes as they are (no line-end
// translation), so that messages pass through pipes unchanged.
void UseBinaryStandardStreams();

}  // namespace ornamail_tool

#endif  // ORNAMAIL_TOOLS_CONSOLE_H
