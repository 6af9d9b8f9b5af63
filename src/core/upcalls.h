// Functions the core calls that a higher room defines. The core gives new
// parts their default header fields through the header list's one way of
// storing a field, by names from the header room's table of well-known
// headers, and frees a part's header index.
#ifndef ORNAMAIL_CORE_UPCALLS_H
#define ORNAMAIL_CORE_UPCALLS_H

#include <cstdint>

namespace ornamail {

struct MessagePart;
struct MessageRecord;

// Well-known header identifiers used by the core.
constexpr int32_t kHeaderIdMimeVersion = 8;
constexpr int32_t kHeaderIdContentType = 9;
constexpr int32_t kHeaderIdContentTransferEncoding = 10;

// The name of the first row of the well-known header table with `id`, or
// null. Defined in headers/header_list.cpp.
const char* HeaderNameForId(int32_t id);

// Stores a header field on part `partIndex` of the message, with its value
// handler, its encoding and the list rules. Defined in
// headers/header_list.cpp, where it is documented.
int SetHeaderField(MessageRecord* message, int partIndex, const char* name, const char* value);

// Frees the part's header index, if any. Defined in headers/header_index.cpp.
void ReleaseHeaderIndex(MessagePart* part);

}  // namespace ornamail

#endif  // ORNAMAIL_CORE_UPCALLS_H
