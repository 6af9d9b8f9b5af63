// The message table, messages and parts.
#include "core/message_store.h"

#include <cstring>

#include "core/errors.h"
#include "core/library.h"
#include "core/limits.h"
#include "core/text_util.h"
#include "core/upcalls.h"
#include "ornamail.h"
#include "platform/platform.h"

namespace ornamail {

namespace {

// The open messages by slot; guarded by the library lock.
MessageRecord* g_messageTable[kMaxMessages];

constexpr char kMultipartMixedFormat[] = "multipart/mixed; boundary=\"%s\"";
// The format adds 28 characters to a boundary of at most 63, so the result needs up to 92 bytes
// with its NUL.
constexpr int kContentTypeBufferSize = 128;

void FreeResultRing(MessageRecord* message) {
  for (void*& buffer : message->resultBuffers) {
    platform::Free(buffer);
    buffer = nullptr;
  }
}

void FreeBoundaries(MessageRecord* message) {
  for (char*& boundary : message->boundaries) {
    platform::Free(boundary);
    boundary = nullptr;
  }
}

void FreeRegistrations(MessageRecord* message) {
  FileTypeRegistration* entry = message->registrationHead;
  while (entry != nullptr) {
    // The link is read before the entry is freed, as it lies in the entry's own memory.
    FileTypeRegistration* next = entry->next;
    platform::Free(entry->textBlock);
    platform::Free(entry);
    entry = next;
  }
  message->registrationHead = nullptr;
  message->registrationTail = nullptr;
}

// Releases a part's header entries in list order, forgetting lastHeader
// when it is one of them.
void ReleaseHeaderList(MessageRecord* message, MessagePart* part) {
  HeaderField* entry = part->headerHead;
  while (entry != nullptr) {
    HeaderField* next = entry->next;
    // lastHeader may point into this list, and would dangle once the entry is freed.
    if (message->lastHeader == entry) message->lastHeader = nullptr;
    ReleaseHeaderStrings(entry);
    platform::Free(entry);
    entry = next;
  }
  part->headerHead = part->headerTail = part->headerCursor = nullptr;
  ReleaseHeaderIndex(part);
}

void ReleasePart(MessageRecord* message, MessagePart* part) {
  ReleaseHeaderList(message, part);
  platform::BlockFree(part->textBlock);
  // This is the part's own copy, made in CreatePart, so freeing it leaves the message's boundary
  // stack alone.
  platform::Free(part->creationBoundary);
  platform::Free(part);
}

// Removes part `index` (valid) and closes the gap.
void RemovePart(MessageRecord* message, int index) {
  MessagePart* part = message->parts[index];
  for (int k = index; k + 1 < message->partCount; ++k) message->parts[k] = message->parts[k + 1];
  message->parts[message->partCount - 1] = nullptr;
  --message->partCount;
  // With three parts and part 2 current, removing part 0 leaves two parts and makes part 1
  // current, which is the same part as before. Removing the only part leaves -1, an index that
  // LookUpPart refuses.
  if (message->currentPart >= message->partCount) message->currentPart = message->partCount - 1;
  ++message->headerChangeCount;
  ReleasePart(message, part);
}

// Gives the new part (current, index `index`) its default fields; false
// (the store's code set) when one of them cannot be stored.
bool SetPartDefaults(MessageRecord* message, MessagePart* part, int index) {
  if (index == 0 && !SetHeaderField(message, index, HeaderNameForId(kHeaderIdMimeVersion), "1.0")) return false;
  // These fields are set to agree with the two header texts stored below.
  part->contentType = kPartTypeText;
  part->charset = kPartCharsetUsAscii;
  part->transferEncoding = kPartEncoding7bit;
  return SetHeaderField(message, index, HeaderNameForId(kHeaderIdContentType), "text/plain; charset=us-ascii") &&
         SetHeaderField(message, index, HeaderNameForId(kHeaderIdContentTransferEncoding), "7bit");
}

// Makes part 0 a multipart/mixed container with a generated boundary when
// a second part is about to be created and part 0 is not multipart yet.
// False (the store's code set) when that cannot be done.
bool MakeFirstPartMultipart(MessageRecord* message) {
  // Only the step from one part to two can need the change: with no parts yet there is nothing to
  // convert, and from two parts on the step has already been passed.
  if (message->partCount != 1 || message->parts[0]->contentType == kPartTypeMultipart) return true;
  return SetMultipartMixedContentType(message);
}

// Frees the record alone, so its contents must have been released first. The slot is emptied
// before the record that names it goes.
void DeleteMessageLocked(MessageRecord* message) {
  g_messageTable[message->slot] = nullptr;
  platform::Free(message);
}

// Releases the parser's heap buffers: a spilled line in progress, the
// field being continued and the boundary its stores set aside.
void FreeParserState(MessageRecord* message) {
  platform::Free(message->lineSpill.bytes);
  message->lineSpill = ParserBuffer{};
  platform::Free(message->continuedField.name);
  platform::Free(message->continuedField.value.bytes);
  message->continuedField = ContinuedField{};
  // The stashed pointer counts as owned only while the flag is set. Resetting the structures after
  // their buffers are freed lets a second release find nothing.
  if (message->foldedStore.stashed != 0) platform::Free(message->foldedStore.stashedBoundary);
  message->foldedStore = HandlerCheckpoint{};
}

void FreeSpareTextBlocks(MessageRecord* message) {
  for (platform::MemoryBlock*& block : message->spareTextBlocks) {
    platform::BlockFree(block);
    block = nullptr;
  }
}

// Releases what a message holds; the caller holds the lock.
void ReleaseMessageContents(MessageRecord* message) {
  FreeSpareTextBlocks(message);
  while (message->partCount > 0) RemovePart(message, 0);
  FreeParserState(message);
  FreeBoundaries(message);
  FreeResultRing(message);
  FreeRegistrations(message);
}

// Gives a new or cleared record the values a new message starts with.
void InitialiseRecord(MessageRecord* message, MessageHandle handle, int32_t slot) {
  // Sets only the fields whose starting value is not zero, so the record must be zeroed
  // beforehand. The calling thread becomes the owner, also when an existing message is cleared.
  message->handle = handle;
  message->slot = slot;
  message->ownerThread = platform::CurrentThreadId();
  message->textGrowthStep = kInitialTextGrowthStep;
  // Slot 0 is a real slot, so "no push yet" needs a value outside the range.
  message->lastPushSlot = -1;
}

void DeleteMessage(MessageRecord* message) {
  LibraryLockGuard lock;
  // Clearing keeps the slot number, which the next call needs to empty the table entry. It also
  // leaves the last error at 0.
  ClearMessage(message);
  DeleteMessageLocked(message);
}

}  // namespace

bool SetMultipartMixedContentType(MessageRecord* message) {
  char boundary[kBoundaryBufferSize];
  GenerateBoundary(message, boundary);
  char contentType[kContentTypeBufferSize];
  platform::FormatText(contentType, sizeof(contentType), kMultipartMixedFormat, boundary);
  return SetHeaderField(message, 0, HeaderNameForId(kHeaderIdContentType), contentType) == 1;
}

void ReleaseHeaderStrings(HeaderField* entry) {
  // displayValue may be the same pointer as value, and that string must be freed once only. The
  // comparison has to come before value is freed.
  if (entry->displayValue != entry->value) platform::Free(entry->displayValue);
  platform::Free(entry->value);
  platform::Free(entry->name);
  entry->name = entry->value = entry->displayValue = nullptr;
  entry->displayCharset = TextCharset::kDetect;
}

MessageRecord* ValidateHandle(MessageHandle handle) {
  MessageRecord* message = nullptr;
  {
    LibraryLockGuard lock;
    // The unsigned subtraction lets one comparison catch handles on both sides of the range. With
    // base 360, handle 365 gives slot 5, while 359 wraps to 4294967295 and fails the test.
    uint32_t slot = static_cast<uint32_t>(handle) - static_cast<uint32_t>(HandleBase());
    if (slot < static_cast<uint32_t>(kMaxMessages)) {
      MessageRecord* candidate = g_messageTable[slot];
      // A message of another thread is treated like a missing one, so the caller gets the same
      // error for both.
      if (candidate != nullptr && candidate->ownerThread == platform::CurrentThreadId()) message = candidate;
    }
  }
  if (message == nullptr) SetLastErrorCode(MIME_ERROR_INVALID_HANDLE);
  return message;
}

MessagePart* LookUpPart(MessageRecord* message, int index) {
  // The bound is the table's size, not partCount. That suffices because RemovePart nulls the slot
  // it vacates, so slots past the last part read as null.
  MessagePart* part = index >= 0 && index < kMaxParts ? message->parts[index] : nullptr;
  if (part == nullptr) SetLastErrorCode(MIME_ERROR_INVALID_PART);
  return part;
}

MessagePart* LookUpCurrentPart(MessageRecord* message) { return LookUpPart(message, message->currentPart); }

MessagePart* CurrentPartOf(MessageHandle handle) {
  MessageRecord* message = ValidateHandle(handle);
  return message == nullptr ? nullptr : LookUpCurrentPart(message);
}

int SelectPart(MessageRecord* message, int index) {
  int previous = message->currentPart;
  if (LookUpPart(message, index) == nullptr) return -1;
  message->currentPart = index;
  return previous;
}

int CreatePart(MessageRecord* message) {
  LibraryLockGuard lock;
  int index = message->partCount;
  if (index >= kMaxParts) {
    SetLastErrorCode(MIME_ERROR_INVALID_PART);
    return -1;
  }
  MessagePart* part = static_cast<MessagePart*>(platform::AllocateZeroed(sizeof(MessagePart)));
  if (part == nullptr) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return -1;
  }
  // The level is read before part 0 may become multipart and push its boundary, whereas the
  // boundary copied below is read after that push.
  part->boundaryLevel = message->boundaryDepth;
  // A part 0 turned multipart stays so when the part is not made after all.
  if (!MakeFirstPartMultipart(message)) {
    platform::Free(part);
    return -1;
  }
  // A missing copy only costs export its memory of the creation boundary;
  // it then writes the slot's current boundary.
  part->creationBoundary = CopyString(message->boundaries[part->boundaryLevel]);
  // Saved so that a failure in the defaults can be undone below.
  const uint32_t previousFlags = message->parseFlags;
  const int previousPart = message->currentPart;
  if (message->partCount == 0) message->parseFlags |= PARSE_SKIP_LEADING;
  message->parseFlags |= PARSE_IN_HEADERS;
  // The part must be counted, current and in its slot before the defaults are stored, because
  // SetHeaderField finds it by index.
  ++message->partCount;
  message->currentPart = index;
  message->parts[index] = part;
  if (!SetPartDefaults(message, part, index)) {
    // A part without its default fields is not handed out.
    RemovePart(message, index);
    // Restored after RemovePart, which may have moved it: if part 0 was current and new part 3
    // fails, the removal leaves 2 here, not 0.
    message->currentPart = previousPart;
    message->parseFlags = previousFlags;
    return -1;
  }
  return index;
}

