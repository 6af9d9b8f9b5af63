#include "attach/file_codecs.h"

#include <cstring>

#include "codec/codecs.h"
#include "attach/path_names.h"
#include "core/text_util.h"
#include "platform/platform.h"

namespace ornamail {

namespace {

// The fixed buffers of one driver call, taken in one block: the read window,
// the write buffer and the uudecoder's line.
constexpr size_t kReadWindowSize = 64 * 1024;
constexpr size_t kWriteBufferSize = 64 * 1024;
constexpr size_t kDriverMemorySize = kReadWindowSize + kWriteBufferSize + kUudecodeLineSize;

// The units the drivers consume and the output room each unit needs.
constexpr size_t kBase64EncodeUnit = 16;
constexpr int kBase64EncodeRoom = 24;  // a unit, a pending character and a line break
constexpr size_t kDecodeUnit = 512;
constexpr int kBase64DecodeRoom = 512;
// A lenient literal carried over from the previous unit ("=" and a digit)
// comes on top of at most one byte per input byte.
constexpr int kQuotedPrintableDecodeRoom = 512 + 4;
constexpr size_t kUuencodeLineBytes = 45;
constexpr size_t kUuencodeLineRoom = 1 + 60 + 2;  // length character, 15 groups, CR LF

static_assert(kUudecodeLineSize + 1 <= static_cast<int>(kReadWindowSize),
              "ReadTextLine looks one byte past the line buffer");

// Collects output and writes it to a file in large pieces. Invariant:
// buffer_[0, length_) is output not yet written; failed_ stays set once a
// write failed, and nothing more is written after it.
class FileWriter {
 public:
  FileWriter(platform::File* file, unsigned char* buffer, size_t capacity)
      : file_(file), buffer_(buffer), capacity_(capacity) {}

  // Room for `size` bytes (at most the capacity) at the end of the output,
  // to be taken with Commit.
  unsigned char* Room(size_t size) {
    if (capacity_ - length_ < size) Flush();
    return buffer_ + length_;
  }
  // Takes `count` bytes written into the last Room; a count below 1 takes
  // nothing.
  void Commit(int count) {
    if (count > 0) length_ += static_cast<size_t>(count);
  }
  void Put(const void* data, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
      const size_t piece = size < capacity_ ? size : capacity_;
      std::memcpy(Room(piece), bytes, piece);
      length_ += piece;
      bytes += piece;
      size -= piece;
    }
  }
  void Put(const char* text) { Put(text, std::strlen(text)); }
  // Writes out what is collected; false once any write has failed.
  bool Flush() {
    if (length_ > 0 && !failed_) failed_ = !platform::FileWrite(file_, buffer_, length_);
    length_ = 0;
    return !failed_;
  }

 private:
  platform::File* file_;
  unsigned char* buffer_;
  size_t capacity_;
  size_t length_ = 0;
  bool failed_ = false;
};

// What one driver call holds, released on every way out. A failing driver
// keeps the target it created.
class DriverResources {
 public:
  DriverResources() = default;
  DriverResources(const DriverResources&) = delete;
  DriverResources& operator=(const DriverResources&) = delete;
  ~DriverResources() {
    platform::FileClose(target_);
    platform::FileClose(source_);
    platform::Free(memory_);
  }

  // Opens the source and takes the buffers; false when either fails.
  bool OpenSource(const char* path) {
    if (path == nullptr) return false;
    source_ = platform::FileOpenRead(path);
    if (source_ == nullptr) return false;
    memory_ = static_cast<unsigned char*>(platform::Allocate(kDriverMemorySize));
    return memory_ != nullptr;
  }
  bool CreateTarget(const char* path) {
    if (path == nullptr) return false;
    target_ = platform::FileCreate(path);
    return target_ != nullptr;
  }
  // Writes out the rest of the output and closes the target; true when every
  // byte reached the file.
  bool FinishTarget(FileWriter* writer) {
    const bool written = writer->Flush();
    const bool closed = platform::FileClose(target_);
    target_ = nullptr;
    return written && closed;
  }

