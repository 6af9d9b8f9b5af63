// Import of a message from a file or the clipboard through the parser, and
// export in the fixed layout to a file or, through a temporary file, to the
// clipboard.
#include "io/import_export.h"

#include <cstring>

#include "codec/codecs.h"
#include "core/errors.h"
#include "core/limits.h"
#include "core/message_store.h"
#include "core/temp_file.h"
#include "core/text_util.h"
#include "core/wide.h"
#include "headers/header_list.h"
#include "headers/mime_tables.h"
#include "headers/parameters.h"
#include "io/parser.h"
#include "ornamail.h"
#include "platform/platform.h"

namespace ornamail {

namespace {

constexpr size_t kExportBufferSize = 64 * 1024;  // export writes through a buffer of this size
constexpr size_t kFoldThreshold = 72;  // values this long or longer are folded; so are segments past it
constexpr int64_t kGrowthStepUnit = 1024;
constexpr int64_t kGrowthStepShare = 16;  // the step is about this fraction of the source
constexpr char kLineEnd[] = "\r\n";
constexpr size_t kLineEndLength = 2;
constexpr char kDelimiterStart[] = "\r\n--";
constexpr char kCloseMark[] = "--";

// Fields of part 0 with these names are written last, in this order.
constexpr const char* kHeaderWriteOrder[] = {
    "X-Mailer",     "X-Sender",   "From",         "To",
    "Date",         "Subject",    "Cc",           "Reply-To",
    "Organization", "Priority",   "Message-Id",   "MIME-Version",
    "Content-Type", "Content-Transfer-Encoding",  "Content-Disposition",
    "Content-Length", "Content-Id", "X-Priority", "X-Attachments",
    "X-Loop-Detect", "X-UIDL",    "Status",
};

// Trace fields, never written for part 0.
constexpr const char* kTraceFieldNames[] = {"Received", "Return-Path", "X400-Received"};

template <size_t N>
bool NameIsListed(const char* name, const char* const (&list)[N]) {
  for (const char* listed : list) {
    if (EqualsIgnoreCase(name, listed)) return true;
  }
  return false;
}

bool IsLineBreak(unsigned char byte) { return byte == '\r' || byte == '\n'; }

// ---------------------------------------------------------------------------
// Import.

// Feeds `length` bytes to the session in pieces of kImportReadSize.
int FeedInPieces(ParseSession* session, const char* text, size_t length) {
  for (size_t offset = 0; offset < length; offset += kImportReadSize) {
    size_t piece = length - offset < kImportReadSize ? length - offset : kImportReadSize;
    if (session->Feed(text + offset, piece) == 0) return 0;
  }
  return 1;
}

// Applies a last line that had no line end as it stands, so that a body
// that did not end with a line break gains none, and stores what the
// session holds back.
int FinishImport(ParseSession* session) { return session->FinishAfter(session->EndOfText()); }

int ImportFromFile(MessageRecord* message, const platform::Path& path) {
  if (!platform::FileIsRegular(path)) {
    SetLastErrorCode(MIME_ERROR_IMPORT_MESSAGE);
    return 0;
  }
  platform::File* file = platform::FileOpenRead(path);
  int64_t size = platform::FileSize(file);
  if (file == nullptr || size < 0) {
    platform::FileClose(file);
    SetLastErrorCode(MIME_ERROR_IMPORT_MESSAGE);
    return 0;
  }
  message->textGrowthStep = ImportTextGrowthStep(size);
  // Zero bytes of a file are dropped and the rest of the piece is parsed,
  // so no byte after one is lost.
  ParseSession session(message, true);
  char fallback[kImportFallbackReadSize];
  char* buffer = static_cast<char*>(platform::Allocate(kImportReadSize));
  char* piece = buffer != nullptr ? buffer : fallback;
  const size_t pieceSize = buffer != nullptr ? kImportReadSize : sizeof fallback;
  bool readFailed = false;
  for (;;) {
    long count = platform::FileRead(file, piece, pieceSize);
    if (count < 0) readFailed = true;
    if (count <= 0) break;
    if (session.Feed(piece, static_cast<size_t>(count)) == 0) {
      platform::Free(buffer);
      platform::FileClose(file);
      return session.FinishAfter(0);
    }
  }
  platform::Free(buffer);
  platform::FileClose(file);
  int finished = FinishImport(&session);
  // A read that fails leaves the message with what was read; the import
  // did not get the whole file, so it does not report success.
  if (finished != 0 && readFailed) {
    SetLastErrorCode(MIME_ERROR_IMPORT_MESSAGE);
    return 0;
  }
  return finished;
}

int ImportFromClipboard(MessageRecord* message) {
  if (!platform::ClipboardOpen()) {
    SetLastErrorCode(MIME_ERROR_CLIPBOARD);
    return 0;
  }
  platform::MemoryBlock* block = platform::ClipboardGetText();
  const unsigned char* bytes = platform::BlockLock(block);
  if (bytes == nullptr) {
    platform::ClipboardClose();
    SetLastErrorCode(MIME_ERROR_IMPORT_MESSAGE);
    return 0;
  }
  size_t size = platform::BlockSize(block);
  message->textGrowthStep = ImportTextGrowthStep(static_cast<int64_t>(size));
  const void* zero = std::memchr(bytes, 0, size);
  size_t length = zero != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - bytes) : size;
  ParseSession session(message, false);
  int fed = FeedInPieces(&session, reinterpret_cast<const char*>(bytes), length);
  platform::BlockUnlock(block);
  platform::ClipboardClose();
  if (fed == 0) return session.FinishAfter(0);
  return FinishImport(&session);
}

// ---------------------------------------------------------------------------
// Export.

// Writes to a file through a buffer of fixed size. After the first failed
// write it writes nothing more, and Flush reports the failure.
class ExportWriter {
 public:
  ExportWriter(platform::File* file, char* buffer, size_t capacity)
      : file_(file), buffer_(buffer), capacity_(capacity) {}

