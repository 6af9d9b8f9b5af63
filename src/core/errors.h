// The error codes with their names and texts, and the calling thread's last
// error. The table is made from the one list in res/error_list.h, which
// also gives the POSIX backend its error texts; the public header's macros
// and the resource script's string table are checked against it.
#ifndef ORNAMAIL_CORE_ERRORS_H
#define ORNAMAIL_CORE_ERRORS_H

#include <cstdint>

#include "res/error_list.h"

namespace ornamail {

struct ErrorEntry {
  int code;
  const char* name;  // the macro name, such as "MIME_ERROR_INVALID_HANDLE"
  const char* text;  // the text the platform's error texts give for the code
};

// The whole list, in code order, and its length.
extern const ErrorEntry kErrorTable[];
extern const int kErrorTableSize;

// The text for `code`, or null when the code has none.
const char* ErrorText(int code);

// Stores `code` as the calling thread's last error (MimeSetLastError).
// Returns nonzero when stored, -1 when the process has no error slot.
int SetLastErrorCode(uint32_t code);
uint32_t LastErrorCode();

}  // namespace ornamail

#endif  // ORNAMAIL_CORE_ERRORS_H
