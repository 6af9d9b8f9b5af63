#include "attach/file_codecs.h"

#include <algorithm>
#include <cstdint>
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

// The units the drivers consume and the output room each unit needs. The
// codecs give the same bytes however their input is cut, so the units are
// a matter of speed alone.
constexpr size_t kBase64LineInput = 54;  // input bytes of one 72-character line
constexpr size_t kBase64EncodeUnit = kBase64LineInput * 512;
// The unit's characters and line breaks, a character and a line break
// pending from the unit before, and the closing step.
constexpr int kBase64EncodeRoom = static_cast<int>(kBase64EncodeUnit + kBase64EncodeUnit / 3 +
                                                   2 * (kBase64EncodeUnit / kBase64LineInput + 1) + 8);
constexpr size_t kDecodeUnit = 32 * 1024;
constexpr int kBase64DecodeRoom = static_cast<int>(kDecodeUnit);
// A lenient literal carried over from the previous unit ("=" and a digit)
// comes on top of at most one byte per input byte.
constexpr int kQuotedPrintableDecodeRoom = static_cast<int>(kDecodeUnit) + 4;
constexpr size_t kUuencodeLineBytes = 45;
constexpr size_t kUuencodeLineRoom = 1 + 60 + 2;  // length character, 15 groups, CR LF
constexpr char kUuencodeBegin[] = "begin 644 ";
constexpr char kUuencodeEnd[] = " \r\nend\r\n";  // the zero-length line and the end line

static_assert(kBase64EncodeRoom <= static_cast<int>(kWriteBufferSize), "a unit's output fits the write buffer");
static_assert(kQuotedPrintableDecodeRoom <= static_cast<int>(kWriteBufferSize), "a unit's output fits the write buffer");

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
  // Gives true: a failed write shows in Flush.
  bool Put(const void* data, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
      const size_t piece = size < capacity_ ? size : capacity_;
      std::memcpy(Room(piece), bytes, piece);
      length_ += piece;
      bytes += piece;
      size -= piece;
    }
    return true;
  }
  bool Put(const char* text) { return Put(text, std::strlen(text)); }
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

// Collects output in a growing memory block, the same way FileWriter
// collects it for a file. Invariant while block_ is set: bytes_ is the
// locked block of capacity_ bytes, of which the first length_ are output.
// Once a growth failed, Room gives null and the block is dropped.
class BlockWriter {
 public:
  BlockWriter() = default;
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;
  ~BlockWriter() { Drop(); }

  // Takes a block of `expected` bytes, which the output is expected to
  // fill; false when it cannot be had.
  bool Begin(size_t expected) {
    capacity_ = expected == 0 ? 1 : expected;
    block_ = platform::BlockAllocate(capacity_, platform::BlockFill::kWrittenAtOnce);
    bytes_ = platform::BlockLock(block_);
    if (bytes_ == nullptr) Drop();
    return block_ != nullptr;
  }
  unsigned char* Room(size_t size) {
    if (block_ == nullptr || (capacity_ - length_ < size && !Grow(size))) return nullptr;
    return bytes_ + length_;
  }
  void Commit(int count) {
    if (count > 0) length_ += static_cast<size_t>(count);
  }
  bool Put(const void* data, size_t size) {
    unsigned char* room = Room(size);
    if (room == nullptr) return false;
    std::memcpy(room, data, size);
    length_ += size;
    return true;
  }
  bool Put(const char* text) { return Put(text, std::strlen(text)); }
  // True once the block is gone: a growth failed.
  bool lost() const { return block_ == nullptr; }

  // Hands over the block, cut to the bytes written; null when a growth or
  // the cut failed (nothing is left allocated then).
  platform::MemoryBlock* Finish(int64_t* length) {
    if (block_ == nullptr) return nullptr;
    platform::BlockUnlock(block_);
    bytes_ = nullptr;
    if (length_ != capacity_ && !platform::BlockResize(block_, length_, platform::BlockFill::kUnfilled)) {
      Drop();
      return nullptr;
    }
    platform::MemoryBlock* block = block_;
    block_ = nullptr;
    *length = static_cast<int64_t>(length_);
    return block;
  }

