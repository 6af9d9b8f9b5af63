// The commands of the ornamail program: each takes its parsed options and
// returns the program's exit code (report.h).
#ifndef ORNAMAIL_TOOLS_COMMANDS_H
#define ORNAMAIL_TOOLS_COMMANDS_H

#include <optional>
#include <string>
#include <vector>

namespace ornamail_tool {

struct ShowOptions {
  std::string file;         // a path, or "-" for standard input
  std::optional<int> part;  // show this part's fields instead of the main ones
  bool raw = false;         // fields as stored instead of decoded
};
int RunShow(const ShowOptions& options);

struct ExtractOptions {
  std::string file;
  std::string directory = ".";
  std::vector<int> parts;  // none: every attachment
  bool force = false;      // replace files that exist
};
int RunExtract(const ExtractOptions& options);

struct ComposeOptions {
  std::string from;
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::string subject;
  std::optional<std::string> date;
  std::optional<std::string> body;  // a path, or "-"
  std::optional<std::string> html;
  std::vector<std::string> attachments;  // PATH, PATH:base64 or PATH:uuencode
  std::string output = "-";
};
int RunCompose(const ComposeOptions& options);

struct HeadersOptions {
  std::string file;
  int part = 0;
  std::vector<std::string> names;  // none: every field
};
int RunHeaders(const HeadersOptions& options);

int RunDate(const std::vector<std::string>& texts);
// What is said of a date text the library cannot read.
constexpr char kNoDate[] = "is no date the library can read (or outside 1970 to 2038)";
int RunType(const std::vector<std::string>& files);

// Each thread of a scan holds one message; the library has room for 256.
constexpr int kMaxScanJobs = 128;

struct ScanOptions {
  std::vector<std::string> paths;
  bool json = false;
  int jobs = 0;  // 0: one per processor
};
int RunScan(const ScanOptions& options);

}  // namespace ornamail_tool

#endif  // ORNAMAIL_TOOLS_COMMANDS_H
