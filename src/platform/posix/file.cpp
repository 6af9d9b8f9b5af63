// POSIX backend: files by path over file descriptors, the temporary
// directory and unique temporary files. A path's bytes go to the system as
// they stand, whether an A caller gave them or they are the UTF-8 of a W
// caller's path: Linux names files in bytes, UTF-8 by convention.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <new>

#include "platform/fault_seam.h"
#include "platform/path_text.h"
#include "platform/platform.h"

namespace ornamail {
namespace platform {

// An open file. Invariant: descriptor is open until FileClose frees the
// record.
struct File {
  int descriptor;
};

namespace {

// Takes ownership of the descriptor: it ends up in the returned record, or is closed here when the
// record cannot be allocated, so a caller never has one left to release. A negative descriptor, a
// failed open, becomes null.
File* Wrap(int descriptor) {
  if (descriptor < 0) return nullptr;
  File* file = new (std::nothrow) File{descriptor};
  if (file == nullptr) close(descriptor);
  return file;
}

// A signal can interrupt an open that blocks, such as one on a FIFO; that is no failure, so the
// call is repeated. Any other error comes back as -1.
int OpenRetrying(const char* path, int flags, mode_t mode) {
  int descriptor;
  do {
    descriptor = open(path, flags, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

bool IsDirectory(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

FileNameRules SystemFileNameRules() { return FileNameRules::kPosix; }

File* FileOpenRead(const Path& path) {
  if (path.text == nullptr || FileFaultDue(FileOperation::kOpenRead)) return nullptr;
  return Wrap(OpenRetrying(path.text, O_RDONLY | O_CLOEXEC, 0));
}

// An existing file is emptied as soon as it is opened, before anything is written. The mode 0666
// is narrowed by the process's umask and matters only for a file made here.
File* FileCreate(const Path& path) {
  if (path.text == nullptr || FileFaultDue(FileOperation::kCreate)) return nullptr;
  return Wrap(OpenRetrying(path.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

// Makes one successful read, so the count may be smaller than asked for before the end of the
// file; 0 means the end (or a size of 0) and -1 a failure. Callers loop until 0.
long FileRead(File* file, void* buffer, size_t size) {
  if (file == nullptr || (buffer == nullptr && size > 0)) return -1;
  if (FileFaultDue(FileOperation::kRead)) return -1;
  // The count has to fit both the long returned and read's own ssize_t result, so larger requests
  // are cut to the smaller limit.
  if (size > static_cast<size_t>(LONG_MAX)) size = static_cast<size_t>(LONG_MAX);
  if (size > static_cast<size_t>(SSIZE_MAX)) size = static_cast<size_t>(SSIZE_MAX);
  ssize_t count;
  do {
    count = read(file->descriptor, buffer, size);
  } while (count < 0 && errno == EINTR);
  return count < 0 ? -1 : static_cast<long>(count);
}

// True only when every byte has been handed to the system. On false a leading part may already be
// in the file, and the file position has moved past it.
bool FileWrite(File* file, const void* data, size_t size) {
  if (file == nullptr || (data == nullptr && size > 0)) return false;
  if (FileFaultDue(FileOperation::kWrite)) return false;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const size_t piece = size < static_cast<size_t>(SSIZE_MAX) ? size : static_cast<size_t>(SSIZE_MAX);
    const ssize_t count = write(file->descriptor, bytes, piece);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // No progress and no error: going on could loop forever.
    if (count == 0) return false;
    bytes += count;
    size -= static_cast<size_t>(count);
  }
  return true;
}

bool FileSeek(File* file, int64_t offset) {
  if (file == nullptr || offset < 0) return false;
  // Where off_t is narrower than 64 bits the cast can change the value; with 32 bits, 4294967296
  // would become 0. The comparison refuses such an offset instead of seeking elsewhere.
  const off_t position = static_cast<off_t>(offset);
  if (static_cast<int64_t>(position) != offset) return false;
  return lseek(file->descriptor, position, SEEK_SET) == position;
}

int64_t FileSize(File* file) {
  if (file == nullptr) return -1;
  struct stat status;
  if (fstat(file->descriptor, &status) != 0) return -1;
  return static_cast<int64_t>(status.st_size);
}

// The record is freed whatever the result, so the file must not be used again even after false. A
// due fault changes only the answer: the descriptor is still closed. Null counts as closed.
bool FileClose(File* file) {
  if (file == nullptr) return true;
  const bool faulted = FileFaultDue(FileOperation::kClose);
  // On EINTR the descriptor is released all the same; only a real error
  // (such as a failed write-back) counts.
  const bool closed = close(file->descriptor) == 0 || errno == EINTR;
  delete file;
  return closed && !faulted;
}

int64_t FileSizeByPath(const Path& path) {
  if (path.text == nullptr) return -1;
  struct stat status;
  if (stat(path.text, &status) != 0) return -1;
  return static_cast<int64_t>(status.st_size);
}

bool FileIsRegular(const Path& path) {
  if (path.text == nullptr) return false;
  struct stat status;
  return stat(path.text, &status) == 0 && S_ISREG(status.st_mode);
}

// The fault is asked for before unlink, so a simulated failure leaves the file in place.
bool FileDelete(const Path& path) {
  return path.text != nullptr && !FileFaultDue(FileOperation::kDelete) && unlink(path.text) == 0;
}

bool TempDirectory(char* buffer, size_t size) {
  if (buffer == nullptr) return false;
  const char* fromEnvironment = getenv("TMPDIR");
  if (fromEnvironment != nullptr && fromEnvironment[0] != 0) {
    size_t length = std::strlen(fromEnvironment);
    while (length > 1 && fromEnvironment[length - 1] == '/') --length;  // "/" itself stays
    // A value that does not fit the buffer is passed over, and the shorter fallbacks get their
    // turn.
    if (CopyFitting(fromEnvironment, length, buffer, size)) return true;
  }
  if (IsDirectory("/tmp") && CopyFitting("/tmp", 4, buffer, size)) return true;
  return CopyFitting(".", 1, buffer, size);
}

// On success the empty file exists under the name in buffer, which keeps the name taken; the
// caller opens it again by path.
bool CreateUniqueFile(const char* directory, const char* prefix, char* buffer, size_t size) {
  if (directory == nullptr || prefix == nullptr || buffer == nullptr) return false;
  if (FileFaultDue(FileOperation::kCreateUnique)) {
    if (size > 0) buffer[0] = 0;
    return false;
  }
  static const char kUniqueSuffix[] = "XXXXXX";
  const size_t directoryLength = std::strlen(directory);
  const bool needsSeparator = directoryLength > 0 && directory[directoryLength - 1] != '/';
  const size_t prefixLength = std::strlen(prefix);
  // Length without the terminator: "/tmp" and "abc" give 4 + 1 + 3 + 6 = 14, so buffer needs 15
  // bytes. An empty directory gets no separator, which keeps the name relative instead of rooted
  // at "/".
  const size_t length = directoryLength + (needsSeparator ? 1 : 0) + prefixLength + sizeof kUniqueSuffix - 1;
  if (length + 1 > size) return false;
  char* p = buffer;
  std::memcpy(p, directory, directoryLength);
  p += directoryLength;
  if (needsSeparator) *p++ = '/';
  std::memcpy(p, prefix, prefixLength);
  p += prefixLength;
  std::memcpy(p, kUniqueSuffix, sizeof kUniqueSuffix);  // with its terminator
  // Replaces the six X characters in buffer itself, so buffer then holds the final name.
  const int descriptor = mkostemp(buffer, O_CLOEXEC);  // mode 0600, made atomically
  if (descriptor < 0) {
    buffer[0] = 0;
    return false;
  }
  close(descriptor);
  return true;
}

}  // namespace platform
}  // namespace ornamail
