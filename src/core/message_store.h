// The message table and the services nearly every function calls first:
// handle validation, part lookup, the boundary generator, clearing a
// message, and the result ring of wide results.
#ifndef ORNAMAIL_CORE_MESSAGE_STORE_H
#define ORNAMAIL_CORE_MESSAGE_STORE_H

#include "core/records.h"
#include "ornamail.h"

namespace ornamail {

// The message of `handle` when it exists and belongs to the calling thread;
// otherwise null with MIME_ERROR_INVALID_HANDLE set.
MessageRecord* ValidateHandle(MessageHandle handle);

// Part `index` of the message; null with MIME_ERROR_INVALID_PART for an
// index outside 0..1023 (the handle is not examined then) or an empty slot,
// or with MIME_ERROR_INVALID_HANDLE from validation.
MessagePart* LookUpPart(MessageHandle handle, int index);

// The current part of a validated message (through LookUpPart, with its
// error codes).
MessagePart* LookUpCurrentPart(MessageRecord* message);

// Writes a new multipart boundary into `buffer` (kBoundaryBufferSize bytes).
void GenerateBoundary(MessageHandle handle, char* buffer);

// Sets the current part's Content-Type to multipart/mixed with a newly
// generated boundary (which its handler pushes). The result of the header
// call is not examined.
void SetMultipartMixedContentType(MessageHandle handle);

// Releases everything the message holds and makes its record like new,
// without creating part 0. Sets the last error to 0. Returns 1, or 0 for an
// invalid handle.
int ClearMessage(MessageHandle handle);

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
