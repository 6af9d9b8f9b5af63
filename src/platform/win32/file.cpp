// Win32 backend: files by path over file handles, the temporary directory
// and unique temporary files. ANSI paths go to the ANSI file functions
// (CreateFileA and friends); the UTF-8 paths of W callers, turned back into
// the UTF-16 they came from, to the wide ones (CreateFileW and friends).
#include <windows.h>

#include <cstring>
#include <new>

#include "platform/fault_seam.h"
#include "platform/path_text.h"
#include "platform/platform.h"
#include "platform/utf8.h"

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

// The UTF-16 form of a UTF-8 path for the length of one call: in the
// object up to MAX_PATH units, on the heap beyond. get() is null when
// memory ran out.
class WidePath {
 public:
  explicit WidePath(const char* utf8) {
    const size_t length = std::strlen(utf8);
    // A UTF-8 path never has more UTF-16 units than bytes.
    wchar_t* buffer = inline_;
    if (length + 1 > kInlineUnits) {
      heap_ = static_cast<wchar_t*>(Allocate((length + 1) * sizeof(wchar_t)));
      if (heap_ == nullptr) return;
      buffer = heap_;
    }
    const Utf8Conversion converted =
        Utf8ToUtf16(utf8, length, reinterpret_cast<char16_t*>(buffer), length, true, true);
    buffer[converted.written] = 0;
    text_ = buffer;
  }
  ~WidePath() { Free(heap_); }
  WidePath(const WidePath&) = delete;
  WidePath& operator=(const WidePath&) = delete;

  const wchar_t* get() const { return text_; }

 private:
  static constexpr size_t kInlineUnits = MAX_PATH;
  wchar_t inline_[kInlineUnits];
  wchar_t* heap_ = nullptr;
  const wchar_t* text_ = nullptr;
};

HANDLE OpenPath(const Path& path, DWORD access, DWORD disposition) {
  if (!path.utf8) {
    return CreateFileA(path.text, access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  WidePath wide(path.text);
  if (wide.get() == nullptr) return INVALID_HANDLE_VALUE;
  return CreateFileW(wide.get(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

File* FileOpenRead(const Path& path) {
  if (path.text == nullptr || FileFaultDue(FileOperation::kOpenRead)) return nullptr;
  return Wrap(OpenPath(path, GENERIC_READ, OPEN_EXISTING));
}

File* FileCreate(const Path& path) {
  if (path.text == nullptr || FileFaultDue(FileOperation::kCreate)) return nullptr;
  return Wrap(OpenPath(path, GENERIC_WRITE, CREATE_ALWAYS));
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

int64_t FileSizeByPath(const Path& path) {
  if (path.text == nullptr) return -1;
  WIN32_FILE_ATTRIBUTE_DATA status;
  BOOL found = FALSE;
  if (path.utf8) {
    WidePath wide(path.text);
    found = wide.get() != nullptr && GetFileAttributesExW(wide.get(), GetFileExInfoStandard, &status);
  } else {
    found = GetFileAttributesExA(path.text, GetFileExInfoStandard, &status);
  }
  if (!found) return -1;
  return static_cast<int64_t>((static_cast<uint64_t>(status.nFileSizeHigh) << 32) | status.nFileSizeLow);
}

FileNameRules SystemFileNameRules() { return FileNameRules::kWindows; }

// A regular file is one on a disk: directories do not open without backup
// semantics, and devices (NUL, COM1, CON) are not of the disk type.
bool FileIsRegular(const Path& path) {
  if (path.text == nullptr) return false;
  HANDLE handle = OpenPath(path, 0, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool regular = GetFileType(handle) == FILE_TYPE_DISK;
  CloseHandle(handle);
  return regular;
}

bool FileDelete(const Path& path) {
  if (path.text == nullptr || FileFaultDue(FileOperation::kDelete)) return false;
  if (!path.utf8) return DeleteFileA(path.text) != 0;
  WidePath wide(path.text);
  return wide.get() != nullptr && DeleteFileW(wide.get()) != 0;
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
