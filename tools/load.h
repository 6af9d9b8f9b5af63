// Loading the one message a command works on, from a file or from
// standard input, with every failure reported.
#ifndef ORNAMAIL_TOOLS_LOAD_H
#define ORNAMAIL_TOOLS_LOAD_H

#include <string>

#include "message.h"
#include "scratch.h"

namespace ornamail_tool {

// The name a file argument is reported by ("standard input" for "-").
std::string DisplayName(const std::string& file);

// Loads `file` ("-": standard input, through a file in `scratch`) into
// `message`. False, with the failure reported, when the library could
// not make `message`, the file cannot be read, the library cannot import
// it or it is no mail message.
bool LoadMessage(const std::string& file, const ScratchDirectory& scratch, Message* message);

// Selects part `index`, reporting a part the message does not have.
bool SelectReportedPart(Message* message, int index, const std::string& file);

}  // namespace ornamail_tool

#endif  // ORNAMAIL_TOOLS_LOAD_H