  FileReader Reader() { return FileReader(source_, memory_, kReadWindowSize); }
  FileWriter Writer() { return FileWriter(target_, memory_ + kReadWindowSize, kWriteBufferSize); }
  char* Line() { return reinterpret_cast<char*>(memory_ + kReadWindowSize + kWriteBufferSize); }

 private:
  platform::File* source_ = nullptr;
  platform::File* target_ = nullptr;
  unsigned char* memory_ = nullptr;
};

// Runs `transcode(reader, writer)` from the source file into the target
// file; `transcode` returns false when reading the source failed.
template <typename Transcode>
int RunDriver(const char* sourcePath, const char* targetPath, Transcode transcode) {
  DriverResources files;
  if (!files.OpenSource(sourcePath) || !files.CreateTarget(targetPath)) return kDriverFailed;
  FileReader reader = files.Reader();
  FileWriter writer = files.Writer();
  const bool read = transcode(reader, writer);
  const bool written = files.FinishTarget(&writer);
  return read && written ? kDriverSucceeded : kDriverFailed;
}

// The name on a begin line written for `path`: the text after its last
// backslash, or the whole path.
const char* UuencodeHeaderName(const char* path) {
  const char* backslash = std::strrchr(path, '\\');
  return backslash == nullptr ? path : backslash + 1;
}

// Writes the begin line for a file named `name`. The line must stay one
// line that the uudecoder reads whole, or the data after it would not
// decode: a CR or LF in the name is written as '_', and the name is cut
// where the line would pass the decoder's line buffer.
void PutBeginLine(FileWriter* out, const char* name) {
  static constexpr char kBeginLinePrefix[] = "begin 644 ";
  constexpr size_t kNameRoom = kUudecodeLineSize - 1 - (sizeof kBeginLinePrefix - 1);
  out->Put(kBeginLinePrefix);
  for (size_t i = 0; name[i] != 0 && i < kNameRoom; ++i) {
    const char c = name[i] == '\r' || name[i] == '\n' ? '_' : name[i];
    out->Put(&c, 1);
  }
  out->Put("\r\n");
}

// The name of a begin line: after "begin ", white space, the mode's digits
// and white space again.
char* BeginLineName(char* line) {
  unsigned char* p = reinterpret_cast<unsigned char*>(line) + 6;
  while (IsWhiteSpace(*p)) ++p;
  while (IsAsciiDigit(*p)) ++p;
  while (IsWhiteSpace(*p)) ++p;
  return reinterpret_cast<char*>(p);
}

// The uuencode form of a 6-bit value; 0 is a blank.
inline unsigned char UuChar(unsigned value) { return static_cast<unsigned char>((value & 63) + 32); }

// Writes one data line for 1 to 45 bytes into `out`; returns its length.
int UuencodeLine(const unsigned char* data, size_t count, unsigned char* out) {
  int length = 0;
  out[length++] = UuChar(static_cast<unsigned>(count));
  for (size_t i = 0; i < count; i += 3) {
    const unsigned b0 = data[i];
    const unsigned b1 = i + 1 < count ? data[i + 1] : 0;
    const unsigned b2 = i + 2 < count ? data[i + 2] : 0;
    out[length++] = UuChar(b0 >> 2);
    out[length++] = UuChar(((b0 & 3) << 4) | (b1 >> 4));
    out[length++] = UuChar(((b1 & 15) << 2) | (b2 >> 6));
    out[length++] = UuChar(b2);
  }
  out[length++] = '\r';
  out[length++] = '\n';
  return length;
}

// The byte count a data line announces. An empty line counts as the
// zero-length line whose blank was stripped on the way.
int UudecodeLineCount(const char* line) {
  const unsigned char first = static_cast<unsigned char>(line[0]);
  return first == 0 ? 0 : (first - 32) & 63;
}

// Decodes the `count` bytes a data line announces from the characters after
// its length character. Characters missing at the end of a short line read
// as blanks (value 0), which is what stripped trailing blanks were.
void UudecodeLine(const char* characters, int count, FileWriter* out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(characters);
  unsigned char* bytes = out->Room(static_cast<size_t>(count));
  int written = 0;
  while (written < count) {
    unsigned v[4];
    for (unsigned& value : v) {
      value = *p == 0 ? 0 : (*p++ - 32) & 63;
    }
    const unsigned char group[3] = {
        static_cast<unsigned char>((v[0] << 2) | (v[1] >> 4)),
        static_cast<unsigned char>((v[1] << 4) | (v[2] >> 2)),
        static_cast<unsigned char>((v[2] << 6) | v[3]),
    };
    for (int k = 0; k < 3 && written < count; ++k) bytes[written++] = group[k];
  }
  out->Commit(count);
}

}  // namespace

