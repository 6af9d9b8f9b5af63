/* The library's error codes with their macro names and texts: the one list
 * that the error table, the error-text functions and the public header's
 * macros are checked against. The resource script's string table carries
 * the same texts under the same codes (a test checks that it does).
 *
 * ORNAMAIL_ERROR_LIST(X) expands X(code, name, text) once per code, in code
 * order. */
#ifndef ORNAMAIL_RES_ERROR_LIST_H
#define ORNAMAIL_RES_ERROR_LIST_H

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

#endif /* ORNAMAIL_RES_ERROR_LIST_H */
