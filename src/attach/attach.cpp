// Attaching files: a file becomes a new part holding its bytes in the
// transfer encoding chosen by its content type and the caller's option.
#include <climits>
#include <cstdint>
#include <cstring>

#include "attach/content_types.h"
#include "attach/file_codecs.h"
#include "attach/path_names.h"
#include "core/errors.h"
#include "core/message_store.h"
#include "core/temp_file.h"
#include "core/text_util.h"
#include "core/wide.h"
#include "headers/header_list.h"
#include "headers/mime_tables.h"
#include "ornamail.h"
#include "platform/platform.h"
#include "text/message_text.h"

namespace ornamail {

namespace {

// Only the low 16 bits of an option count.
constexpr unsigned kAttachOptionMask = 0xFFFF;

constexpr char kPreambleLine[] = "This is a multi-part message in MIME format.\r\n";
constexpr char kDispositionPrefix[] = "attachment; filename=";
constexpr char kNameParameterPrefix[] = "; name=";
constexpr char kContentTypeName[] = "Content-Type";
constexpr char kTransferEncodingName[] = "Content-Transfer-Encoding";

// Bytes of one uuencoded data line (45 input bytes) and the input it holds.
constexpr int64_t kUuencodeLineInput = 45;
constexpr int64_t kUuencodeLineOutput = 1 + 60 + 2;

bool FitsInInt(int64_t size) { return size <= static_cast<int64_t>(INT_MAX); }

// The TransferEncodingId for a file of `contentType` under `option`, or 0
// when files of that type are not attached.
int32_t ChooseTransferEncoding(int32_t contentType, unsigned option) {
  const unsigned choice = option & kAttachOptionMask;
  switch (contentType) {
    case kContentTypeApplication:
    case kContentTypeAudio:
    case kContentTypeImage:
    case kContentTypeVideo:
      return choice == MIME_ATTACH_UUENCODE ? kEncodingUuencode : kEncodingBase64;
    case kContentTypeText:
      if (choice == MIME_ATTACH_BASE64) return kEncodingBase64;
      if (choice == MIME_ATTACH_UUENCODE) return kEncodingUuencode;
      return kEncoding7bit;
    default:
      return kNoIdentifier;
  }
}

// A size the encoded form of `fileSize` bytes never falls below: the
// characters alone for base64, the full lines for uuencode. It lets a file
// whose encoded form cannot fit an int be refused before it is encoded.
int64_t MinimumEncodedSize(int32_t encoding, int64_t fileSize) {
  switch (encoding) {
    case kEncodingBase64:
      return (fileSize + 2) / 3 * 4;
    case kEncodingUuencode:
      return fileSize / kUuencodeLineInput * kUuencodeLineOutput;
    default:
      return fileSize;
  }
}

// Reads exactly `size` bytes of `file` into `bytes`; false when the file
// ends sooner or a read fails.
bool ReadExactly(platform::File* file, unsigned char* bytes, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    const long count = platform::FileRead(file, bytes + filled, size - filled);
    if (count <= 0) return false;
    filled += static_cast<size_t>(count);
  }
  return true;
}

// The attachment's stored bytes: a block of exactly `size` bytes.
struct AttachmentData {
  platform::MemoryBlock* block = nullptr;
  int32_t size = 0;
};

// Encodes the file at `path` of `fileSize` bytes straight into a new
// block. Returns 0 with the data, or the error code of the failure (nothing
// is left allocated then). A temporary file that cannot be made fails the
// encoding, as it did when the encoded text went through one.
uint32_t EncodeFile(int32_t encoding, const platform::Path& path, int64_t fileSize, AttachmentData* data) {
  if (!TemporaryFileCanBeMade()) return MIME_ERROR_ENCODE_ATTACHMENT;
  platform::MemoryBlock* block = nullptr;
  int64_t length = 0;
  int result = kDriverFailed;
  if (encoding == kEncodingBase64) {
    result = Base64EncodeFileToBlock(path, fileSize, &block, &length);
  } else {
    const PathName beginName(UuencodeNameOfPath(path.text), path.utf8);
    if (beginName.failed()) return MIME_ERROR_OUT_OF_MEMORY;
    result = UuencodeFileToBlock(path, beginName.text(), fileSize, &block, &length);
  }
  if (result == kDriverNoBlock) return MIME_ERROR_OUT_OF_MEMORY;
  if (result != kDriverSucceeded) return MIME_ERROR_ENCODE_ATTACHMENT;
  if (length < 1 || !FitsInInt(length)) {
    platform::BlockFree(block);
    return MIME_ERROR_ATTACH_FILE;
  }
  data->block = block;
  data->size = static_cast<int32_t>(length);
  return 0;
}

// Reads the file at `path`, `size` bytes, into a new block. Returns 0 with
// the data, or the error code of the failure (nothing is left allocated
// then).
uint32_t LoadDataFile(const platform::Path& path, int64_t size, AttachmentData* data) {
  platform::File* file = platform::FileOpenRead(path);
  if (file == nullptr) return MIME_ERROR_ATTACH_FILE;
  if (size < 1 || !FitsInInt(size)) {
    platform::FileClose(file);
    return MIME_ERROR_ATTACH_FILE;
  }
  // Filled whole by the read, so it needs no zeros.
  platform::MemoryBlock* block = platform::BlockAllocate(static_cast<size_t>(size), platform::BlockFill::kWrittenAtOnce);
  unsigned char* bytes = block != nullptr ? platform::BlockLock(block) : nullptr;
  if (bytes == nullptr) {
    platform::BlockFree(block);
    platform::FileClose(file);
    return MIME_ERROR_OUT_OF_MEMORY;
  }
  // A file that shrank since its size was taken would leave zero bytes in
  // the attachment; that is refused rather than stored.
  const bool read = ReadExactly(file, bytes, static_cast<size_t>(size));
  platform::FileClose(file);
  platform::BlockUnlock(block);
  if (!read) {
    platform::BlockFree(block);
    return MIME_ERROR_ATTACH_FILE;
  }
  data->block = block;
  data->size = static_cast<int32_t>(size);
  return 0;
}

// Copies the readable value of part 0's field `name` into *copy (null
// when part 0 has no such field). False with MIME_ERROR_OUT_OF_MEMORY.
bool CopyFirstPartField(MessageRecord* message, const char* name, char** copy) {
  *copy = nullptr;
  HeaderField* field = FindHeader(message->parts[0], name);
  if (field == nullptr) return true;
  const char* value = ReadableHeaderValue(field, name);
  *copy = value != nullptr ? CopyString(value) : nullptr;
  if (*copy != nullptr) return true;
  SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
  return false;
}

// The description of the body that moves out of part 0: its Content-Type
// and Content-Transfer-Encoding as they stood.
struct BodyDescription {
  char* contentType = nullptr;
  char* transferEncoding = nullptr;
  ~BodyDescription() {
    platform::Free(contentType);
    platform::Free(transferEncoding);
  }

