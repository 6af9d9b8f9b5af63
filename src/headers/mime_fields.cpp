// Content-Type, Content-Transfer-Encoding, Content-Disposition and the
// attachment markers: the value handlers of the MIME fields.
#include "headers/mime_fields.h"

#include <cstring>

#include "core/errors.h"
#include "core/limits.h"
#include "core/message_store.h"
#include "core/text_util.h"
#include "headers/mime_tables.h"
#include "headers/parameters.h"
#include "platform/platform.h"

namespace ornamail {

// The core gives new parts these values before any handler has run; they
// must agree with the tables.
static_assert(kPartTypeMultipart == kContentTypeMultipart, "multipart id");
static_assert(kPartTypeText == kContentTypeText, "text id");
static_assert(kPartCharsetUsAscii == kCharsetUsAscii, "us-ascii id");
static_assert(kPartEncoding7bit == kEncoding7bit, "7bit id");

namespace {

constexpr int kNameParameterSize = 128;
// The longest top-level type name of the table is "application".
constexpr size_t kTypeNameBufferSize = 16;

// A handler works on `part`, the part with index `partIndex` of `message`,
// taking what it needs from `memory`.
using Handler = int (*)(MessageRecord* message, int partIndex, MessagePart* part, const char* value,
                        HandlerMemory* memory);

constexpr char kContentTypeName[] = "Content-Type";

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

// Puts `boundary` (owned) in `slot`. What the slot held is released,
// except during a folded field's store, where the first string it replaces
// is kept so that the field's next store can put it back.
void StoreBoundary(MessageRecord* message, int slot, char* boundary) {
  HandlerCheckpoint& checkpoint = message->foldedStore;
  if (checkpoint.storing != 0 && checkpoint.stashed == 0) {
    checkpoint.stashed = 1;
    checkpoint.stashedSlot = slot;
    checkpoint.stashedBoundary = message->boundaries[slot];
  } else {
    platform::Free(message->boundaries[slot]);
  }
  message->boundaries[slot] = boundary;
}

// Pushes a multipart boundary (owned): into the current slot when it is
// free, else into the next one. A push beyond the last slot is ignored. A
// field's continuation replaces the boundary its earlier line pushed
// instead.
void PushBoundary(MessageRecord* message, int partIndex, char* boundary) {
  bool replacesOwnPush = message->continuingHeader != 0 && message->lastPushSlot >= 0 &&
                         message->lastPushPart == partIndex;
  if (replacesOwnPush) {
    StoreBoundary(message, message->lastPushSlot, boundary);
    return;
  }
  int slot = message->boundaryDepth;
  if (message->boundaries[slot] != nullptr) {
    if (slot + 1 >= kMaxBoundaries) {
      platform::Free(boundary);
      return;
    }
    ++slot;
  }
  StoreBoundary(message, slot, boundary);
  message->boundaryDepth = slot;
  message->lastPushSlot = slot;
  message->lastPushPart = partIndex;
}

// The boundary parameter of a multipart Content-Type value, into
// `parameter` of kBoundaryParameterSize bytes; false for other values.
bool MultipartBoundaryOf(const char* value, char* parameter) {
  return TopLevelTypeOf(value) == kContentTypeMultipart &&
         GetHeaderParameter(value, "boundary", parameter, kBoundaryParameterSize);
}

int HandleContentType(MessageRecord* message, int partIndex, MessagePart* part, const char* value,
                      HandlerMemory* memory) {
  // Only the pushes of the field being continued may be replaced.
  if (message->continuingHeader == 0) message->lastPushSlot = -1;
  part->contentType = TopLevelTypeOf(value);
  char* boundary = memory->TakeBoundary();
  if (boundary != nullptr) {
    PushBoundary(message, partIndex, boundary);
  } else if (part->contentType == kContentTypeText) {
    char charset[kCharsetParameterSize];
    part->charset = GetHeaderParameter(value, "charset", charset, kCharsetParameterSize)
                        ? CharsetIdForName(charset)
                        : kCharsetUsAscii;
  }
  if (HasParameterAnyForm(value, "name", kNameParameterSize)) part->isAttachment = 1;
  return 1;
}

int HandleContentTransferEncoding(MessageRecord*, int, MessagePart* part, const char* value, HandlerMemory*) {
  part->transferEncoding = TransferEncodingIdForName(value);
  return 1;
}

int HandleContentDisposition(MessageRecord*, int, MessagePart* part, const char* value, HandlerMemory*) {
  if (EqualsIgnoreCaseN(value, "attachment", 10) && HasParameterAnyForm(value, "filename", kNameParameterSize)) {
    part->isAttachment = 1;
  }
  return 1;
}

int HandleAttachmentMarker(MessageRecord*, int, MessagePart* part, const char*, HandlerMemory*) {
  part->isAttachment = 1;
  return 1;
}

struct HandlerRow {
  const char* name;
  Handler handler;
};

constexpr HandlerRow kHeaderHandlerTable[] = {
    {kContentTypeName, HandleContentType},
    {"Content-Transfer-Encoding", HandleContentTransferEncoding},
    {"Content-Disposition", HandleContentDisposition},
    {"X-Attachments", HandleAttachmentMarker},
    {"X-MS-Attachment", HandleAttachmentMarker},
};

// The part a checkpoint describes, or null when it is gone.
MessagePart* CheckpointPart(MessageRecord* message, int32_t partIndex) {
  if (partIndex < 0 || partIndex >= message->partCount) return nullptr;
  return message->parts[partIndex];
}

void SaveHandlerState(MessageRecord* message, int partIndex) {
  HandlerCheckpoint& checkpoint = message->foldedStore;
  checkpoint.saved = 1;
  checkpoint.partIndex = partIndex;
  if (const MessagePart* part = CheckpointPart(message, partIndex)) {
    checkpoint.contentType = part->contentType;
    checkpoint.charset = part->charset;
    checkpoint.transferEncoding = part->transferEncoding;
    checkpoint.isAttachment = part->isAttachment;
  }
  checkpoint.boundaryDepth = message->boundaryDepth;
  checkpoint.lastPushSlot = message->lastPushSlot;
  checkpoint.lastPushPart = message->lastPushPart;
}

void RestoreHandlerState(MessageRecord* message) {
  HandlerCheckpoint& checkpoint = message->foldedStore;
  if (checkpoint.stashed != 0) {
    platform::Free(message->boundaries[checkpoint.stashedSlot]);
    message->boundaries[checkpoint.stashedSlot] = checkpoint.stashedBoundary;
    checkpoint.stashed = 0;
    checkpoint.stashedBoundary = nullptr;
  }
  if (MessagePart* part = CheckpointPart(message, checkpoint.partIndex)) {
    part->contentType = checkpoint.contentType;
    part->charset = checkpoint.charset;
    part->transferEncoding = checkpoint.transferEncoding;
    part->isAttachment = checkpoint.isAttachment;
  }
  message->boundaryDepth = checkpoint.boundaryDepth;
  message->lastPushSlot = checkpoint.lastPushSlot;
  message->lastPushPart = checkpoint.lastPushPart;
}

}  // namespace

void BeginFoldedFieldStore(MessageRecord* message, int partIndex) {
  HandlerCheckpoint& checkpoint = message->foldedStore;
  if (checkpoint.saved != 0 && checkpoint.partIndex != partIndex) EndFoldedField(message);
  if (checkpoint.saved == 0) SaveHandlerState(message, partIndex);
  checkpoint.storing = 1;
}

void FinishFoldedFieldStore(MessageRecord* message) { message->foldedStore.storing = 0; }

void EndFoldedField(MessageRecord* message) {
  HandlerCheckpoint& checkpoint = message->foldedStore;
  if (checkpoint.stashed != 0) platform::Free(checkpoint.stashedBoundary);
  checkpoint = HandlerCheckpoint{};
}

HandlerMemory::~HandlerMemory() { platform::Free(boundary_); }

bool HandlerMemory::Reserve(const char* name, const char* value) {
  char parameter[kBoundaryParameterSize];
  if (!EqualsIgnoreCase(name, kContentTypeName) || !MultipartBoundaryOf(value, parameter)) return true;
  platform::Free(boundary_);
  boundary_ = CopyString(parameter);
  return boundary_ != nullptr;
}

char* HandlerMemory::TakeBoundary() {
  char* boundary = boundary_;
  boundary_ = nullptr;
  return boundary;
}

void RunHeaderValueHandler(MessageRecord* message, int partIndex, const char* name, const char* value,
                           HandlerMemory* memory) {
  // The store of a folded field's longer value goes ahead: what the
  // field's earlier values did gives way to it.
  if (message->foldedStore.storing != 0) RestoreHandlerState(message);
  for (const HandlerRow& row : kHeaderHandlerTable) {
    if (!EqualsIgnoreCase(row.name, name)) continue;
    MessagePart* part = LookUpPart(message, partIndex);
    if (part != nullptr) row.handler(message, partIndex, part, value, memory);
    return;
  }
}

}  // namespace ornamail
