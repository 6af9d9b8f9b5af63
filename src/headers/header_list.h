// Each part's list of header fields: storing, reading and deleting a field,
// lookup by name and the readable form of a stored value.
#ifndef ORNAMAIL_HEADERS_HEADER_LIST_H
#define ORNAMAIL_HEADERS_HEADER_LIST_H

#include <cstdint>

#include "core/records.h"

namespace ornamail {

// Identifiers of the well-known headers (names from HeaderNameForId).
constexpr int32_t kHeaderIdFrom = 1;
constexpr int32_t kHeaderIdTo = 2;
constexpr int32_t kHeaderIdDate = 3;
constexpr int32_t kHeaderIdSubject = 4;
constexpr int32_t kHeaderIdContentDisposition = 12;
constexpr int32_t kHeaderIdContentMd5 = 13;

// The one way a header field is stored, whoever stores it: the exported
// set functions, part creation, the parser, attaching and the part-0
// properties. Works on part `partIndex` of the message:
//  - A name that is null, empty, or holds a colon or white space is refused
//    with MIME_ERROR_INVALID_HEADER.
//  - A null or empty value deletes the field as DeleteHeaderField does and
//    gives 1 whatever the deletion found (its error code stays).
//  - Otherwise the name's value handler runs first (Content-Type and the
//    other MIME fields keep the part's content description and the
//    boundary stack in step), then the value is stored, as encoded words
//    where it holds bytes outside printable ASCII, under the list rules: a
//    field of the same name (ignoring ASCII case) is replaced in place,
//    else the first free slot or a new entry at the end takes it. The
//    entry becomes the message's lastHeader.
//    All the memory this takes is allocated before anything changes.
// Returns 1, or 0 with MIME_ERROR_INVALID_PART (no such part) or
// MIME_ERROR_OUT_OF_MEMORY (nothing changed: the old value, if any, is
// kept, and the handler has not run).
// (Declared for the core in core/upcalls.h as well.)
int SetHeaderField(MessageRecord* message, int partIndex, const char* name, const char* value);

// SetHeaderField for a field that continuation lines may extend, which
// the parser stores once for its first line and again for each longer
// joined value. Every such store replaces the handler effects of the
// field's earlier stores (see BeginFoldedFieldStore), so the field ends as
// if only its latest value had been stored. `extendsStoredField`: the fold
// extends a field stored before it began, whose boundary push the value
// replaces rather than pushing again. EndFoldedField completes the field.
int SetFoldedHeaderField(MessageRecord* message, int partIndex, const char* name, const char* value,
                         bool extendsStoredField);

// The readable value of the field `name` of part `partIndex`, owned by the
// entry; null with MIME_ERROR_INVALID_HEADER (a null or empty name, or no
// such field), MIME_ERROR_INVALID_PART or MIME_ERROR_OUT_OF_MEMORY.
const char* GetHeaderField(MessageRecord* message, int partIndex, const char* name);

// Deletes the field `name` of part `partIndex`, leaving its entry as a free
// slot. 1, or 0 with MIME_ERROR_INVALID_HEADER (a null name or no such
// field) or MIME_ERROR_INVALID_PART.
int DeleteHeaderField(MessageRecord* message, int partIndex, const char* name);

// The first entry of the part's list whose name equals `name` ignoring
// ASCII case, or null. Free slots never match.
HeaderField* FindHeader(const MessagePart* part, const char* name);

// The readable form of a named entry: its displayValue, made on first read
// by decoding the stored value (structured mode when `modeName` is one of
// the structured header names). Null with MIME_ERROR_OUT_OF_MEMORY when
// the decoded form cannot be allocated.
const char* ReadableHeaderValue(HeaderField* entry, const char* modeName);

}  // namespace ornamail

#endif  // ORNAMAIL_HEADERS_HEADER_LIST_H
