// POSIX backend: the content-type registry is a mime.types file, lines of
// "type/subtype ext1 ext2 ..." with the extensions written without their
// full stop, and "#" starting a comment that runs to the end of the line.
//
// The file is ORNAMAIL_MIME_TYPES when that variable is set (an empty value
// means there is no registry), else /etc/mime.types. It is read afresh on
// every lookup, so a change of the variable or of the file takes effect at
// the next one, and no state is shared between threads.
#include <stdlib.h>

#include <cstring>

#include "platform/platform.h"

namespace ornamail {
namespace platform {

namespace {

constexpr char kRegistryVariable[] = "ORNAMAIL_MIME_TYPES";
constexpr char kDefaultRegistryPath[] = "/etc/mime.types";
constexpr size_t kReadChunkSize = 4096;

// Character classes of the file's words, independent of any locale.
bool IsWordSeparator(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
unsigned char FoldCase(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// The registry file's path, or null when there is none.
const char* RegistryPath() {
  const char* configured = getenv(kRegistryVariable);
  if (configured == nullptr) return kDefaultRegistryPath;
  return configured[0] != 0 ? configured : nullptr;
}

// Finds the first line that lists an extension, byte by byte, so that lines
// of any length are read through a fixed buffer. A line's type collects in
// the caller's buffer; each later word is compared with the extension as it
// arrives, ignoring ASCII case.
//
// Invariants: typeLength counts the bytes of the line's type seen so far
// (only the first size - 1 are stored); wordLength counts the bytes of the
// current extension word, and wordMatches stays true while they equal the
// sought extension's first wordLength bytes.
class MimeTypesScanner {
 public:
  MimeTypesScanner(const char* extension, char* buffer, size_t size)
      : extension_(extension), extensionLength_(std::strlen(extension)), buffer_(buffer), size_(size) {}

  // Takes the next byte; true once the line lists the extension.
  bool Take(unsigned char c) {
    if (c == '\n') return EndLine();
    if (inComment_) return false;
    if (c == '#') {
      inComment_ = true;
      return EndWord();
    }
    if (IsWordSeparator(c)) return EndWord();
    if (typeLength_ == 0 && !inWord_) inType_ = true;
    if (inType_) {
      if (typeLength_ + 1 < size_) buffer_[typeLength_] = static_cast<char>(c);
      ++typeLength_;
      return false;
    }
    TakeWordByte(c);
    return false;
  }

  // Ends the input; true when its last line lists the extension.
  bool Finish() { return EndLine(); }

  // After a find: the type's length, terminated in the buffer, or -1 when
  // it does not fit.
  int Result() const {
    if (typeLength_ + 1 > size_) return -1;
    buffer_[typeLength_] = 0;
    return static_cast<int>(typeLength_);
  }

 private:
  void TakeWordByte(unsigned char c) {
    if (!inWord_) {
      inWord_ = true;
      wordLength_ = 0;
      wordMatches_ = true;
    }
    if (wordLength_ >= extensionLength_ ||
        FoldCase(c) != FoldCase(static_cast<unsigned char>(extension_[wordLength_]))) {
      wordMatches_ = false;
    }
    ++wordLength_;
  }

  bool EndWord() {
    const bool found = inWord_ && wordMatches_ && wordLength_ == extensionLength_;
    inType_ = false;
    inWord_ = false;
    return found;
  }

  bool EndLine() {
    const bool found = EndWord();
    if (!found) {
      typeLength_ = 0;
      inComment_ = false;
    }
    return found;
  }

  const char* extension_;
  size_t extensionLength_;
  char* buffer_;
  size_t size_;
  size_t typeLength_ = 0;
  size_t wordLength_ = 0;
  bool inType_ = false;
  bool inWord_ = false;
  bool wordMatches_ = false;
  bool inComment_ = false;
};

// Scans the open file; the found type's length, or -1.
int ScanRegistry(File* file, const char* extension, char* buffer, size_t size) {
  MimeTypesScanner scanner(extension, buffer, size);
  unsigned char chunk[kReadChunkSize];
  for (;;) {
    const long count = FileRead(file, chunk, sizeof chunk);
    if (count < 0) return -1;
    if (count == 0) return scanner.Finish() ? scanner.Result() : -1;
    for (long i = 0; i < count; ++i) {
      if (scanner.Take(chunk[i])) return scanner.Result();
    }
  }
}

}  // namespace

int RegistryContentType(const char* extension, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return -1;
  buffer[0] = 0;
  // The file lists extensions without their full stop; a bare "." names
  // none of them.
  if (extension == nullptr || extension[0] != '.' || extension[1] == 0) return -1;
  const char* path = RegistryPath();
  if (path == nullptr || !FileIsRegular(path)) return -1;
  File* file = FileOpenRead(path);
  if (file == nullptr) return -1;
  const int length = ScanRegistry(file, extension + 1, buffer, size);
  FileClose(file);
  if (length < 0) buffer[0] = 0;
  return length;
}

}  // namespace platform
}  // namespace ornamail