  // Takes the description from part 0; false with the error set.
  bool Take(MessageRecord* message) {
    return CopyFirstPartField(message, kContentTypeName, &contentType) &&
           CopyFirstPartField(message, kTransferEncodingName, &transferEncoding);
  }

  // Gives it to part `index`; false with the error set.
  bool GiveTo(MessageRecord* message, int index) const {
    return (contentType == nullptr || SetHeaderField(message, index, kContentTypeName, contentType)) &&
           (transferEncoding == nullptr || SetHeaderField(message, index, kTransferEncodingName, transferEncoding));
  }
};

// Turns the single-part message into a multipart container: part 0 becomes
// multipart/mixed with a new boundary unless it is multipart already, before
// part 1 is created, so that part 1 is delimited by that boundary even when
// an older one still holds its slot; part 1 takes part 0's text with the
// Content-Type and Content-Transfer-Encoding that described it (a body
// stored decoded stays described as such), part 0's transfer encoding
// becomes 7bit, and part 0 gets the preamble line. False (the error set)
// when the part cannot be created or memory runs out; the message may then
// be multipart already.
bool MakeMultipartContainer(MessageRecord* message) {
  MessagePart* first = LookUpPart(message, 0);
  if (first == nullptr) return false;
  BodyDescription description;
  if (first->contentType != kContentTypeMultipart &&
      (!description.Take(message) || !SetMultipartMixedContentType(message))) {
    return false;
  }
  const int bodyIndex = CreatePart(message);
  if (bodyIndex < 0) return false;
  MessagePart* container = LookUpPart(message, 0);
  MessagePart* body = LookUpPart(message, bodyIndex);
  if (container == nullptr || body == nullptr || !description.GiveTo(message, bodyIndex)) return false;
  MovePartText(container, body);
  if (!SetHeaderField(message, 0, kTransferEncodingName, TransferEncodingNameForId(kEncoding7bit))) return false;
  SelectPart(message, 0);
  const int preambleLength = static_cast<int>(sizeof kPreambleLine - 1);
  return AppendMessageTextBytes(message, kPreambleLine, preambleLength) == preambleLength;
}

// True when a name holds a byte that a header writes as encoded text.
bool NameNeedsEncoding(const char* name) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    if (*p < 32 || *p >= 128) return true;
  }
  return false;
}