  void Write(const char* bytes, size_t length) {
    if (failed_ || length == 0) return;
    if (length > capacity_ - used_ && !Flush()) return;
    if (length >= capacity_) {
      failed_ = !platform::FileWrite(file_, bytes, length);
      return;
    }
    std::memcpy(buffer_ + used_, bytes, length);
    used_ += length;
  }
  void Write(const char* text) { Write(text, std::strlen(text)); }

  // Writes out what the buffer holds; false once any write has failed.
  bool Flush() {
    if (!failed_ && used_ > 0) failed_ = !platform::FileWrite(file_, buffer_, used_);
    used_ = 0;
    return !failed_;
  }

 private:
  platform::File* file_;
  char* buffer_;
  size_t capacity_;
  size_t used_ = 0;
  bool failed_ = false;
};

// Follows the double-quoted strings of a header value byte by byte: inside
// one, a backslash escapes the byte after it.
class QuotedStringTracker {
 public:
  // Takes the next byte that is not white space.
  void Take(unsigned char byte) {
    if (escaped_) {
      escaped_ = false;
    } else if (inside_ && byte == '\\') {
      escaped_ = true;
    } else if (byte == '"') {
      inside_ = !inside_;
    }
  }
  void TakeWhiteSpace() { escaped_ = false; }
  bool Inside() const { return inside_; }

