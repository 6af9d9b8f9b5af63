/*
 * Builds error lines and writes them to standard error. ReportFailure is FailureLine followed by
 * ReportLine, so a caller can also build a line first and write it later.
 */
#include "report.h"

#include <cstdio>
#include <filesystem>

namespace ornamail_tool {

namespace fs = std::filesystem;

void ReportProblem(const std::string& subject, const std::string& what) {
  std::fprintf(stderr, "ornamail: %s: %s\n", subject.c_str(), what.c_str());
}

void ReportFailure(const std::string& subject, const std::string& what, const LibraryError& error) {
  ReportLine(FailureLine(subject, what, error));
}

std::string FailureLine(const std::string& subject, const std::string& what, const LibraryError& error) {
  // Gives, for example, "ornamail: a.eml: cannot read: TEXT (5)", with the library's text and code
  // last.
  return "ornamail: " + subject + ": " + what + ": " + error.text + " (" + std::to_string(error.code) + ")";
}

void ReportLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

std::string FileProblem(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(fs::u8path(path), error);
  // Tested before the error code, which may also be set for a missing file.
  if (status.type() == fs::file_type::not_found) return "no such file";
  if (error) return error.message();
  if (status.type() == fs::file_type::directory) return "is a directory";
  if (status.type() != fs::file_type::regular) return "not a regular file";
  // An empty result means that the path names a regular file, not that it can be opened.
  return std::string();
}

}  // namespace ornamail_tool
