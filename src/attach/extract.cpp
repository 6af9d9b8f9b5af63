// Attachment names and extraction: the file name a part was attached
// under, and the part's content decoded into a file.
#include <cstdint>
#include <cstring>

#include "attach/file_codecs.h"
#include "attach/path_names.h"
#include "codec/charsets.h"
#include "core/errors.h"
#include "core/limits.h"
#include "core/message_store.h"
#include "core/temp_file.h"
#include "core/text_util.h"
#include "core/wide.h"
#include "headers/encoded_words.h"
#include "headers/header_list.h"
#include "headers/mime_tables.h"
#include "headers/parameters.h"
#include "ornamail.h"
#include "platform/platform.h"
#include "platform/utf8.h"
#include "text/message_text.h"

namespace ornamail {

namespace {

// Begin lines are looked for in this many lines at the start of a text.
constexpr int kBeginLineSearchLines = 64;
// "begin ", three digits and a white-space character.
constexpr size_t kBeginPrefixLength = 10;
// The characters of a line the encoding test looks at.
constexpr int kEncodingTestLineSize = 128;

// ---------------------------------------------------------------------------
// Reading a part's text

// A part's text, locked (pinned) for the life of the object. bytes() is
// null when the part has no text or its block cannot be locked.
class LockedText {
 public:
  explicit LockedText(const MessagePart* part)
      : block_(part->textBlock),
        bytes_(block_ != nullptr ? platform::BlockLock(block_) : nullptr),
        length_(bytes_ != nullptr ? static_cast<size_t>(part->textLength) : 0) {}
  ~LockedText() {
    if (bytes_ != nullptr) platform::BlockUnlock(block_);
  }
  LockedText(const LockedText&) = delete;
  LockedText& operator=(const LockedText&) = delete;

  const unsigned char* bytes() const { return bytes_; }
  size_t length() const { return length_; }

 private:
  platform::MemoryBlock* block_;
  unsigned char* bytes_;
  size_t length_;
};

// "begin ", three decimal digits, one white-space character.
bool IsBeginLine(const char* line, size_t length) {
  if (length < kBeginPrefixLength || std::strncmp(line, "begin ", 6) != 0) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
  return IsAsciiDigit(p[6]) && IsAsciiDigit(p[7]) && IsAsciiDigit(p[8]) && IsWhiteSpace(p[9]);
}

// Looks for a begin line among the first 64 lines of the part's text
// (lines end at LF; CR bytes are left out). On a find, `line` holds the
// line's first lineSize - 1 characters, terminated.
bool FindBeginLine(const MessagePart* part, char* line, size_t lineSize) {
  LockedText text(part);
  if (text.bytes() == nullptr) return false;
  const unsigned char* p = text.bytes();
  const unsigned char* end = p + text.length();
  for (int lineNumber = 0; p < end && lineNumber < kBeginLineSearchLines; ++lineNumber) {
    size_t length = 0;
    for (; p < end && *p != '\n'; ++p) {
      if (*p != '\r' && length + 1 < lineSize) line[length++] = static_cast<char>(*p);
    }
    if (p < end) ++p;  // past the LF
    line[length] = 0;
    if (IsBeginLine(line, length)) return true;
  }
  return false;
}

// The encoding the part's content is decoded by: its transfer encoding,
// except that a 7bit attachment with a begin line is uuencoded text.
int32_t EffectiveEncoding(const MessagePart* part) {
  if (part->transferEncoding == kEncoding7bit && part->isAttachment != 0) {
    char line[kEncodingTestLineSize];
    if (FindBeginLine(part, line, sizeof line)) return kEncodingUuencode;
  }
  return part->transferEncoding;
}

// ---------------------------------------------------------------------------
// Attached file names

// Decodes a raw name of at most 255 characters and copies it into the
// caller's buffer, cut to size - 1 characters and terminated.
void DecodeNameInto(const char* raw, char* buffer, int size) {
  char decoded[kAttachedNameSize];
  if (!DecodeHeaderValue(raw, decoded, kAttachedNameSize - 1, HeaderDecodeMode::kPlain)) decoded[0] = 0;
  CopyBounded(buffer, size, decoded);
}

// Where a name found for the part goes: the A caller's buffer, holding the
// name's bytes as the message gives them.
class AnsiName {
 public:
  AnsiName(char* buffer, int size) : buffer_(buffer), size_(size) {}
  // An extended (RFC 2231) name, as it decodes.
  void Extended(const char* bytes, ParameterCharset) { CopyBounded(buffer_, size_, bytes); }
  // A plain one, with its encoded words decoded.
  void Plain(const char* raw, TextCharset) { DecodeNameInto(raw, buffer_, size_); }
  // The longest name taken from a begin line, terminator included.
  int BeginLineSize() const { return size_ < kAttachedNameSize ? size_ : kAttachedNameSize; }
  void BeginLine(const char* raw) { DecodeNameInto(raw, buffer_, size_); }
  bool failed() const { return false; }