 private:
  bool inside_ = false;
  bool escaped_ = false;
};

// Writes a header value after "name: ". Bytes gather into a segment; at a
// white-space byte the segment ends its line when the value is 72 bytes or
// longer and the segment holds more than 72 bytes, or when the run of
// white space there holds a CR or LF. The whole run is then replaced by
// CR LF and, if the value goes on, one blank. White space inside a
// double-quoted string is never folded for length, since reading the fold
// back would collapse it into one blank; a CR or LF is, there too, so that
// no stored line break reaches the output.
void WriteFoldedValue(ExportWriter* writer, const char* value) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(value);
  const size_t length = std::strlen(value);
  const bool foldsLongSegments = length >= kFoldThreshold;
  size_t segmentStart = 0;
  size_t runEnd = 0;         // end of the white-space run last measured
  bool runBreaks = false;    // that run holds a CR or LF
  QuotedStringTracker quotes;
  size_t index = 0;
  while (index < length) {
    if (!IsWhiteSpace(bytes[index])) {
      quotes.Take(bytes[index]);
      ++index;
      continue;
    }
    quotes.TakeWhiteSpace();
    if (index >= runEnd) {
      runEnd = index;
      runBreaks = false;
      for (; runEnd < length && IsWhiteSpace(bytes[runEnd]); ++runEnd) runBreaks = runBreaks || IsLineBreak(bytes[runEnd]);
    }
    if (runBreaks || (foldsLongSegments && !quotes.Inside() && index - segmentStart > kFoldThreshold)) {
      writer->Write(value + segmentStart, index - segmentStart);
      writer->Write(kLineEnd, kLineEndLength);
      index = runEnd;
      if (index < length) writer->Write(" ", 1);
      segmentStart = index;
      continue;
    }
    ++index;
  }
  if (index > segmentStart) {
    writer->Write(value + segmentStart, index - segmentStart);
    writer->Write(kLineEnd, kLineEndLength);
  }
}

bool IsWritable(const HeaderField* field) {
  return field->name != nullptr && field->name[0] != 0 && field->value != nullptr && field->value[0] != 0;
}

void WriteField(ExportWriter* writer, const HeaderField* field) {
  if (!IsWritable(field)) return;
  writer->Write(field->name);
  writer->Write(": ", 2);
  WriteFoldedValue(writer, field->value);
}

void WriteMainHeaderBlock(ExportWriter* writer, const MessagePart* part) {
  for (const HeaderField* field = part->headerHead; field != nullptr; field = field->next) {
    if (field->name == nullptr || NameIsListed(field->name, kHeaderWriteOrder) ||
        NameIsListed(field->name, kTraceFieldNames)) {
      continue;
    }
    WriteField(writer, field);
  }
  for (const char* name : kHeaderWriteOrder) {
    const HeaderField* field = FindHeader(part, name);
    if (field != nullptr) WriteField(writer, field);
  }
}

void WritePartHeaderBlock(ExportWriter* writer, const MessagePart* part) {
  for (const HeaderField* field = part->headerHead; field != nullptr; field = field->next) WriteField(writer, field);
}

// Room QuotedPrintableEncode needs for `length` bytes: three bytes for each
// and a soft line break of three bytes after every 25.
int64_t QuotedPrintableRoom(int64_t length) { return 3 * length + 3 * (length / 25 + 1); }

// Writes a part's text as stored, or quoted-printable encoded for a text
// part of that encoding. Returns 0, or the error code when the text could
// not be reached or encoded.
uint32_t WriteBody(ExportWriter* writer, const MessagePart* part) {
  if (part->textBlock == nullptr || part->textLength <= 0) return 0;
  const unsigned char* text = platform::BlockLock(part->textBlock);
  if (text == nullptr) return MIME_ERROR_EXPORT_MESSAGE;
  uint32_t failure = 0;
  if (!IsQuotedPrintableTextPart(part)) {
    writer->Write(reinterpret_cast<const char*>(text), static_cast<size_t>(part->textLength));
  } else {
    int64_t room = QuotedPrintableRoom(part->textLength);
    char* encoded = room <= INT32_MAX ? static_cast<char*>(platform::Allocate(static_cast<size_t>(room))) : nullptr;
    int count = encoded == nullptr ? -1
                                   : QuotedPrintableEncode(text, part->textLength,
                                                           reinterpret_cast<unsigned char*>(encoded),
                                                           static_cast<int>(room));
    if (encoded == nullptr) {
      failure = MIME_ERROR_OUT_OF_MEMORY;
    } else if (count < 0) {
      failure = MIME_ERROR_EXPORT_MESSAGE;
    } else {
      writer->Write(encoded, static_cast<size_t>(count));
    }
    platform::Free(encoded);
  }
  platform::BlockUnlock(part->textBlock);
  return failure;
}