// `before`, `prefix` and `name` as a quoted string: its quotes and
// backslashes escaped, so that it stays one parameter whatever it holds.
// A heap string, or null when memory ran out.
char* PrefixedQuotedName(const char* before, const char* prefix, const char* name) {
  const size_t length = std::strlen(before) + std::strlen(prefix) + 2 * std::strlen(name) + 3;
  char* text = static_cast<char*>(platform::Allocate(length));
  if (text == nullptr) return nullptr;
  char* out = text;
  for (const char* p = before; *p != 0; ++p) *out++ = *p;
  for (const char* p = prefix; *p != 0; ++p) *out++ = *p;
  *out++ = '"';
  for (const char* p = name; *p != 0; ++p) {
    if (*p == '"' || *p == '\\') *out++ = '\\';
    *out++ = *p;
  }
  *out++ = '"';
  *out = 0;
  return text;
}

// Labels the current (attachment) part. The file name goes into the
// disposition as a quoted string; a name with bytes outside printable
// ASCII also goes into the Content-Type, for readers that look only there
// (the header list writes both in the forms those fields take for such
// bytes, labelled by the name's charset). False with
// MIME_ERROR_OUT_OF_MEMORY when a field cannot be stored: without its
// fields the part would be read as plain text.
bool LabelAttachmentPart(MessageRecord* message, const char* typeText, int32_t encoding,
                         const PathName& name, int32_t dataSize) {
  const int part = message->currentPart;
  const char* fileName = name.text();
  const bool namedType = NameNeedsEncoding(fileName);
  char* contentType = namedType ? PrefixedQuotedName(typeText, kNameParameterPrefix, fileName) : nullptr;
  char* disposition = PrefixedQuotedName("", kDispositionPrefix, fileName);
  if (disposition == nullptr || (namedType && contentType == nullptr)) {
    platform::Free(contentType);
    platform::Free(disposition);
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return false;
  }
  char length[24];
  platform::FormatText(length, sizeof length, "%ld", static_cast<long>(dataSize));
  const bool labelled =
      SetHeaderField(message, part, kContentTypeName, namedType ? contentType : typeText, name.charset()) &&
      SetHeaderField(message, part, kTransferEncodingName, TransferEncodingNameForId(encoding)) &&
      SetHeaderField(message, part, "Content-Disposition", disposition, name.charset()) &&
      SetHeaderField(message, part, "Content-Length", length);
  platform::Free(contentType);
  platform::Free(disposition);
  return labelled;
}