void DeletePart(MessageRecord* message, int index) {
  LibraryLockGuard lock;
  RemovePart(message, index);
}

int ResetMessage(MessageRecord* message) {
  LibraryLockGuard lock;
  ClearMessage(message);
  // Part 0's index is itself 0, so success is told by comparing with -1 rather than by testing for
  // nonzero.
  return CreatePart(message) == -1 ? 0 : 1;
}

int ResetMessageKeepingText(MessageRecord* message) {
  LibraryLockGuard lock;
  FreeSpareTextBlocks(message);
  // The blocks wait in a local array because ClearMessage frees the record's spares and then
  // zeroes the whole record.
  platform::MemoryBlock* kept[kMaxParts] = {};
  for (int index = 0; index < message->partCount; ++index) {
    MessagePart* part = message->parts[index];
    kept[index] = part->textBlock;
    // Detaching the block keeps ClearMessage from freeing it along with the part.
    part->textBlock = nullptr;
    part->textLength = part->textCapacity = 0;
  }
  ClearMessage(message);
  // The spares go back before part 0 is created. If that creation fails they remain with the
  // message, and the next clearing frees them.
  std::memcpy(message->spareTextBlocks, kept, sizeof kept);
  return CreatePart(message) == -1 ? 0 : 1;
}

platform::MemoryBlock* TakeSpareTextBlock(MessageRecord* message, int index) {
  if (index < 0 || index >= kMaxParts) return nullptr;
  platform::MemoryBlock* block = message->spareTextBlocks[index];
  // The slot is emptied as ownership passes to the caller; otherwise a later release would free
  // the block again.
  message->spareTextBlocks[index] = nullptr;
  return block;
}

