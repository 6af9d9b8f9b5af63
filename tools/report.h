// Exit codes and the messages on standard error: each names its subject
// (a file, a part, an argument) and, where the library failed, the
// library's error text and code.
#ifndef ORNAMAIL_TOOLS_REPORT_H
#define ORNAMAIL_TOOLS_REPORT_H

#include <string>

#include "message.h"

namespace ornamail_tool {

enum ExitCode {
  kExitDone = 0,    // everything asked for was done
  kExitFailed = 1,  // a file, a message or a part failed; the rest was done
  kExitUsage = 2,   // the command line was wrong; nothing was done
};

// "ornamail: SUBJECT: WHAT"
void ReportProblem(const std::string& subject, const std::string& what);
// "ornamail: SUBJECT: WHAT: TEXT (CODE)"
void ReportFailure(const std::string& subject, const std::string& what, const LibraryError& error);
// The line ReportFailure writes, without its line feed, for a caller
// that writes it later.
std::string FailureLine(const std::string& subject, const std::string& what, const LibraryError& error);
// Writes `line` and a line feed to standard error.
void ReportLine(const std::string& line);
// What is wrong with `path` as a file to read: "no such file", "is a
// directory", "not a regular file", or "" when it is a regular file.
std::string FileProblem(const std::string& path);

}  // namespace ornamail_tool

#endif  // ORNAMAIL_TOOLS_REPORT_H