// Chooses the boundary of every delimiter line of a multipart export, in
// writing order. The parts of a level are written under the boundary that
// their container declares: part 0's boundary parameter for level 0, and
// for a deeper level that of the multipart part written last one level up.
// So every multipart part written declares the boundary of the delimiter
// lines under it, even when its Content-Type was replaced after its
// boundary was pushed. Without such a declaration a part is written under
// the boundary it was created with (its creationBoundary, else its level's
// slot). A close delimiter uses the boundary its level was last opened
// with during this export, else the level's slot. Emit is called as
// emit(boundary, isClose).
class DelimiterSequence {
 public:
  explicit DelimiterSequence(const MessageRecord* message) : message_(message) {
    DeclareChildren(message->parts[0], 0);
  }

  // The close delimiters and the delimiter that go before `part`. False
  // when a boundary is missing or the part's level is outside the slots.
  template <typename Emit>
  bool BeforePart(const MessagePart* part, Emit&& emit) {
    int level = part->boundaryLevel;
    if (level < 0 || level >= kMaxBoundaries) return false;
    if (level <= previousLevel_) CloseChildlessContainer(emit);
    childless_ = false;
    for (int k = previousLevel_; k > level; --k) {
      if (!EmitClose(k, emit)) return false;
    }
    const char* boundary = declared_[level][0] != 0 ? declared_[level]
                           : part->creationBoundary != nullptr ? part->creationBoundary
                                                               : message_->boundaries[level];
    if (boundary == nullptr) return false;
    opened_[level] = boundary;
    previousLevel_ = level;
    emit(boundary, false);
    DeclareChildren(part, level + 1);
    return true;
  }

  // The close delimiters after the last part, from its level down to 0.
  template <typename Emit>
  bool AtEnd(Emit&& emit) {
    CloseChildlessContainer(emit);
    for (int k = previousLevel_; k >= 0; --k) {
      if (!EmitClose(k, emit)) return false;
    }
    return true;
  }

 private:
  template <typename Emit>
  bool EmitClose(int level, Emit& emit) {
    const char* boundary = opened_[level] != nullptr ? opened_[level]
                           : declared_[level][0] != 0 ? declared_[level]
                                                      : message_->boundaries[level];
    if (boundary == nullptr) return false;
    emit(boundary, true);
    return true;
  }

  // A multipart part written last whose children did not follow is closed
  // right after its body, so that its boundary, open on reading, does not
  // take in the delimiters written after it.
  template <typename Emit>
  void CloseChildlessContainer(Emit& emit) {
    if (childless_) emit(declared_[previousLevel_ + 1], true);
    childless_ = false;
  }

  // The boundary that `part` declares for the parts of `level`, or none
  // when it is not multipart or declares no boundary that could have been
  // pushed. Deeper levels belong to containers not written yet.
  void DeclareChildren(const MessagePart* part, int level) {
    if (level >= kMaxBoundaries) return;
    for (int k = level; k < kMaxBoundaries; ++k) declared_[k][0] = 0;
    if (part->contentType != kContentTypeMultipart) return;
    const HeaderField* field = FindHeader(part, "Content-Type");
    if (field == nullptr || !GetHeaderParameter(field->value, "boundary", declared_[level], kBoundaryParameterSize)) {
      declared_[level][0] = 0;
    }
    childless_ = declared_[level][0] != 0 && part != message_->parts[0];
  }

  const MessageRecord* message_;
  const char* opened_[kMaxBoundaries] = {};  // boundary each level was last opened with
  char declared_[kMaxBoundaries][kBoundaryParameterSize] = {};  // boundary each level's container declares
  int previousLevel_ = 0;                     // level of the part written last
  bool childless_ = false;                    // that part is a container whose children did not follow yet
};

