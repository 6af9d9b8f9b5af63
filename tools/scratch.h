// A private directory for the files the tool hands to the library and
// takes back (exports for standard output, decoded parts, standard input
// as a file), removed with everything in it when the object goes.
#ifndef ORNAMAIL_TOOLS_SCRATCH_H
#define ORNAMAIL_TOOLS_SCRATCH_H

#include <string>

namespace ornamail_tool {

class ScratchDirectory {
 public:
  // A new directory inside `parent`, or inside the system's temporary
  // directory when `parent` is empty; ok() is false when none can be made.
  explicit ScratchDirectory(const std::string& parent = std::string());
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Copies standard input into `path`; false when it cannot be written.
bool CopyStandardInputTo(const std::string& path);
// Copies the file at `path` to standard output; false on failure.
bool CopyFileToStandardOutput(const std::string& path);

}  // namespace ornamail_tool

#endif  // ORNAMAIL_TOOLS_SCRATCH_H