void ReleaseSpareTextBlocks(MessageRecord* message) {
  FreeSpareTextBlocks(message);
  for (int index = 0; index < message->partCount; ++index) platform::BlockTrim(message->parts[index]->textBlock);
}

void GenerateBoundary(const MessageRecord* message, char* buffer) {
  uint32_t first = platform::TickCount();
  int level = message->boundaryDepth + 1;
  uint32_t second = platform::TickCount();
  // The second tick reading is printed first, and the first one doubled. At level 1, with both
  // readings 0x1000, the text is ----=_QX3552_0001_00001000_00002000, 35 characters. The 32-bit
  // cast drops the bit shifted out, so the last field keeps to eight digits.
  platform::FormatText(buffer, kBoundaryBufferSize, "----=_QX%04d_%04d_%08lX_%08lX",
                       static_cast<int>(kVersionBuild), level, static_cast<unsigned long>(second),
                       static_cast<unsigned long>(static_cast<uint32_t>(first << 1)));
}

void ClearMessage(MessageRecord* message) {
  LibraryLockGuard lock;
  // Must come before the record is zeroed, which would lose the pointers to everything it owns.
  ReleaseMessageContents(message);
  // Handle and slot outlive the zeroing, so the caller's handle still finds the message
  // afterwards.
  MessageHandle keptHandle = message->handle;
  int32_t keptSlot = message->slot;
  std::memset(message, 0, sizeof(*message));
  SetLastErrorCode(0);
  InitialiseRecord(message, keptHandle, keptSlot);
}