 private:
  bool Grow(size_t size) {
    const size_t wanted = std::max(length_ + size, capacity_ + capacity_ / 2);
    platform::BlockUnlock(block_);
    const bool resized = platform::BlockResize(block_, wanted, platform::BlockFill::kUnfilled);
    bytes_ = platform::BlockLock(block_);
    if (!resized || bytes_ == nullptr) {
      Drop();
      return false;
    }
    capacity_ = wanted;
    return true;
  }
  void Drop() {
    if (bytes_ != nullptr) platform::BlockUnlock(block_);
    platform::BlockFree(block_);
    block_ = nullptr;
    bytes_ = nullptr;
  }

  platform::MemoryBlock* block_ = nullptr;
  unsigned char* bytes_ = nullptr;
  size_t capacity_ = 0;
  size_t length_ = 0;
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
  bool OpenSource(const platform::Path& path) {
    if (path.text == nullptr) return false;
    source_ = platform::FileOpenRead(path);
    return source_ != nullptr && TakeBuffers();
  }
  // Takes the buffers for a source in memory; false when they cannot be had.
  bool TakeBuffers() {
    memory_ = static_cast<unsigned char*>(platform::Allocate(kDriverMemorySize));
    return memory_ != nullptr;
  }
  bool CreateTarget(const platform::Path& path) {
    if (path.text == nullptr) return false;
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
int RunDriver(const platform::Path& sourcePath, const platform::Path& targetPath, Transcode transcode) {
  DriverResources files;
  if (!files.OpenSource(sourcePath) || !files.CreateTarget(targetPath)) return kDriverFailed;
  FileReader reader = files.Reader();
  FileWriter writer = files.Writer();
  const bool read = transcode(reader, writer);
  const bool written = files.FinishTarget(&writer);
  return read && written ? kDriverSucceeded : kDriverFailed;
}

// The same from bytes in memory into the target file.
template <typename Transcode>
int RunDriverFromMemory(const unsigned char* bytes, size_t length, const platform::Path& targetPath,
                        Transcode transcode) {
  DriverResources files;
  if ((bytes == nullptr && length > 0) || !files.TakeBuffers() || !files.CreateTarget(targetPath)) {
    return kDriverFailed;
  }
  FileReader reader(bytes, length);
  FileWriter writer = files.Writer();
  const bool read = transcode(reader, writer);
  const bool written = files.FinishTarget(&writer);
  return read && written ? kDriverSucceeded : kDriverFailed;
}

// Runs `transcode(reader, writer)` from the source file into a new block of
// about `expected` bytes.
template <typename Transcode>
int RunDriverToBlock(const platform::Path& sourcePath, size_t expected, platform::MemoryBlock** block,
                     int64_t* length, Transcode transcode) {
  DriverResources files;
  if (block == nullptr || length == nullptr || !files.OpenSource(sourcePath)) return kDriverFailed;
  BlockWriter writer;
  if (!writer.Begin(expected)) return kDriverNoBlock;
  FileReader reader = files.Reader();
  if (!transcode(reader, writer)) return writer.lost() ? kDriverNoBlock : kDriverFailed;
  *block = writer.Finish(length);
  return *block != nullptr ? kDriverSucceeded : kDriverNoBlock;
}

// The exact size of the base64 form of `size` bytes: 72-character lines
// with CR LF between them, and CR LF after the last one.
size_t Base64EncodedSize(int64_t size) {
  const uint64_t characters = 4 * ((static_cast<uint64_t>(size) + 2) / 3);
  if (characters == 0) return 2;
  return static_cast<size_t>(characters + 2 * ((characters - 1) / 72) + 2);
}

// The begin line must stay one line that the uudecoder reads whole, or
// the data after it would not decode: its name is cut where the line would
// pass the decoder's line buffer, and a CR or LF in it is written as '_'.
constexpr size_t kBeginLineNameRoom = kUudecodeLineSize - 1 - (sizeof kUuencodeBegin - 1);

size_t BeginLineNameLength(const char* name) {
  const size_t length = std::strlen(name);
  return length < kBeginLineNameRoom ? length : kBeginLineNameRoom;
}

// Writes the begin line for a file named `name`; false when the output
// could not be had.
template <typename Writer>
bool PutBeginLine(Writer& out, const char* name) {
  bool put = out.Put(kUuencodeBegin);
  const size_t length = BeginLineNameLength(name);
  for (size_t i = 0; i < length; ++i) {
    const char c = name[i] == '\r' || name[i] == '\n' ? '_' : name[i];
    put = out.Put(&c, 1) && put;
  }
  return out.Put("\r\n") && put;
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

// The window never moves, so the bytes are never written.
FileReader::FileReader(const unsigned char* bytes, size_t length)
    : file_(nullptr),
      window_(const_cast<unsigned char*>(bytes)),
      capacity_(SIZE_MAX / 2),
      windowLength_(length),
      atEnd_(true),
      filled_(true) {}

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
  if (offset < 0 || size > capacity_ || window_ == nullptr) return -1;
  if (file_ == nullptr) {
    // Memory: everything is in the window.
    if (static_cast<uint64_t>(offset) >= windowLength_) return 0;
    const size_t available = windowLength_ - static_cast<size_t>(offset);
    *data = window_ + offset;
    return static_cast<long>(size < available ? size : available);
  }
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

namespace {

// The transcoding loops, shared by every source and target. Each returns
// false when reading failed or the output could not be had.

template <typename Writer>
bool EncodeBase64(FileReader& in, Writer& out) {
  Base64EncodeState state{};
  const unsigned char* chunk = nullptr;
  long count;
  while ((count = in.ReadNext(kBase64EncodeUnit, &chunk)) > 0) {
    unsigned char* room = out.Room(kBase64EncodeRoom);
    if (room == nullptr) return false;
    out.Commit(Base64Encode(chunk, static_cast<int>(count), room, kBase64EncodeRoom, &state));
  }
  unsigned char* room = out.Room(kBase64EncodeRoom);
  if (room == nullptr) return false;
  out.Commit(Base64EncodeFinish(&state, room, kBase64EncodeRoom));
  return count == 0;
}

template <typename Writer>
bool EncodeUu(FileReader& in, Writer& out, const char* beginName) {
  if (!PutBeginLine(out, beginName)) return false;
  const unsigned char* chunk = nullptr;
  long count;
  while ((count = in.ReadNext(kUuencodeLineBytes, &chunk)) > 0) {
    unsigned char* room = out.Room(kUuencodeLineRoom);
    if (room == nullptr) return false;
    out.Commit(UuencodeLine(chunk, static_cast<size_t>(count), room));
  }
  return out.Put(kUuencodeEnd) && count == 0;
}

bool DecodeBase64(FileReader& in, FileWriter& out) {
  Base64DecodeState state{};
  const unsigned char* chunk = nullptr;
  long count;
  while ((count = in.ReadNext(kDecodeUnit, &chunk)) > 0) {
    unsigned char* room = out.Room(kBase64DecodeRoom);
    out.Commit(Base64DecodeLenient(chunk, static_cast<int>(count), room, kBase64DecodeRoom, &state));
  }
  return count == 0;
}

bool DecodeQuotedPrintable(FileReader& in, FileWriter& out) {
  QuotedPrintableDecodeState state{};
  const unsigned char* chunk = nullptr;
  long count;
  while ((count = in.ReadNext(kDecodeUnit, &chunk)) > 0) {
    unsigned char* room = out.Room(kQuotedPrintableDecodeRoom);
    out.Commit(QuotedPrintableDecodeLenient(chunk, static_cast<int>(count), room, kQuotedPrintableDecodeRoom,
                                            &state));
  }
  unsigned char* room = out.Room(kQuotedPrintableDecodeRoom);
  out.Commit(QuotedPrintableDecodeLenientFinish(&state, room, kQuotedPrintableDecodeRoom));
  return count == 0;
}

// Uudecodes from `reader` with the buffers of `files`, creating the target
// once the begin line is found.
int Uudecode(FileReader& reader, DriverResources& files, const platform::Path& targetName) {
  char* line = files.Line();
  int64_t offset = 0;
  do {
    if (ReadTextLine(&reader, line, kUudecodeLineSize, &offset) == nullptr) return kDriverFailed;
  } while (std::strncmp(line, "begin ", 6) != 0);

  platform::Path target = targetName;
  if (target.text == nullptr || target.text[0] == 0) {
    const char* name = ReduceToSafeFileName(BeginLineName(line));
    if (name == nullptr) return kUudecodeNameRefused;
    target = platform::Path(name);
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

// The exact size of the uuencoded form of `size` bytes named `beginName`.
size_t UuencodedSize(const char* beginName, int64_t size) {
  const uint64_t bytes = static_cast<uint64_t>(size);
  const uint64_t rest = bytes % kUuencodeLineBytes;
  uint64_t total = std::strlen(kUuencodeBegin) + BeginLineNameLength(beginName) + 2;
  total += bytes / kUuencodeLineBytes * kUuencodeLineRoom;
  if (rest > 0) total += 1 + 4 * ((rest + 2) / 3) + 2;
  return static_cast<size_t>(total + std::strlen(kUuencodeEnd));
}

}  // namespace

int Base64EncodeFile(const platform::Path& sourcePath, const platform::Path& targetPath) {
  return RunDriver(sourcePath, targetPath, [](FileReader& in, FileWriter& out) { return EncodeBase64(in, out); });
}

int UuencodeFile(const platform::Path& sourcePath, const platform::Path& targetPath) {
  if (sourcePath.text == nullptr) return kDriverFailed;
  const char* name = UuencodeNameOfPath(sourcePath.text);
  return RunDriver(sourcePath, targetPath, [name](FileReader& in, FileWriter& out) { return EncodeUu(in, out, name); });
}

int Base64DecodeFile(const platform::Path& sourcePath, const platform::Path& targetPath) {
  return RunDriver(sourcePath, targetPath, DecodeBase64);
}

int QuotedPrintableDecodeFile(const platform::Path& sourcePath, const platform::Path& targetPath) {
  return RunDriver(sourcePath, targetPath, DecodeQuotedPrintable);
}

int UudecodeFile(const platform::Path& sourcePath, const platform::Path& targetName) {
  DriverResources files;
  if (!files.OpenSource(sourcePath)) return kDriverFailed;
  FileReader reader = files.Reader();
  return Uudecode(reader, files, targetName);
}

int Base64EncodeFileToBlock(const platform::Path& sourcePath, int64_t sourceSize, platform::MemoryBlock** block,
                            int64_t* length) {
  return RunDriverToBlock(sourcePath, Base64EncodedSize(sourceSize < 0 ? 0 : sourceSize), block, length,
                          [](FileReader& in, BlockWriter& out) { return EncodeBase64(in, out); });
}

int UuencodeFileToBlock(const platform::Path& sourcePath, const char* beginName, int64_t sourceSize,
                        platform::MemoryBlock** block, int64_t* length) {
  if (sourcePath.text == nullptr || beginName == nullptr) return kDriverFailed;
  return RunDriverToBlock(sourcePath, UuencodedSize(beginName, sourceSize < 0 ? 0 : sourceSize), block, length,
                          [beginName](FileReader& in, BlockWriter& out) { return EncodeUu(in, out, beginName); });
}

int Base64DecodeToFile(const unsigned char* bytes, size_t length, const platform::Path& targetPath) {
  return RunDriverFromMemory(bytes, length, targetPath, DecodeBase64);
}

int QuotedPrintableDecodeToFile(const unsigned char* bytes, size_t length, const platform::Path& targetPath) {
  return RunDriverFromMemory(bytes, length, targetPath, DecodeQuotedPrintable);
}

int UudecodeToFile(const unsigned char* bytes, size_t length, const platform::Path& targetName) {
  DriverResources files;
  if ((bytes == nullptr && length > 0) || !files.TakeBuffers()) return kDriverFailed;
  FileReader reader(bytes, length);
  return Uudecode(reader, files, targetName);
}

}  // namespace ornamail
