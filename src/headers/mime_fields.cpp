// Content-Type, Content-Transfer-Encoding, Content-Disposition and the
// attachment markers, and the MIME version of part 0.
#include "headers/mime_fields.h"

#include <cstring>

#include "core/errors.h"
#include "core/message_store.h"
#include "core/text_util.h"
#include "core/upcalls.h"
#include "core/wide.h"
#include "headers/mime_tables.h"
#include "platform/platform.h"

namespace ornamail {

// The core gives new parts these values before any handler has run; they
// must agree with the tables.
static_assert(kPartTypeMultipart == kContentTypeMultipart, "multipart id");
static_assert(kPartTypeText == kContentTypeText, "text id");
static_assert(kPartCharsetUsAscii == kCharsetUsAscii, "us-ascii id");
static_assert(kPartEncoding7bit == kEncoding7bit, "7bit id");

namespace {

constexpr int kBoundaryParameterSize = 128;
constexpr int kCharsetParameterSize = 64;
constexpr int kNameParameterSize = 128;
// The longest top-level type name of the table is "application".
constexpr size_t kTypeNameBufferSize = 16;
constexpr char kDefaultVersion[] = "1.0";

using Handler = int (*)(MessageRecord* message, MessagePart* part, const char* value);

// The top-level type of a Content-Type value: the text before its first
// semicolon and first solidus, untrimmed.
int32_t TopLevelTypeOf(const char* value) {
  size_t length = std::strcspn(value, ";/");
  if (length >= kTypeNameBufferSize) return kNoIdentifier;
  char name[kTypeNameBufferSize];
  std::memcpy(name, value, length);
  name[length] = 0;
  return ContentTypeIdForName(name);
}

// Stores a copy of `boundary` in `slot`, releasing what the slot held.
// False (nothing changed) when memory ran out.
bool StoreBoundary(MessageRecord* message, int slot, const char* boundary) {
  char* copy = CopyString(boundary);
  if (copy == nullptr) return false;
  platform::Free(message->boundaries[slot]);
  message->boundaries[slot] = copy;
  return true;
}

// Pushes a multipart boundary: into the current slot when it is free, else
// into the next one. A push beyond the last slot is ignored. A field's
// continuation replaces the boundary its earlier line pushed instead.
void PushBoundary(MessageRecord* message, const char* boundary) {
  bool replacesOwnPush = message->continuingHeader != 0 && message->lastPushSlot >= 0 &&
                         message->lastPushPart == message->currentPart;
  if (replacesOwnPush) {
    StoreBoundary(message, message->lastPushSlot, boundary);
    return;
  }
  int slot = message->boundaryDepth;
  if (message->boundaries[slot] != nullptr) {
    if (slot + 1 >= kMaxBoundaries) return;
    ++slot;
  }
  if (!StoreBoundary(message, slot, boundary)) return;
  message->boundaryDepth = slot;
  message->lastPushSlot = slot;
  message->lastPushPart = message->currentPart;
}

int HandleContentType(MessageRecord* message, MessagePart* part, const char* value) {
  // Only the pushes of the field being continued may be replaced.
  if (message->continuingHeader == 0) message->lastPushSlot = -1;
  part->contentType = TopLevelTypeOf(value);
  char parameter[kBoundaryParameterSize];
  if (part->contentType == kContentTypeMultipart &&
      GetHeaderParameter(value, "boundary", parameter, kBoundaryParameterSize)) {
    PushBoundary(message, parameter);
  } else if (part->contentType == kContentTypeText) {
    char charset[kCharsetParameterSize];
    part->charset = GetHeaderParameter(value, "charset", charset, kCharsetParameterSize)
                        ? CharsetIdForName(charset)
                        : kCharsetUsAscii;
  }
  char name[kNameParameterSize];
  if (GetHeaderParameter(value, "name", name, kNameParameterSize)) part->isAttachment = 1;
  return 1;
}

int HandleContentTransferEncoding(MessageRecord*, MessagePart* part, const char* value) {
  part->transferEncoding = TransferEncodingIdForName(value);
  return 1;
}

int HandleContentDisposition(MessageRecord*, MessagePart* part, const char* value) {
  char filename[kNameParameterSize];
  if (EqualsIgnoreCaseN(value, "attachment", 10) &&
      GetHeaderParameter(value, "filename", filename, kNameParameterSize)) {
    part->isAttachment = 1;
  }
  return 1;
}

int HandleAttachmentMarker(MessageRecord*, MessagePart* part, const char*) {
  part->isAttachment = 1;
  return 1;
}

struct HandlerRow {
  const char* name;
  Handler handler;
};

constexpr HandlerRow kHeaderHandlerTable[] = {
    {"Content-Type", HandleContentType},
    {"Content-Transfer-Encoding", HandleContentTransferEncoding},
    {"Content-Disposition", HandleContentDisposition},
    {"X-Attachments", HandleAttachmentMarker},
    {"X-MS-Attachment", HandleAttachmentMarker},
};

}  // namespace

void RunHeaderValueHandler(MessageHandle handle, const char* name, const char* value) {
  for (const HandlerRow& row : kHeaderHandlerTable) {
    if (!EqualsIgnoreCase(row.name, name)) continue;
    MessageRecord* message = ValidateHandle(handle);
    if (message == nullptr) return;
    MessagePart* part = LookUpCurrentPart(message);
    if (part == nullptr) return;
    row.handler(message, part, value);
    return;
  }
}

}  // namespace ornamail

using namespace ornamail;

namespace {

const char* GetVersion(MessageHandle handle) {
  int previous = MimeSetMessagePart(handle, 0);
  if (previous == -1) return nullptr;
  const char* version = MimeGetMessageHeaderA(handle, HeaderNameForId(kHeaderIdMimeVersion));
  MimeSetMessagePart(handle, previous);
  return version;
}

int SetVersion(MessageHandle handle, const char* version) {
  int previous = MimeSetMessagePart(handle, 0);
  if (previous == -1) return 0;
  if (version == nullptr || *version == 0) version = kDefaultVersion;
  int result = MimeSetMessageHeaderA(handle, HeaderNameForId(kHeaderIdMimeVersion), version);
  MimeSetMessagePart(handle, previous);
  return result;
}

}  // namespace

extern "C" {

MIME_EXTERN const char* MIMEAPI MimeGetMessageVersionA(MessageHandle handle) { return GetVersion(handle); }

MIME_EXTERN const MIMEWCHAR* MIMEAPI MimeGetMessageVersionW(MessageHandle handle) {
  return WideResult(handle, GetVersion(handle));
}

MIME_EXTERN int MIMEAPI MimeSetMessageVersionA(MessageHandle handle, const char* version) {
  return SetVersion(handle, version);
}

MIME_EXTERN int MIMEAPI MimeSetMessageVersionW(MessageHandle handle, const MIMEWCHAR* version) {
  AnsiArgument ansiVersion(version);
  if (ansiVersion.failed()) return 0;
  return SetVersion(handle, ansiVersion.get());
}

}  // extern "C"
