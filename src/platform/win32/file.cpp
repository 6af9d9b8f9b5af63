// Win32 backend: files by path over file handles (CreateFileA and
// friends), the temporary directory and unique temporary files.
#include <windows.h>

#include <cstring>
#include <new>

#include "platform/fault_seam.h"
#include "platform/path_text.h"
#include "platform/platform.h"

namespace ornamail {
namespace platform {

// An open file. Invariant: handle is open until FileClose frees the record.
struct File {
  HANDLE handle;
};

namespace {

// Others may read, write or delete a file the library has open, as on
// POSIX systems.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The largest piece of one ReadFile or WriteFile call.
constexpr size_t kMaxTransfer = 1u << 30;
// GetTempFileNameA writes up to MAX_PATH characters.
constexpr size_t kTempNameSize = MAX_PATH;

File* Wrap(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  File* file = new (std::nothrow) File{handle};
  if (file == nullptr) CloseHandle(handle);
  return file;
}

bool IsRoot(const char* path, size_t length) {
  return length == 1 || (length == 3 && path[1] == ':');  // "\" or "C:\"
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

File* FileOpenRead(const char* path) {
  if (path == nullptr || FileFaultDue(FileOperation::kOpenRead)) return nullptr;
  return Wrap(CreateFileA(path, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

File* FileCreate(const char* path) {
  if (path == nullptr || FileFaultDue(FileOperation::kCreate)) return nullptr;
  return Wrap(CreateFileA(path, GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

long FileRead(File* file, void* buffer, size_t size) {
  if (file == nullptr || (buffer == nullptr && size > 0)) return -1;
  if (FileFaultDue(FileOperation::kRead)) return -1;
  if (size > kMaxTransfer) size = kMaxTransfer;
  DWORD count = 0;
  if (!ReadFile(file->handle, buffer, static_cast<DWORD>(size), &count, nullptr)) return -1;
  return static_cast<long>(count);
}

bool FileWrite(File* file, const void* data, size_t size) {
  if (file == nullptr || (data == nullptr && size > 0)) return false;
  if (FileFaultDue(FileOperation::kWrite)) return false;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD piece = static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer);
    DWORD count = 0;
    if (!WriteFile(file->handle, bytes, piece, &count, nullptr) || count == 0) return false;
    bytes += count;
    size -= count;
  }
  return true;
}

bool FileSeek(File* file, int64_t offset) {
  if (file == nullptr || offset < 0) return false;
  LARGE_INTEGER position;
  position.QuadPart = offset;
  return SetFilePointerEx(file->handle, position, nullptr, FILE_BEGIN) != 0;
}

int64_t FileSize(File* file) {
  if (file == nullptr) return -1;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file->handle, &size)) return -1;
  return static_cast<int64_t>(size.QuadPart);
}

bool FileClose(File* file) {
  if (file == nullptr) return true;
  const bool faulted = FileFaultDue(FileOperation::kClose);
  const bool closed = CloseHandle(file->handle) != 0;
  delete file;
  return closed && !faulted;
}

int64_t FileSizeByPath(const char* path) {
  if (path == nullptr) return -1;
  WIN32_FILE_ATTRIBUTE_DATA status;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &status)) return -1;
  return static_cast<int64_t>((static_cast<uint64_t>(status.nFileSizeHigh) << 32) | status.nFileSizeLow);
}

// A regular file is one on a disk: directories do not open without backup
// semantics, and devices (NUL, COM1, CON) are not of the disk type.
FileNameRules SystemFileNameRules() { return FileNameRules::kWindows; }

bool FileIsRegular(const char* path) {
  if (path == nullptr) return false;
  HANDLE handle = CreateFileA(path, 0, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool regular = GetFileType(handle) == FILE_TYPE_DISK;
  CloseHandle(handle);
  return regular;
}

bool FileDelete(const char* path) {
  return path != nullptr && !FileFaultDue(FileOperation::kDelete) && DeleteFileA(path) != 0;
}

// The directory GetTempPathA names (from TMP, TEMP, the user profile or the
// Windows directory), without its trailing separator; "." when there is
// none that fits.
bool TempDirectory(char* buffer, size_t size) {
  if (buffer == nullptr) return false;
  char path[kTempNameSize];
  const DWORD length = GetTempPathA(sizeof path, path);
  if (length > 0 && length < sizeof path) {
    size_t kept = length;
    while (kept > 1 && IsSeparator(path[kept - 1]) && !IsRoot(path, kept)) --kept;
    if (CopyFitting(path, kept, buffer, size)) return true;
  }
  return CopyFitting(".", 1, buffer, size);
}

// GetTempFileNameA makes the name (the prefix's first three characters, a
// hexadecimal number, ".TMP") and creates the file under it, failing
// rather than opening a file that exists.
bool CreateUniqueFile(const char* directory, const char* prefix, char* buffer, size_t size) {
  if (directory == nullptr || prefix == nullptr || buffer == nullptr) return false;
  if (size > 0) buffer[0] = 0;
  if (FileFaultDue(FileOperation::kCreateUnique)) return false;
  char name[kTempNameSize];
  if (GetTempFileNameA(directory, prefix, 0, name) == 0) return false;
  if (CopyFitting(name, std::strlen(name), buffer, size)) return true;
  DeleteFileA(name);
  return false;
}

}  // namespace platform
}  // namespace ornamail
