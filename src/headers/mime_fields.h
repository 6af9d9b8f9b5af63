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

// A folded field that the parser stores more than once, each time with a
// longer joined value. BeginFoldedFieldStore runs before each such store
// and FinishFoldedFieldStore after it: the first time it saves what the
// handlers have left on part `partIndex` and on the boundary stack, every
// later time it goes back to that saved state, so the value being stored
// replaces the handler effects of the values stored before it. A store on
// another part than the saved one begins afresh.
void BeginFoldedFieldStore(MessageRecord* message, int partIndex);
void FinishFoldedFieldStore(MessageRecord* message);

// The folded field is complete: the effects of its latest value stand and
// the saved state is released.
void EndFoldedField(MessageRecord* message);

}  // namespace ornamail

#endif  // ORNAMAIL_HEADERS_MIME_FIELDS_H