// True when every delimiter a multipart export writes has its boundary.
bool DelimitersComplete(const MessageRecord* message) {
  if (message->boundaries[message->boundaryDepth] == nullptr) return false;
  DelimiterSequence sequence(message);
  auto ignore = [](const char*, bool) {};
  for (int index = 1; index < message->partCount; ++index) {
    if (!sequence.BeforePart(message->parts[index], ignore)) return false;
  }
  return sequence.AtEnd(ignore);
}

void WriteDelimiter(ExportWriter* writer, const char* boundary, bool isClose) {
  writer->Write(kDelimiterStart);
  writer->Write(boundary);
  if (isClose) writer->Write(kCloseMark);
  writer->Write(kLineEnd, kLineEndLength);
}

// Writes the whole layout. Returns 0, or the error code of a body that
// could not be written (write failures are the writer's).
uint32_t WriteMessage(ExportWriter* writer, const MessageRecord* message) {
  const MessagePart* first = message->parts[0];
  WriteMainHeaderBlock(writer, first);
  writer->Write(kLineEnd, kLineEndLength);
  uint32_t failure = WriteBody(writer, first);
  if (failure != 0 || first->contentType != kContentTypeMultipart) return failure;
  DelimiterSequence sequence(message);
  auto write = [writer](const char* boundary, bool isClose) { WriteDelimiter(writer, boundary, isClose); };
  for (int index = 1; index < message->partCount; ++index) {
    const MessagePart* part = message->parts[index];
    sequence.BeforePart(part, write);
    WritePartHeaderBlock(writer, part);
    writer->Write(kLineEnd, kLineEndLength);
    failure = WriteBody(writer, part);
    if (failure != 0) return failure;
  }
  sequence.AtEnd(write);
  return 0;
}

// Creates (or truncates) `path` and writes the message into it. Returns 1,
// or 0 with the error set; the file may then be left half-written.
int ExportToFile(const MessageRecord* message, const platform::Path& path) {
  char* buffer = static_cast<char*>(platform::Allocate(kExportBufferSize));
  if (buffer == nullptr) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return 0;
  }
  platform::File* file = platform::FileCreate(path);
  if (file == nullptr) {
    platform::Free(buffer);
    SetLastErrorCode(MIME_ERROR_EXPORT_MESSAGE);
    return 0;
  }
  ExportWriter writer(file, buffer, kExportBufferSize);
  uint32_t failure = WriteMessage(&writer, message);
  bool written = writer.Flush();
  bool closed = platform::FileClose(file);
  platform::Free(buffer);
  if (failure == 0 && !(written && closed)) failure = MIME_ERROR_EXPORT_MESSAGE;
  if (failure != 0) {
    SetLastErrorCode(failure);
    return 0;
  }
  return 1;
}

// Reads the whole file at `path` into a new zero-terminated block. Returns
// the block, or null with the error set.
platform::MemoryBlock* ReadFileIntoBlock(const char* path) {
  int64_t size = platform::FileSizeByPath(path);
  platform::File* file = platform::FileOpenRead(path);
  if (size < 0 || file == nullptr || static_cast<uint64_t>(size) >= SIZE_MAX) {
    platform::FileClose(file);
    SetLastErrorCode(MIME_ERROR_EXPORT_MESSAGE);
    return nullptr;
  }
  platform::MemoryBlock* block = platform::BlockAllocate(static_cast<size_t>(size) + 1);
  unsigned char* bytes = platform::BlockLock(block);
  if (bytes == nullptr) {
    platform::BlockFree(block);
    platform::FileClose(file);
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return nullptr;
  }
  size_t wanted = static_cast<size_t>(size);
  size_t got = 0;
  while (got < wanted) {
    long count = platform::FileRead(file, bytes + got, wanted - got);
    if (count <= 0) break;
    got += static_cast<size_t>(count);
  }
  platform::BlockUnlock(block);
  platform::FileClose(file);
  // A file that reads back short would give the clipboard part of the
  // message only.
  if (got != wanted) {
    platform::BlockFree(block);
    SetLastErrorCode(MIME_ERROR_EXPORT_MESSAGE);
    return nullptr;
  }
  return block;
}