// Adds the attachment part holding `data`, which it takes over in every
// case. False when the part cannot be created (its error set).
bool AddAttachmentPart(MessageRecord* message, AttachmentData data) {
  if (message->partCount == 1 && !MakeMultipartContainer(message)) {
    platform::BlockFree(data.block);
    return false;
  }
  const int index = CreatePart(message);
  MessagePart* part = index >= 0 ? LookUpPart(message, index) : nullptr;
  if (part == nullptr) {
    platform::BlockFree(data.block);
    return false;
  }
  if (!GivePartTextBlock(part, data.block, data.size)) {
    SetLastErrorCode(MIME_ERROR_ATTACH_FILE);
    return false;
  }
  return true;
}

// Sets `code` as the last error and gives the failure result.
int Fail(uint32_t code) {
  SetLastErrorCode(code);
  return 0;
}

// Attaches the file at `path`; the names it is labelled with come from the
// path's text (PathName).
int AttachFile(MessageRecord* message, const platform::Path& path, unsigned option) {
  const MessagePart* container = LookUpPart(message, 0);
  if (container == nullptr) return 0;
  if (container->contentType == kContentTypeMultipart && message->boundaries[message->boundaryDepth] == nullptr) {
    return Fail(MIME_ERROR_INVALID_BOUNDARY);
  }
  // Only a regular file can be attached: a directory would read as nothing.
  const int64_t fileSize = platform::FileIsRegular(path) ? platform::FileSizeByPath(path) : -1;
  if (fileSize < 1) return Fail(MIME_ERROR_INVALID_FILE_NAME);
  if (!FitsInInt(fileSize)) return Fail(MIME_ERROR_ATTACH_FILE);

  char typeText[kContentTypeTextSize] = {};
  const int32_t contentType = LookUpFileContentType(message, path, typeText, sizeof typeText);
  const int32_t encoding = ChooseTransferEncoding(contentType, option);
  if (encoding == kNoIdentifier) return Fail(MIME_ERROR_UNKNOWN_FILE_TYPE);
  if (!FitsInInt(MinimumEncodedSize(encoding, fileSize))) return Fail(MIME_ERROR_ATTACH_FILE);
  const PathName fileName(AttachmentNameOfPath(path.text), path.utf8);
  if (fileName.failed()) return 0;

  AttachmentData data;
  const uint32_t loadError = encoding == kEncoding7bit ? LoadDataFile(path, fileSize, &data)
                                                       : EncodeFile(encoding, path, fileSize, &data);
  if (loadError != 0) return Fail(loadError);

  if (!AddAttachmentPart(message, data)) return 0;
  if (!LabelAttachmentPart(message, typeText, encoding, fileName, data.size)) {
    // A part without its fields is taken out again; its code stays.
    DeletePart(message, message->currentPart);
    return 0;
  }
  return 1;
}

// The W forms: the path reaches the file system as it is (UTF-8 on POSIX,
// the wide file functions on Windows); the attachment is labelled with its
// name in ANSI when the ANSI code page holds it, else in UTF-8.
int AttachWidePath(MessageHandle handle, const MIMEWCHAR* path, unsigned option) {
  Utf8Argument utf8Path(path);
  if (utf8Path.failed()) return 0;
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr || path == nullptr) return 0;
  return AttachFile(message, utf8Path.path(), option);
}

}  // namespace

}  // namespace ornamail

using namespace ornamail;

extern "C" {

MIME_EXTERN int MIMEAPI MimeAttachFileExA(MessageHandle handle, const char* path, unsigned option) {
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr || path == nullptr) return 0;
  return AttachFile(message, path, option);
}

MIME_EXTERN int MIMEAPI MimeAttachFileA(MessageHandle handle, const char* path) {
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr || path == nullptr) return 0;
  return AttachFile(message, path, MIME_ATTACH_DEFAULT);
}

MIME_EXTERN int MIMEAPI MimeAttachFileExW(MessageHandle handle, const MIMEWCHAR* path, unsigned option) {
  return AttachWidePath(handle, path, option);
}

MIME_EXTERN int MIMEAPI MimeAttachFileW(MessageHandle handle, const MIMEWCHAR* path) {
  return AttachWidePath(handle, path, MIME_ATTACH_DEFAULT);
}

}  // extern "C"
