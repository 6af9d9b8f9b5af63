// Each part's list of header fields: lookup by name and the readable form
// of a stored value.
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