// Gives `block` to the clipboard (which owns it from then on). Returns 1,
// or 0 with MIME_ERROR_CLIPBOARD.
int PutOnClipboard(platform::MemoryBlock* block) {
  if (!platform::ClipboardOpen()) {
    platform::BlockFree(block);
    SetLastErrorCode(MIME_ERROR_CLIPBOARD);
    return 0;
  }
  bool given = false;
  if (platform::ClipboardEmpty()) {
    given = platform::ClipboardSetText(block);  // owns the block, given or not
  } else {
    platform::BlockFree(block);
  }
  platform::ClipboardClose();
  if (!given) {
    SetLastErrorCode(MIME_ERROR_CLIPBOARD);
    return 0;
  }
  return 1;
}

// Exports into a temporary file, reads it back and hands the text to the
// clipboard; the temporary file is gone when the call returns.
int ExportToClipboard(const MessageRecord* message) {
  TemporaryFile temp;
  if (!temp.Make()) {
    SetLastErrorCode(MIME_ERROR_EXPORT_MESSAGE);
    return 0;
  }
  platform::MemoryBlock* block = ExportToFile(message, temp.path()) != 0 ? ReadFileIntoBlock(temp.path()) : nullptr;
  return block != nullptr ? PutOnClipboard(block) : 0;
}

// `fileName` is an A caller's path, or a W caller's as UTF-8; with no
// text (null or empty) the message goes to the clipboard.
int ExportMessage(MessageHandle handle, const platform::Path& fileName) {
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  const MessagePart* first = LookUpPart(message, 0);
  if (first == nullptr) return 0;
  if (first->contentType == kContentTypeMultipart && !DelimitersComplete(message)) {
    SetLastErrorCode(MIME_ERROR_INVALID_BOUNDARY);
    return 0;
  }
  if (fileName.text == nullptr || fileName.text[0] == 0) return ExportToClipboard(message);
  return ExportToFile(message, fileName);
}

int ImportMessage(MessageHandle handle, const platform::Path& fileName) {
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  // The parts of the new message fill the text blocks of the old one again.
  const int reset = ResetMessageKeepingText(message);
  int imported = 0;
  if (reset != 0) {
    imported = fileName.text == nullptr || fileName.text[0] == 0 ? ImportFromClipboard(message)
                                                                 : ImportFromFile(message, fileName);
  }
  ReleaseSpareTextBlocks(message);
  return imported;
}

}  // namespace

int32_t ImportTextGrowthStep(int64_t sourceSize) {
  if (sourceSize < 0) sourceSize = 0;
  int64_t units = ((sourceSize + 2) / kGrowthStepUnit + 1) / kGrowthStepShare + 1;
  int64_t step = kGrowthStepUnit * units;
  return static_cast<int32_t>(step < kMaxTextGrowthStep ? step : kMaxTextGrowthStep);
}

}  // namespace ornamail

using namespace ornamail;

extern "C" {

MIME_EXTERN int MIMEAPI MimeImportMessageA(MessageHandle handle, const char* fileName) {
  return ImportMessage(handle, fileName);
}

// The W forms reach the file by its path as it is: UTF-8 on POSIX, the wide
// file functions on Windows.
MIME_EXTERN int MIMEAPI MimeImportMessageW(MessageHandle handle, const MIMEWCHAR* fileName) {
  Utf8Argument utf8Name(fileName);
  if (utf8Name.failed()) return 0;
  return ImportMessage(handle, utf8Name.path());
}

MIME_EXTERN int MIMEAPI MimeExportMessageA(MessageHandle handle, const char* fileName) {
  return ExportMessage(handle, fileName);
}

MIME_EXTERN int MIMEAPI MimeExportMessageW(MessageHandle handle, const MIMEWCHAR* fileName) {
  Utf8Argument utf8Name(fileName);
  if (utf8Name.failed()) return 0;
  return ExportMessage(handle, utf8Name.path());
}

}  // extern "C"
