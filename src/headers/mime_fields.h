// The value handlers that keep a part's content description and the
// message's boundary stack in step with its MIME header fields.
#ifndef ORNAMAIL_HEADERS_MIME_FIELDS_H
#define ORNAMAIL_HEADERS_MIME_FIELDS_H

#include "core/records.h"

namespace ornamail {

// The memory a value handler needs, taken before a field changes anything,
// so that a field is stored with all of its handler's effects or with none
// of them. Only a multipart Content-Type with a boundary needs any: the
// boundary's copy for the message's boundary stack. Invariant: boundary_
// is null or an owned copy not yet taken; it is freed with the object.
class HandlerMemory {
 public:
  HandlerMemory() = default;
  ~HandlerMemory();
  HandlerMemory(const HandlerMemory&) = delete;
  HandlerMemory& operator=(const HandlerMemory&) = delete;

  // Takes what the handler of `name` needs for `value`; false when memory
  // ran out (nothing is held then).
  bool Reserve(const char* name, const char* value);
  // Hands the boundary copy over to the caller; null when there is none.
  char* TakeBoundary();

 private:
  char* boundary_ = nullptr;
};

// Runs the handler of the first row of the handler table whose header name
// equals `name` (ignoring ASCII case) with the caller's `value` and the
// memory reserved for it; does nothing for other names. The handler works
// on part `partIndex`; when there is no such part it does not run
// (MIME_ERROR_INVALID_PART is set). A handler cannot fail.
void RunHeaderValueHandler(MessageRecord* message, int partIndex, const char* name, const char* value,
                           HandlerMemory* memory);

// A folded field that the parser stores more than once, each time with a
// longer joined value. BeginFoldedFieldStore runs before each such store
// and FinishFoldedFieldStore after it. The first time, it saves what the
// handlers have left on part `partIndex` and on the boundary stack; a
// store between the two calls that goes ahead (its memory is reserved)
// first returns to that saved state in RunHeaderValueHandler, so the value
// being stored replaces the handler effects of the values stored before
// it, and a store that fails leaves them. A store on another part than the
// saved one begins afresh.
void BeginFoldedFieldStore(MessageRecord* message, int partIndex);
void FinishFoldedFieldStore(MessageRecord* message);

// The folded field is complete: the effects of its latest value stand and
// the saved state is released.
void EndFoldedField(MessageRecord* message);

}  // namespace ornamail

#endif  // ORNAMAIL_HEADERS_MIME_FIELDS_H
