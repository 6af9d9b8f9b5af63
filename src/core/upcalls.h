// Functions the core calls that a higher room defines. The core creates a
// part's default header fields by name; the names come from the header
// room's table of well-known headers.
#ifndef ORNAMAIL_CORE_UPCALLS_H
#define ORNAMAIL_CORE_UPCALLS_H

#include <cstdint>

namespace ornamail {

// Well-known header identifiers used by the core.
constexpr int32_t kHeaderIdMimeVersion = 8;
constexpr int32_t kHeaderIdContentType = 9;
constexpr int32_t kHeaderIdContentTransferEncoding = 10;

// The name of the first row of the well-known header table with `id`, or
// null. Defined in headers/header_list.cpp.
const char* HeaderNameForId(int32_t id);

struct MessagePart;

// Frees the part's header index, if any. Defined in headers/header_index.cpp.
void ReleaseHeaderIndex(MessagePart* part);

}  // namespace ornamail

#endif  // ORNAMAIL_CORE_UPCALLS_H
