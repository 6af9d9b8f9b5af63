// A temporary file that lives for one call: made in the system's temporary
// directory and deleted when the object goes out of scope, on every path.
#ifndef ORNAMAIL_ATTACH_TEMP_FILE_H
#define ORNAMAIL_ATTACH_TEMP_FILE_H

#include "attach/file_codecs.h"

namespace ornamail {

// Invariant: made() is true exactly while the file named by path() exists
// because of this object and has not been removed yet.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() { Remove(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates the empty file; false when none could be made.
  bool Make();
  // Deletes the file now, if it was made.
  void Remove();

  bool made() const { return made_; }
  const char* path() const { return path_; }

 private:
  char path_[kTempPathSize] = {};
  bool made_ = false;
};

}  // namespace ornamail

#endif  // ORNAMAIL_ATTACH_TEMP_FILE_H
