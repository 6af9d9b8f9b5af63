// The error codes with their names and texts, and the calling thread's last
// error. One list feeds the texts of MimeGetErrorStringA/W; the public
// header's macros and the resource script's string table are checked
// against it by the tests.
#ifndef ORNAMAIL_CORE_ERRORS_H
#define ORNAMAIL_CORE_ERRORS_H

#include <cstdint>

namespace ornamail {

#define ORNAMAIL_ERROR_LIST(X)                                                               \
  X(26302, MIME_ERROR_NO_HANDLES, "No handles available to this process")                  \
  X(26303, MIME_ERROR_NOT_HANDLE_OWNER,                                                     \
    "Window is not owned by thread or process that created the handle")                    \
  X(26304, MIME_ERROR_INVALID_HANDLE, "Invalid handle passed to function")                 \
  X(26305, MIME_ERROR_OUT_OF_MEMORY, "Memory allocation failed")                           \
  X(26306, MIME_ERROR_INVALID_PARAMETER, "Invalid parameter passed to function")           \
  X(26307, MIME_ERROR_CREATE_MESSAGE, "Unable to create message")                          \
  X(26308, MIME_ERROR_INVALID_HEADER, "Invalid message header")                            \
  X(26309, MIME_ERROR_INVALID_PART, "Invalid message part")                                \
  X(26310, MIME_ERROR_PARSE_MESSAGE, "Unable to parse message data")                       \
  X(26311, MIME_ERROR_IMPORT_MESSAGE, "Unable to import message from specified file")      \
  X(26312, MIME_ERROR_EXPORT_MESSAGE, "Unable to export message to specified file")        \
  X(26313, MIME_ERROR_INVALID_BOUNDARY, "Invalid multi-part boundary in message")          \
  X(26314, MIME_ERROR_ATTACH_FILE, "Unable to attach specified file")                      \
  X(26315, MIME_ERROR_ENCODE_ATTACHMENT, "Unable to encode specified attachment")          \
  X(26316, MIME_ERROR_DECODE_ATTACHMENT, "Unable to decode specified attachment")          \
  X(26317, MIME_ERROR_INVALID_FILE_NAME, "Invalid file name specified")                    \
  X(26318, MIME_ERROR_CLIPBOARD, "Unable to access the system clipboard")                  \
  X(26319, MIME_ERROR_INVALID_DIGEST, "Invalid or missing MD5 digest for message part")    \
  X(26320, MIME_ERROR_UNKNOWN_FILE_TYPE, "Invalid or unknown file type specified")

struct ErrorEntry {
  int code;
  const char* name;  // the macro name, such as "MIME_ERROR_INVALID_HANDLE"
  const char* text;  // the text MimeGetErrorStringA returns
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
