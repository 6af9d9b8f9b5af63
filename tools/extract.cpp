// ornamail extract: attachments into files.
#include <filesystem>
#include <string>
#include <vector>

#include "commands.h"
#include "load.h"
#include "output.h"
#include "parts.h"
#include "report.h"

namespace ornamail_tool {

namespace fs = std::filesystem;

namespace {

bool IsMultipart(const Message& message) {
  return IsMultipartType(MediaTypeOf(message.Header("Content-Type").value_or(std::string())));
}

// The parts to extract: those asked for, or every part with a name that
// is not a multipart container.
std::vector<int> PartsToExtract(Message& message, const ExtractOptions& options) {
  if (!options.parts.empty()) return options.parts;
  std::vector<int> parts;
  for (int index = 0; index < message.PartCount(); ++index) {
    if (message.SelectPart(index) && !IsMultipart(message) && message.AttachedFileName()) parts.push_back(index);
  }
  return parts;
}

// Makes `path` the current directory while it lives: the library writes a
// part under its own name into the current directory.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const fs::path& path, std::error_code& error) : old_(fs::current_path(error)) {
    if (!error) fs::current_path(path, error);
    changed_ = !error;
  }
  ~CurrentDirectory() {
    std::error_code ignored;
    if (changed_) fs::current_path(old_, ignored);
  }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  fs::path old_;
  bool changed_ = false;
};

// The one file in `directory`, or an empty path.
fs::path OnlyFileIn(const fs::path& directory) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error)) return entry.path();
  return fs::path();
}

class Extractor {
 public:
  Extractor(Message& message, const ExtractOptions& options, const ScratchDirectory& landing)
      : message_(message), options_(options), landing_(fs::absolute(fs::u8path(landing.path()))) {}

  // Extracts part `index` and moves it into the directory; false with the
  // failure reported.
  bool Extract(int index) {
    const std::string subject = DisplayName(options_.file) + ": part " + std::to_string(index);
    if (!SelectReportedPart(&message_, index, options_.file)) return false;
    if (IsMultipart(message_)) {
      ReportProblem(subject, "is a multipart container, with no content of its own");
      return false;
    }
    if (!DecodeIntoLanding(index)) {
      ReportFailure(subject, "cannot be extracted", LastLibraryError());
      Clean();
      return false;
    }
    const fs::path written = OnlyFileIn(landing_);
    const fs::path target = fs::u8path(options_.directory) / written.filename();
    std::error_code error;
    if (!options_.force && fs::exists(fs::symlink_status(target, error))) {
      ReportProblem(subject, target.u8string() + " exists (--force replaces it)");
      Clean();
      return false;
    }
    fs::rename(written, target, error);
    if (error) {
      ReportProblem(subject, "cannot be written to " + target.u8string() + ": " + error.message());
      Clean();
      return false;
    }
    PrintLine(Printable(target.u8string()));
    return true;
  }

 private:
  // Lets the library write the part under its name, as it reduces it, in
  // the landing directory; a part without a usable name becomes part-N.
  bool DecodeIntoLanding(int index) {
    std::error_code error;
    {
      CurrentDirectory inLanding(landing_, error);
      if (error) return false;
      if (message_.Extract(std::string())) return true;
    }
    if (MimeGetLastError() != MIME_ERROR_INVALID_FILE_NAME) return false;
    Clean();
    return message_.Extract((landing_ / ("part-" + std::to_string(index))).u8string());
  }

  void Clean() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(landing_, error)) fs::remove_all(entry.path(), error);
  }

  Message& message_;
  const ExtractOptions& options_;
  fs::path landing_;
};

}  // namespace

int RunExtract(const ExtractOptions& options) {
  ScratchDirectory scratch;
  Message message;
  if (!LoadMessage(options.file, scratch, &message)) return kExitFailed;
  std::error_code error;
  fs::create_directories(fs::u8path(options.directory), error);
  // The files land beside their targets first, so that moving them is a
  // rename on one file system.
  ScratchDirectory landing(options.directory);
  if (error || !landing.ok()) {
    ReportProblem(options.directory, "cannot be written into" + (error ? ": " + error.message() : std::string()));
    return kExitFailed;
  }
  Extractor extractor(message, options, landing);
  int code = kExitDone;
  for (int index : PartsToExtract(message, options)) {
    if (!extractor.Extract(index)) code = kExitFailed;
  }
  return code;
}

}  // namespace ornamail_tool