MIMEWCHAR* TakeResultBuffer(MessageHandle handle, int count) {
  MessageRecord* message = ValidateHandle(handle);
  // A negative count returns null without setting an error code of its own.
  if (message == nullptr || count < 0) return nullptr;
  // The index starts at 0 and is advanced first, so the first buffer uses slot 1; slot 127 is
  // followed by slot 0.
  message->ringIndex = (message->ringIndex + 1) % kResultRingSize;
  void*& slot = message->resultBuffers[message->ringIndex];
  platform::Free(slot);
  // A failed allocation stores null over the freed pointer, so the next turn of the ring does not
  // free it twice.
  slot = platform::Allocate(sizeof(MIMEWCHAR) * static_cast<size_t>(count));
  if (slot == nullptr) SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
  return static_cast<MIMEWCHAR*>(slot);
}

void DeleteAllMessages() {
  LibraryLockGuard lock;
  for (MessageRecord* message : g_messageTable) {
    if (message == nullptr) continue;
    message->ownerThread = platform::CurrentThreadId();
    // Deleting empties the slot of a fixed table and moves no other entry, so the loop can go on.
    DeleteMessage(message);
  }
}

}  // namespace ornamail

using namespace ornamail;

extern "C" {

MIME_EXTERN MessageHandle MIMEAPI MimeCreateMessage(void) {
  LibraryLockGuard lock;
  if (!LibraryEverInitialised()) {
    SetLastErrorCode(MIME_ERROR_CREATE_MESSAGE);
    return -1;
  }
  // The lowest free slot is taken, so a deleted message's handle value can be given out again.
  // With base 360, slot 3 gives handle 363.
  int slot = 0;
  while (slot < kMaxMessages && g_messageTable[slot] != nullptr) ++slot;
  if (slot == kMaxMessages) {
    SetLastErrorCode(MIME_ERROR_CREATE_MESSAGE);
    return -1;
  }
  MessageRecord* message = static_cast<MessageRecord*>(platform::AllocateZeroed(sizeof(MessageRecord)));
  if (message == nullptr) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return -1;
  }
  InitialiseRecord(message, HandleBase() + slot, slot);
  g_messageTable[slot] = message;
  if (CreatePart(message) == -1) {
    // ClearMessage is avoided here because it would set the last error to 0 and hide the code from
    // CreatePart.
    ReleaseMessageContents(message);
    DeleteMessageLocked(message);
    return -1;
  }
  return message->handle;
}

MIME_EXTERN int MIMEAPI MimeCreateMessagePart(MessageHandle handle) {
  // Held from validation to the end of the work; the inner functions take the lock again, which
  // its re-entrance allows.
  LibraryLockGuard lock;
  MessageRecord* message = ValidateHandle(handle);
  return message == nullptr ? -1 : CreatePart(message);
}

MIME_EXTERN int MIMEAPI MimeResetMessage(MessageHandle handle) {
  LibraryLockGuard lock;
  MessageRecord* message = ValidateHandle(handle);
  return message == nullptr ? 0 : ResetMessage(message);
}

MIME_EXTERN int MIMEAPI MimeDeleteMessage(MessageHandle handle) {
  LibraryLockGuard lock;
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  DeleteMessage(message);
  return 1;
}

MIME_EXTERN int MIMEAPI MimeDeleteMessagePart(MessageHandle handle, int index) {
  LibraryLockGuard lock;
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return 0;
  // In a message without parts the current index may itself be -1, which the next test refuses.
  if (index == -1) index = message->currentPart;
  if (index < 0 || index >= message->partCount || message->parts[index] == nullptr) {
    SetLastErrorCode(MIME_ERROR_INVALID_PART);
    return 0;
  }
  DeletePart(message, index);
  return 1;
}

MIME_EXTERN int MIMEAPI MimeGetMessagePartCount(MessageHandle handle) {
  MessageRecord* message = ValidateHandle(handle);
  // Failure is -1 because 0 is a true count, reached when the only part has been deleted.
  return message == nullptr ? -1 : message->partCount;
}

MIME_EXTERN int MIMEAPI MimeGetMessagePart(MessageHandle handle) {
  MessageRecord* message = ValidateHandle(handle);
  return message == nullptr ? -1 : message->currentPart;
}

MIME_EXTERN int MIMEAPI MimeSetMessagePart(MessageHandle handle, int index) {
  MessageRecord* message = ValidateHandle(handle);
  return message == nullptr ? -1 : SelectPart(message, index);
}

}  // extern "C"
