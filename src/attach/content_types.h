// Content types of files: the message's own extension registrations, the
// system's registry, the built-in extension table, and a look at the file's
// first bytes, tried in that order.
#ifndef ORNAMAIL_ATTACH_CONTENT_TYPES_H
#define ORNAMAIL_ATTACH_CONTENT_TYPES_H

#include <cstdint>

#include "core/records.h"
#include "platform/platform.h"

namespace ornamail {

// Room for a type text such as "image/gif", terminator included, as
// attaching asks for it.
constexpr int kContentTypeTextSize = 128;

// The ContentTypeId for `fileName` on a validated message (1 to 7), or 0
// when no source gives a known type. When `buffer` is not null and `size`
// is above 0, the type text is copied into it, cut to size - 1 characters
// and terminated. A result of 0 leaves the buffer alone, except for a
// built-in row whose top-level type has no ContentTypeId ("model/vrml"),
// whose text is copied. Sets no error code.
int32_t LookUpFileContentType(const MessageRecord* message, const platform::Path& fileName, char* buffer,
                              int size);

}  // namespace ornamail

#endif  // ORNAMAIL_ATTACH_CONTENT_TYPES_H
