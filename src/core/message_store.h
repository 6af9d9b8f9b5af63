// The message table and the services nearly every function calls first:
// handle validation, part lookup, part creation and selection, the
// boundary generator, clearing a message, and the result ring of wide
// results.
//
// The exported functions validate the handle once and hand the record to
// the internal functions, which take the record and never the handle.
#ifndef ORNAMAIL_CORE_MESSAGE_STORE_H
#define ORNAMAIL_CORE_MESSAGE_STORE_H

#include "core/records.h"
#include "ornamail.h"

namespace ornamail {

// The message of `handle` when it exists and belongs to the calling thread;
// otherwise null with MIME_ERROR_INVALID_HANDLE set.
MessageRecord* ValidateHandle(MessageHandle handle);

// Part `index` of the message; null with MIME_ERROR_INVALID_PART for an
// index outside 0..1023 or an empty slot.
MessagePart* LookUpPart(MessageRecord* message, int index);

// The current part of the message, through LookUpPart.
MessagePart* LookUpCurrentPart(MessageRecord* message);

// The current part of the message of `handle`: validation, then the lookup,
// with their error codes. The first step of the exported functions that
// work on the current part and need nothing else of the record.
MessagePart* CurrentPartOf(MessageHandle handle);

// Makes part `index` the current part and returns the index that was
// current before; -1 with MIME_ERROR_INVALID_PART (current part unchanged)
// when there is no such part.
int SelectPart(MessageRecord* message, int index);

// Creates a part at the end of the message and makes it current, with its
// default header fields (part 0 also gets MIME-Version; the second part
// makes part 0 multipart/mixed unless it is multipart already). Returns
// its index, or -1 with MIME_ERROR_INVALID_PART (1,024 parts) or
// MIME_ERROR_OUT_OF_MEMORY (also when a default field cannot be stored),
// the message unchanged but that a part 0 already made multipart stays
// so. Takes the library lock.
int CreatePart(MessageRecord* message);

// Deletes part `index`, which exists; later parts move down by one, and a
// current part past the end becomes the last one. Takes the library lock.
void DeletePart(MessageRecord* message, int index);

// Clears the message and creates part 0 again: 1, or 0 with the codes of
// CreatePart (the message is then left cleared, without parts).
int ResetMessage(MessageRecord* message);

// ResetMessage for an import: the parts' text blocks are kept as spares
// (spareTextBlocks), which the parts of the same index take when they get
// text, until ReleaseSpareTextBlocks.
int ResetMessageKeepingText(MessageRecord* message);

// The spare text block of part `index`, now the caller's; null when there
// is none.
platform::MemoryBlock* TakeSpareTextBlock(MessageRecord* message, int index);

// Frees the spare text blocks not taken, and gives back the memory that a
// taken block holds beyond its part's text.
void ReleaseSpareTextBlocks(MessageRecord* message);

// Writes a new multipart boundary into `buffer` (kBoundaryBufferSize bytes).
void GenerateBoundary(const MessageRecord* message, char* buffer);

// Sets part 0's Content-Type to multipart/mixed with a newly generated
// boundary (which its handler pushes). False, with the code of the store
// (MIME_ERROR_OUT_OF_MEMORY) and nothing changed, when it cannot be stored.
bool SetMultipartMixedContentType(MessageRecord* message);

// Releases everything the message holds and makes its record like new,
// without creating part 0. Sets the last error to 0.
void ClearMessage(MessageRecord* message);

// A buffer for `count` wide characters from the message's result ring, or
// null (invalid handle; negative count; MIME_ERROR_OUT_OF_MEMORY). The
// buffer stays valid while the message hands out its next 127 buffers.
MIMEWCHAR* TakeResultBuffer(MessageHandle handle, int count);

// Deletes every open message, taking each over for the calling thread
// first. Called with the library lock held.
void DeleteAllMessages();

// Releases one header entry's strings (name, a separate displayValue,
// value), leaving the entry linked as a free slot.
void ReleaseHeaderStrings(HeaderField* entry);

}  // namespace ornamail

#endif  // ORNAMAIL_CORE_MESSAGE_STORE_H