 private:
  char* buffer_;
  int size_;
};

// The same for a W caller: the name's characters in UTF-16, each part of
// it read in the charset it names (an extended name's, an encoded word's;
// plain bytes as the field's text is), the ANSI code page where the charset
// is unknown.
class WideName {
 public:
  explicit WideName(WideText* out) : out_(out) {}
  void Extended(const char* bytes, ParameterCharset charset) {
    AppendDecodedOrAnsi(FindCharset(charset.name, charset.length), bytes, std::strlen(bytes), out_);
  }
  void Plain(const char* raw, TextCharset fieldCharset) {
    DecodeHeaderValueWide(raw, HeaderDecodeMode::kPlain, fieldCharset, out_);
  }
  int BeginLineSize() const { return kAttachedNameSize; }
  void BeginLine(const char* raw) { DecodeHeaderValueWide(raw, HeaderDecodeMode::kPlain, TextCharset::kDetect, out_); }
  bool failed() const { return out_->failed(); }

 private:
  WideText* out_;
};

// The readable value of a field of the current part that may hold the
// name, or null, and what its bytes are (`charset`). `outOfMemory` is set
// when the field exists but memory ran out reading it: the search must
// stop there rather than take a name from a later source.
const char* NameSourceField(MessageRecord* message, const char* name, bool* outOfMemory, TextCharset* charset) {
  const char* value = GetHeaderField(message, message->currentPart, name);
  if (value == nullptr && LastErrorCode() == MIME_ERROR_OUT_OF_MEMORY) *outOfMemory = true;
  *charset = value != nullptr ? FindHeader(message->parts[message->currentPart], name)->displayCharset
                              : TextCharset::kDetect;
  return value;
}

// Gives the parameter `parameter` of `value` in any form to `out`.
template <typename Out>
bool TakeNameParameter(const char* value, TextCharset charset, const char* parameter, Out& out) {
  char raw[kAttachedNameSize];
  ParameterCharset extendedCharset;
  switch (GetParameterAnyForm(value, parameter, raw, kAttachedNameSize, kAttachedNameSize, &extendedCharset)) {
    case ParameterForm::kExtended:
      out.Extended(raw, extendedCharset);
      return true;
    case ParameterForm::kPlain:
      out.Plain(raw, charset);
      return true;
    case ParameterForm::kNone:
      break;
  }
  return false;
}

// The filename parameter of a Content-Disposition of type attachment.
template <typename Out>
bool NameFromDisposition(MessageRecord* message, Out& out, bool* outOfMemory) {
  TextCharset charset;
  const char* value = NameSourceField(message, "Content-Disposition", outOfMemory, &charset);
  return value != nullptr && EqualsIgnoreCaseN(value, "attachment", 10) &&
         TakeNameParameter(value, charset, "filename", out);
}

// The name parameter of the Content-Type.
template <typename Out>
bool NameFromContentType(MessageRecord* message, Out& out, bool* outOfMemory) {
  TextCharset charset;
  const char* value = NameSourceField(message, "Content-Type", outOfMemory, &charset);
  return value != nullptr && TakeNameParameter(value, charset, "name", out);
}

// The name on a begin line of a part announced by X-Attachments or
// X-MS-Attachment, cut to size - 1 and to 255 characters.
bool NameFromBeginLine(MessageRecord* message, char* raw, int size) {
  const MessagePart* part = LookUpCurrentPart(message);
  if (part == nullptr) return false;
  if (FindHeader(part, "X-Attachments") == nullptr && FindHeader(part, "X-MS-Attachment") == nullptr) return false;
  char line[kBeginPrefixLength + kAttachedNameSize];
  if (!FindBeginLine(part, line, sizeof line)) return false;
  CopyBounded(raw, size, line + kBeginPrefixLength);
  return true;
}

// Looks for the part's name in its sources, in order, and gives the first
// found to `out`: 1, or 0 with MIME_ERROR_INVALID_FILE_NAME (no name) or
// MIME_ERROR_OUT_OF_MEMORY.
template <typename Out>
int FindAttachedFileName(MessageRecord* message, Out& out) {
  bool outOfMemory = false;
  bool found = NameFromDisposition(message, out, &outOfMemory);
  if (!found && !outOfMemory) {
    SetLastErrorCode(0);
    found = NameFromContentType(message, out, &outOfMemory);
  }
  if (!found && !outOfMemory) {
    SetLastErrorCode(0);
    char raw[kAttachedNameSize];
    found = NameFromBeginLine(message, raw, out.BeginLineSize());
    if (found) out.BeginLine(raw);
    if (!found) SetLastErrorCode(MIME_ERROR_INVALID_FILE_NAME);
  }
  if (found && out.failed()) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return 0;
  }
  return found ? 1 : 0;
}

int GetAttachedFileName(MessageRecord* message, char* buffer, int size) {
  AnsiName out(buffer, size);
  return FindAttachedFileName(message, out);
}

// The name in UTF-16, appended to `name`.
int GetAttachedFileNameWide(MessageRecord* message, WideText* name) {
  WideName out(name);
  return FindAttachedFileName(message, out);
}

// ---------------------------------------------------------------------------
// Extraction

// The file to extract into: `target` when one is given, used as given;
// else the part's attached name reduced to a safe file name in the current
// directory (ReduceToSafeFileName), since the message may be hostile: for
// an A caller its bytes as the message gives them, for a W caller (whose
// target is UTF-8) its characters, as UTF-8 for the file system. A null
// text with MIME_ERROR_INVALID_FILE_NAME when there is no name, or when it
// names no file of its own ("", ".", ".."), or with
// MIME_ERROR_OUT_OF_MEMORY when a field naming it cannot be read. The name
// lives in `nameBuffer`.
platform::Path ChooseTarget(MessageRecord* message, const platform::Path& target, ByteText* nameBuffer) {
  if (target.text != nullptr && target.text[0] != 0) return target;
  platform::Path none(nullptr);
  if (!target.utf8) {
    char* buffer = nameBuffer->Reserve(kAttachedNameSize);
    if (buffer == nullptr) {
      SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
      return none;
    }
    if (GetAttachedFileName(message, buffer, kAttachedNameSize) == 0) return none;
  } else {
    WideText name;
    if (GetAttachedFileNameWide(message, &name) == 0) return none;
    const size_t length = platform::Utf16ToUtf8(name.data(), name.length(), nullptr, 0).written;
    char* buffer = nameBuffer->Reserve(length);
    if (buffer == nullptr) {
      SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
      return none;
    }
    platform::Utf16ToUtf8(name.data(), name.length(), buffer, length);
    buffer[length] = 0;
  }
  const char* name = ReduceToSafeFileName(nameBuffer->data());
  if (name == nullptr) {
    SetLastErrorCode(MIME_ERROR_INVALID_FILE_NAME);
    return none;
  }
  return target.utf8 ? platform::Path::Utf8(name) : platform::Path(name);
}

// Writes the part's whole text into the open file; false when a write
// fails.
bool WritePartText(const MessagePart* part, platform::File* file) {
  LockedText text(part);
  if (text.bytes() == nullptr) return false;
  return platform::FileWrite(file, text.bytes(), text.length());
}

// Writes the part's text into a new file at `path`, closing it; false when
// the file cannot be created or written.
bool WritePartTextToFile(const MessagePart* part, const platform::Path& path) {
  platform::File* file = platform::FileCreate(path);
  if (file == nullptr) return false;
  const bool written = WritePartText(part, file);
  const bool closed = platform::FileClose(file);
  return written && closed;
}

// Decodes the text of an encoded part straight into the target. A text
// part's quoted-printable text was decoded when it was stored, so it is
// written as it stands.
int DecodeIntoTarget(const MessagePart* part, int32_t encoding, const platform::Path& target) {
  if (encoding == kEncodingQuotedPrintable && IsQuotedPrintableTextPart(part)) {
    return WritePartTextToFile(part, target) ? kDriverSucceeded : kDriverFailed;
  }
  LockedText text(part);
  if (text.bytes() == nullptr) return kDriverFailed;
  switch (encoding) {
    case kEncodingQuotedPrintable:
      return QuotedPrintableDecodeToFile(text.bytes(), text.length(), target);
    case kEncodingBase64:
      return Base64DecodeToFile(text.bytes(), text.length(), target);
    default:
      return UudecodeToFile(text.bytes(), text.length(), target);
  }
}

int Fail(uint32_t code) {
  SetLastErrorCode(code);
  return 0;
}

int ExtractEncoded(MessageRecord* message, const MessagePart* part, int32_t encoding, const platform::Path& given) {
  ByteText name;
  const platform::Path target = ChooseTarget(message, given, &name);
  if (target.text == nullptr) return 0;
  // The text is decoded from memory; a temporary file that cannot be made
  // still fails the call, as it did when the text went through one.
  if (!TemporaryFileCanBeMade()) return Fail(MIME_ERROR_DECODE_ATTACHMENT);
  const int result = DecodeIntoTarget(part, encoding, target);
  if (result == kUudecodeNameRefused) return Fail(MIME_ERROR_INVALID_FILE_NAME);
  if (result != kDriverSucceeded) return Fail(MIME_ERROR_DECODE_ATTACHMENT);
  return 1;
}

int ExtractUnencoded(MessageRecord* message, const MessagePart* part, const platform::Path& given) {
  ByteText name;
  const bool targetGiven = given.text != nullptr && given.text[0] != 0;
  if (!targetGiven && part->isAttachment == 0) return Fail(MIME_ERROR_INVALID_FILE_NAME);
  const platform::Path target = ChooseTarget(message, given, &name);
  if (target.text == nullptr) return 0;
  platform::File* file = platform::FileCreate(target);
  if (file == nullptr) return Fail(MIME_ERROR_INVALID_FILE_NAME);
  const bool written = WritePartText(part, file);
  const bool closed = platform::FileClose(file);
  // A short write would leave a truncated file behind a success.
  if (!written || !closed) return Fail(MIME_ERROR_DECODE_ATTACHMENT);
  return 1;
}

bool IsEncodedForExtraction(int32_t encoding) {
  return encoding == kEncodingQuotedPrintable || encoding == kEncodingBase64 || encoding == kEncodingUuencode;
}

// Extracts into `target`: an A caller's path, or a W caller's as UTF-8
// (also when it is null: the name then comes from the part in UTF-16).
int ExtractFile(MessageRecord* message, const platform::Path& target) {
  const MessagePart* part = LookUpCurrentPart(message);
  if (part == nullptr) return 0;
  if (part->textBlock == nullptr) return Fail(MIME_ERROR_DECODE_ATTACHMENT);
  const int32_t encoding = EffectiveEncoding(part);
  if (IsEncodedForExtraction(encoding)) return ExtractEncoded(message, part, encoding, target);
  return ExtractUnencoded(message, part, target);
}

}  // namespace

}  // namespace ornamail