FileReader::FileReader(platform::File* file, unsigned char* window, size_t capacity)
    : file_(file), window_(window), capacity_(capacity) {}

bool FileReader::Fill(int64_t offset) {
  // Keep what the window already holds from `offset` on, and read the rest.
  const int64_t windowEnd = windowStart_ + static_cast<int64_t>(windowLength_);
  if (filled_ && offset >= windowStart_ && offset <= windowEnd) {
    const size_t kept = static_cast<size_t>(windowEnd - offset);
    std::memmove(window_, window_ + (offset - windowStart_), kept);
    windowLength_ = kept;
  } else {
    windowLength_ = 0;
  }
  windowStart_ = offset;
  filled_ = true;
  atEnd_ = false;
  const int64_t readFrom = offset + static_cast<int64_t>(windowLength_);
  if (readFrom != filePosition_) {
    if (!platform::FileSeek(file_, readFrom)) return false;
    filePosition_ = readFrom;
  }
  while (windowLength_ < capacity_) {
    const long count = platform::FileRead(file_, window_ + windowLength_, capacity_ - windowLength_);
    if (count < 0) return false;
    if (count == 0) {
      atEnd_ = true;
      break;
    }
    windowLength_ += static_cast<size_t>(count);
    filePosition_ += count;
  }
  return true;
}

long FileReader::ReadAt(int64_t offset, size_t size, const unsigned char** data) {
  if (offset < 0 || size > capacity_ || file_ == nullptr) return -1;
  const int64_t windowEnd = windowStart_ + static_cast<int64_t>(windowLength_);
  const bool inWindow = filled_ && offset >= windowStart_ && offset <= windowEnd;
  const bool enough = offset + static_cast<int64_t>(size) <= windowEnd || atEnd_;
  if (!(inWindow && enough)) {
    if (!Fill(offset)) {
      filled_ = false;
      return -1;
    }
  }
  const size_t start = static_cast<size_t>(offset - windowStart_);
  const size_t available = windowLength_ - start;
  *data = window_ + start;
  return static_cast<long>(size < available ? size : available);
}

long FileReader::ReadNext(size_t size, const unsigned char** data) {
  const long count = ReadAt(nextOffset_, size, data);
  if (count > 0) nextOffset_ += count;
  return count;
}

char* ReadTextLine(FileReader* reader, char* buffer, int size, int64_t* offset) {
  if (reader == nullptr || buffer == nullptr || size < 1 || offset == nullptr) return nullptr;
  const size_t limit = static_cast<size_t>(size);
  const unsigned char* data = nullptr;
  // One byte more than the line may hold, to see the LF of a CR LF whose CR
  // is the last byte that fits.
  const long count = reader->ReadAt(*offset, limit + 1, &data);
  if (count < 1) return nullptr;
  const size_t read = static_cast<size_t>(count);
  const size_t searched = read < limit ? read : limit;
  size_t length = 0;
  while (length < searched && data[length] != '\r' && data[length] != '\n') ++length;
  size_t consumed = length;
  if (length < searched) {
    consumed += (data[length] == '\r' && length + 1 < read && data[length + 1] == '\n') ? 2 : 1;
  } else if (read >= limit) {
    return nullptr;  // too long for the buffer
  }
  std::memcpy(buffer, data, length);
  buffer[length] = 0;
  *offset += static_cast<int64_t>(consumed);
  return buffer;
}

