// Each part's list of header fields: storing, reading and deleting a field,
// lookup by name and the readable form of a stored value.
#ifndef ORNAMAIL_HEADERS_HEADER_LIST_H
#define ORNAMAIL_HEADERS_HEADER_LIST_H

#include <cstdint>

#include "core/growing_text.h"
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
// The 8-bit bytes of the value are taken as an A caller's (kDetect): a
// value that is well-formed UTF-8 with a multi-byte sequence is labelled
// utf-8, any other with the ANSI code page's charset.
// (Declared for the core in core/upcalls.h as well.)
int SetHeaderField(MessageRecord* message, int partIndex, const char* name, const char* value);

// The same for a value whose 8-bit bytes are `charset`: a W caller's text,
// ANSI or UTF-8, is labelled by what it is, whatever its bytes look like.
int SetHeaderField(MessageRecord* message, int partIndex, const char* name, const char* value,
                   TextCharset charset);

// SetHeaderField for a field that continuation lines may extend, which
// the parser stores once for its first line and again for each longer
// joined value. Every such store replaces the handler effects of the
// field's earlier stores (see BeginFoldedFieldStore), so the field ends as
// if only its latest value had been stored. `extendsStoredField`: the fold
// extends a field stored before it began, whose boundary push the value
// replaces rather than pushing again. EndFoldedField completes the field.
int SetFoldedHeaderField(MessageRecord* message, int partIndex, const char* name, const char* value,
                         TextCharset charset, bool extendsStoredField);

// The readable value of the field `name` of part `partIndex`, owned by the
// entry; null with MIME_ERROR_INVALID_HEADER (a null or empty name, or no
// such field), MIME_ERROR_INVALID_PART or MIME_ERROR_OUT_OF_MEMORY.
const char* GetHeaderField(MessageRecord* message, int partIndex, const char* name);

// GetHeaderField in UTF-16, appended to `out`: the readable value as
// AppendReadableWide gives it, after the A read with its side effects and
// codes. False with the codes of GetHeaderField, or with
// MIME_ERROR_OUT_OF_MEMORY.
bool GetHeaderFieldWide(MessageRecord* message, int partIndex, const char* name, WideText* out);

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

// The readable form of a named entry in UTF-16, appended to `out`: the
// caller's own text of a value stored encoded, read as the charset it was
// given in; otherwise the stored value decoded with every encoded word
// converted by its own charset (DecodeHeaderValueWide; structured mode as
// for ReadableHeaderValue). False when memory ran out.
bool AppendReadableWide(const HeaderField* entry, const char* modeName, WideText* out);

}  // namespace ornamail

#endif  // ORNAMAIL_HEADERS_HEADER_LIST_H
