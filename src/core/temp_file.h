// Temporary files, made one way for the whole library: a new, empty file
// with the prefix "msg" and a unique name, created atomically and readable
// only by its owner, in the system's temporary directory, or in the current
// directory when the system names none. A directory that is named but
// cannot take a new file (missing, not writable) fails the making; every
// caller then fails with its own error code.
#ifndef ORNAMAIL_CORE_TEMP_FILE_H
#define ORNAMAIL_CORE_TEMP_FILE_H

#include <cstddef>

#include "core/limits.h"

namespace ornamail {

// Makes a temporary file and writes its full path into `buffer` of `size`
// bytes (kTempPathSize is enough for the system's usual directories).
// Returns 1, or 0 when no file could be made. The caller deletes the file.
int MakeTempFileName(char* buffer, size_t size);

// True when a temporary file can be made now: one is made and deleted at
// once. Work that needs no temporary file of its own asks this where it
// used to make one, so it still fails wherever temporary files cannot be
// made, with the same error code.
bool TemporaryFileCanBeMade();

// A temporary file that lives for one call: deleted when the object goes
// out of scope, on every path.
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

#endif  // ORNAMAIL_CORE_TEMP_FILE_H