int Base64EncodeFile(const char* sourcePath, const char* targetPath) {
  return RunDriver(sourcePath, targetPath, [](FileReader& in, FileWriter& out) {
    Base64EncodeState state{};
    const unsigned char* chunk = nullptr;
    long count;
    while ((count = in.ReadNext(kBase64EncodeUnit, &chunk)) > 0) {
      unsigned char* room = out.Room(kBase64EncodeRoom);
      out.Commit(Base64Encode(chunk, static_cast<int>(count), room, kBase64EncodeRoom, &state));
    }
    unsigned char* room = out.Room(kBase64EncodeRoom);
    out.Commit(Base64EncodeFinish(&state, room, kBase64EncodeRoom));
    return count == 0;
  });
}

int UuencodeFile(const char* sourcePath, const char* targetPath) {
  return RunDriver(sourcePath, targetPath, [sourcePath](FileReader& in, FileWriter& out) {
    PutBeginLine(&out, UuencodeHeaderName(sourcePath));
    const unsigned char* chunk = nullptr;
    long count;
    while ((count = in.ReadNext(kUuencodeLineBytes, &chunk)) > 0) {
      unsigned char* room = out.Room(kUuencodeLineRoom);
      out.Commit(UuencodeLine(chunk, static_cast<size_t>(count), room));
    }
    out.Put(" \r\nend\r\n");
    return count == 0;
  });
}

int Base64DecodeFile(const char* sourcePath, const char* targetPath) {
  return RunDriver(sourcePath, targetPath, [](FileReader& in, FileWriter& out) {
    Base64DecodeState state{};
    const unsigned char* chunk = nullptr;
    long count;
    while ((count = in.ReadNext(kDecodeUnit, &chunk)) > 0) {
      unsigned char* room = out.Room(kBase64DecodeRoom);
      out.Commit(Base64DecodeLenient(chunk, static_cast<int>(count), room, kBase64DecodeRoom, &state));
    }
    return count == 0;
  });
}

int QuotedPrintableDecodeFile(const char* sourcePath, const char* targetPath) {
  return RunDriver(sourcePath, targetPath, [](FileReader& in, FileWriter& out) {
    QuotedPrintableDecodeState state{};
    const unsigned char* chunk = nullptr;
    long count;
    while ((count = in.ReadNext(kDecodeUnit, &chunk)) > 0) {
      unsigned char* room = out.Room(kQuotedPrintableDecodeRoom);
      out.Commit(QuotedPrintableDecodeLenient(chunk, static_cast<int>(count), room,
                                              kQuotedPrintableDecodeRoom, &state));
    }
    unsigned char* room = out.Room(kQuotedPrintableDecodeRoom);
    out.Commit(QuotedPrintableDecodeLenientFinish(&state, room, kQuotedPrintableDecodeRoom));
    return count == 0;
  });
}

int UudecodeFile(const char* sourcePath, const char* targetName) {
  DriverResources files;
  if (!files.OpenSource(sourcePath)) return kDriverFailed;
  FileReader reader = files.Reader();
  char* line = files.Line();
  int64_t offset = 0;
  do {
    if (ReadTextLine(&reader, line, kUudecodeLineSize, &offset) == nullptr) return kDriverFailed;
  } while (std::strncmp(line, "begin ", 6) != 0);

  const char* target = targetName;
  if (target == nullptr || target[0] == 0) {
    target = ReduceToSafeFileName(BeginLineName(line));
    if (target == nullptr) return kUudecodeNameRefused;
  }
  if (!files.CreateTarget(target)) return kDriverFailed;
  FileWriter writer = files.Writer();
  for (;;) {
    if (ReadTextLine(&reader, line, kUudecodeLineSize, &offset) == nullptr) {
      files.FinishTarget(&writer);  // keep what was decoded
      return kDriverFailed;
    }
    const int count = UudecodeLineCount(line);
    if (count == 0) break;
    UudecodeLine(line + 1, count, &writer);
  }
  const bool ended = ReadTextLine(&reader, line, kUudecodeLineSize, &offset) != nullptr &&
                     std::strcmp(line, "end") == 0;
  const bool written = files.FinishTarget(&writer);
  return ended && written ? kDriverSucceeded : kDriverFailed;
}

}  // namespace ornamail
