// ornamail headers, date and type: single facts the library reads.
#include <string>
#include <vector>

#include "commands.h"
#include "load.h"
#include "output.h"
#include "report.h"

namespace ornamail_tool {

int RunHeaders(const HeadersOptions& options) {
  // Declared before the message, so it is destroyed after it.
  ScratchDirectory scratch;
  Message message;
  if (!LoadMessage(options.file, scratch, &message)) return kExitFailed;
  // Fields and Header take no part number and answer for the selected part, so the selection has
  // to come first.
  if (!SelectReportedPart(&message, options.part, options.file)) return kExitFailed;
  if (options.names.empty()) {
    for (const Field& field : message.Fields()) PrintLine(Printable(field.first + ": " + field.second));
    return kExitDone;
  }
  int code = kExitDone;
  for (const std::string& name : options.names) {
    // A value that is present but empty counts as found and prints an empty line.
    const std::optional<std::string> value = message.Header(name.c_str());
    if (value) {
      PrintLine(Printable(*value));
    } else {
      ReportFailure(DisplayName(options.file), "part " + std::to_string(options.part) + " has no field " + name,
                    LastLibraryError());
      // A missing field does not end the loop: the names after it are still looked up, and the
      // exit code tells of the failure.
      code = kExitFailed;
    }
  }
  return code;
}

int RunDate(const std::vector<std::string>& texts) {
  int code = kExitDone;
  for (const std::string& text : texts) {
    const std::optional<std::string> date = NormalisedDate(text);
    if (date) {
      PrintLine(*date);
    } else {
      ReportProblem("'" + Printable(text) + "'", kNoDate);
      // One text without a date fails the command, but the texts after it are still handled.
      code = kExitFailed;
    }
  }
  return code;
}

int RunType(const std::vector<std::string>& files) {
  Message message;
  // No file is loaded into this message; it only serves to ask the library for content types, so
  // one check covers the whole loop.
  if (!message.valid()) {
    ReportFailure("type", "no message can be made", LastLibraryError());
    return kExitFailed;
  }
  int code = kExitDone;
  for (const std::string& file : files) {
    // The library answers for a name by its extension alone; a file that
    // is not there has no type.
    const std::string problem = FileProblem(file);
    if (!problem.empty()) {
      ReportProblem(file, problem);
      code = kExitFailed;
      continue;
    }
    const std::optional<std::string> type = message.FileContentType(file);
    if (!type) {
      ReportProblem(file, "has no content type the library knows");
      code = kExitFailed;
      continue;
    }
    PrintLine(Printable(file + ": " + *type));
  }
  return code;
}

}  // namespace ornamail_tool
