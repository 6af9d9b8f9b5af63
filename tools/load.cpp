/*
 * Brings one message from a file or standard input into the library and reports failures under the
 * name the user gave. LoadMessage first makes sure of the message object, then settles on a path
 * on disk, imports it, and last looks at its first bytes to refuse files that are not mail.
 */
#include "load.h"

#include <filesystem>
#include <fstream>

#include "mailbox.h"
#include "report.h"

namespace ornamail_tool {

namespace {

// The most bytes of a file looked at to tell whether it is a message.
constexpr size_t kFirstLineLimit = 4096;

std::string FirstBytesOf(const std::string& path) {
  std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
  std::string bytes(kFirstLineLimit, '\0');
  // A file shorter than the limit fails this read, yet gcount tells how much arrived; a file that
  // cannot be opened gives an empty string.
  file.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(file.gcount()));
  return bytes;
}

}  // namespace

std::string DisplayName(const std::string& file) { return file == "-" ? "standard input" : file; }

bool LoadMessage(const std::string& file, const ScratchDirectory& scratch, Message* message) {
  const std::string name = DisplayName(file);
  if (!message->valid()) {
    ReportFailure(name, "no message can be made", LastLibraryError());
    return false;
  }
  std::string path = file;
  if (file == "-") {
    path = scratch.File("standard-input.eml");
    if (!scratch.ok() || !CopyStandardInputTo(path)) {
      ReportProblem(name, "cannot be copied into a temporary file");
      return false;
    }
  }
  if (!message->Import(path)) {
    // Taken before FileProblem runs, so that the error reported is the one the import left.
    const LibraryError error = LastLibraryError();
    const std::string problem = FileProblem(path);
    ReportFailure(name, problem.empty() ? "cannot be imported" : problem, error);
    return false;
  }
  // This reads `path`, not `file`, so a message from standard input is checked through its copy.
  if (!StartsLikeMessage(FirstBytesOf(path))) {
    ReportFailure(name, "not a mail message", LibraryErrorFor(MIME_ERROR_PARSE_MESSAGE));
    return false;
  }
  return true;
}

bool SelectReportedPart(Message* message, int index, const std::string& file) {
  if (message->SelectPart(index)) return true;
  ReportFailure(DisplayName(file), "no part " + std::to_string(index), LastLibraryError());
  return false;
}

}  // namespace ornamail_tool