using namespace ornamail;

extern "C" {

MIME_EXTERN int MIMEAPI MimeGetAttachedFileNameA(MessageHandle handle, char* buffer, int size) {
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  if (buffer == nullptr || size < 1) return Fail(MIME_ERROR_INVALID_PARAMETER);
  return GetAttachedFileName(message, buffer, size);
}

// The W form reads the name in the charset its source names, whatever the
// ANSI code page holds.
MIME_EXTERN int MIMEAPI MimeGetAttachedFileNameW(MessageHandle handle, MIMEWCHAR* buffer, int size) {
  if (buffer == nullptr || size < 1) return Fail(MIME_ERROR_INVALID_PARAMETER);
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  WideText name;
  if (GetAttachedFileNameWide(message, &name) == 0) return 0;
  CopyWideBounded(buffer, size, name.data(), name.length());
  return 1;
}

MIME_EXTERN int MIMEAPI MimeExtractFileA(MessageHandle handle, const char* target) {
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  return ExtractFile(message, target);
}

// The W form writes to its target path as it is, and names a file it takes
// from the part by the name's own characters.
MIME_EXTERN int MIMEAPI MimeExtractFileW(MessageHandle handle, const MIMEWCHAR* target) {
  Utf8Argument utf8Target(target);
  if (utf8Target.failed()) return 0;
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  return ExtractFile(message, utf8Target.path());
}

}  // extern "C"
