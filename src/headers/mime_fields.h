// The value handlers that keep a part's content description and the
// message's boundary stack in step with its MIME header fields.
#ifndef ORNAMAIL_HEADERS_MIME_FIELDS_H
#define ORNAMAIL_HEADERS_MIME_FIELDS_H

#include "core/records.h"

namespace ornamail {

// Runs the handler of the first row of the handler table whose header name
// equals `name` (ignoring ASCII case) with the caller's `value`; does
// nothing for other names. The handler works on part `partIndex`; when
// there is no such part it does not run (MIME_ERROR_INVALID_PART is set).
void RunHeaderValueHandler(MessageRecord* message, int partIndex, const char* name, const char* value);

}  // namespace ornamail

#endif  // ORNAMAIL_HEADERS_MIME_FIELDS_H
