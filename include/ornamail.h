/*
 * ornamail.h -- the whole public interface of the ORNAMAIL library.
 *
 * ORNAMAIL composes, takes apart, loads and saves Internet mail messages in
 * the MIME format. A message is named by an integer MessageHandle that only
 * the thread which created it may use. A message is a list of parts: part 0
 * holds the message's own header fields and body (in a multipart message,
 * the preamble); further parts are the body parts. Most functions work on
 * the message's current part, chosen with MimeSetMessagePart.
 *
 * Failure is reported twice: by the return value (0, -1 or NULL, as each
 * function says) and by the calling thread's last error (MimeGetLastError),
 * one of the MIME_ERROR_ codes below. A successful call leaves the last
 * error alone unless its comment says otherwise.
 *
 * Every function that takes or returns text exists in an A form working on
 * bytes and a W form working on UTF-16 text. A forms keep their bytes as
 * they are; the bytes stand for the ANSI code page unless a charset says
 * otherwise. W forms lose no character: header text and message text that
 * the ANSI code page holds exactly go in as its bytes, any other as UTF-8
 * (header values labelled utf-8); text read in W is converted by the
 * charset each piece names (an encoded word's, an RFC 2231 parameter's,
 * the part's Content-Type charset), by the ANSI code page where there is
 * none or the system cannot convert it; file paths reach the file system
 * as they are (as UTF-8 on Linux, through the wide file functions on
 * Windows). When memory for a conversion runs out, a W form fails with
 * MIME_ERROR_OUT_OF_MEMORY, whatever codes its comment lists. Strings that
 * W forms return live in a ring of 128 buffers per message: each stays
 * valid while the message hands out its next 127 wide results, and until
 * the message is reset or deleted. The caller never frees them.
 *
 * This header is self-contained and compiles as C (C11) and as C++.
 */
#ifndef ORNAMAIL_H
#define ORNAMAIL_H

#include <stdint.h>

#if defined(_WIN32)
#  include <wchar.h>
#  if defined(_M_IX86) || defined(__i386__)
#    define MIMEAPI __stdcall
#  else
#    define MIMEAPI
#  endif
#  define MIME_EXTERN
typedef wchar_t MIMEWCHAR;
#else
#  if !defined(__cplusplus)
#    include <uchar.h>
#  endif
#  define MIMEAPI
#  if defined(__GNUC__)
#    define MIME_EXTERN __attribute__((visibility("default")))
#  else
#    define MIME_EXTERN
#  endif
/* UTF-16 text, so that the wide records keep their sizes everywhere. */
typedef char16_t MIMEWCHAR;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A message: HandleBase plus the message's table slot. -1 means failure. */
typedef int32_t MessageHandle;

/* Error codes (the last error of the calling thread). 0 means no error. */
#define MIME_ERROR_NO_HANDLES            26302
#define MIME_ERROR_NOT_HANDLE_OWNER      26303
#define MIME_ERROR_INVALID_HANDLE        26304
#define MIME_ERROR_OUT_OF_MEMORY         26305
#define MIME_ERROR_INVALID_PARAMETER     26306
#define MIME_ERROR_CREATE_MESSAGE        26307
#define MIME_ERROR_INVALID_HEADER        26308
#define MIME_ERROR_INVALID_PART          26309
#define MIME_ERROR_PARSE_MESSAGE         26310
#define MIME_ERROR_IMPORT_MESSAGE        26311
#define MIME_ERROR_EXPORT_MESSAGE        26312
#define MIME_ERROR_INVALID_BOUNDARY      26313
#define MIME_ERROR_ATTACH_FILE           26314
#define MIME_ERROR_ENCODE_ATTACHMENT     26315
#define MIME_ERROR_DECODE_ATTACHMENT     26316
#define MIME_ERROR_INVALID_FILE_NAME     26317
#define MIME_ERROR_CLIPBOARD             26318
#define MIME_ERROR_INVALID_DIGEST        26319
#define MIME_ERROR_UNKNOWN_FILE_TYPE     26320

/* Encoding options of MimeAttachFileExA/W (only the low 16 bits count). */
#define MIME_ATTACH_DEFAULT   0  /* text files as 7bit, others as base64 */
#define MIME_ATTACH_BASE64    1  /* every file as base64 */
#define MIME_ATTACH_UUENCODE  2  /* every file as x-uuencode */

/* Filled by MimeInitializeA when passed; the caller sets size to 160. */
typedef struct LibraryVersionInfo {
  uint32_t size;          /* must be 160 */
  uint32_t majorVersion;  /* 3 */
  uint32_t minorVersion;  /* 50 */
  uint32_t buildNumber;   /* 3552 */
  uint32_t reserved1;
  uint32_t reserved2;
  uint32_t reserved3;
  char description[132];  /* NUL-terminated */
} LibraryVersionInfo;

/* The wide form, filled by MimeInitializeW; the caller sets size to 288. */
typedef struct LibraryVersionInfoW {
  uint32_t size;          /* must be 288 */
  uint32_t majorVersion;
  uint32_t minorVersion;
  uint32_t buildNumber;
  uint32_t reserved1;
  uint32_t reserved2;
  uint32_t reserved3;
  MIMEWCHAR description[130];
} LibraryVersionInfoW;

#if defined(_WIN32)
#  include <windows.h>
#  include <shlwapi.h>
typedef HRESULT MIME_DLLVERSION_RESULT;
#else
/* The shell's version record, filled by DllGetVersion; cbSize must be 20. */
typedef struct DLLVERSIONINFO {
  uint32_t cbSize;
  uint32_t dwMajorVersion;
  uint32_t dwMinorVersion;
  uint32_t dwBuildNumber;
  uint32_t dwPlatformID;
} DLLVERSIONINFO;
typedef int32_t MIME_DLLVERSION_RESULT;
#endif

#if defined(__cplusplus)
static_assert(sizeof(LibraryVersionInfo) == 160, "LibraryVersionInfo is 160 bytes");
static_assert(sizeof(LibraryVersionInfoW) == 288, "LibraryVersionInfoW is 288 bytes");
static_assert(sizeof(DLLVERSIONINFO) == 20, "DLLVERSIONINFO is 20 bytes");
#else
_Static_assert(sizeof(LibraryVersionInfo) == 160, "LibraryVersionInfo is 160 bytes");
_Static_assert(sizeof(LibraryVersionInfoW) == 288, "LibraryVersionInfoW is 288 bytes");
_Static_assert(sizeof(DLLVERSIONINFO) == 20, "DLLVERSIONINFO is 20 bytes");
#endif

/* ------------------------------------------------------------------------
 * Library, errors and version
 */

/* Initialises the library; call once before creating messages and match
 * every successful call with MimeUninitialize. `reserved` is not used and
 * may be NULL. `info` may be NULL; otherwise its size must be 160 and the
 * rest is filled in (version 3.50, build 3552, a description). Returns 1 and
 * sets the last error to 0; returns 0 with MIME_ERROR_INVALID_PARAMETER for
 * a record of another size, initialising nothing. */
MIME_EXTERN int MIMEAPI MimeInitializeA(const char* reserved, LibraryVersionInfo* info);
/* The wide form: `info` must have size 288. */
MIME_EXTERN int MIMEAPI MimeInitializeW(const MIMEWCHAR* reserved, LibraryVersionInfoW* info);

/* Matches one successful initialisation. The call that brings the count to
 * 0 deletes every message still open, whatever thread created it; no other
 * thread may still be working on a message then. Without a matching
 * initialisation nothing happens. */
MIME_EXTERN void MIMEAPI MimeUninitialize(void);

/* Sets the calling thread's last error. Returns nonzero when stored, -1
 * when the process has no per-thread error slot. */
MIME_EXTERN int MIMEAPI MimeSetLastError(unsigned code);
/* The calling thread's last error; 0 for a thread that never had one. */
MIME_EXTERN unsigned MIMEAPI MimeGetLastError(void);

/* Copies the text of error `code` (26302 to 26320) into `buffer`, cut to
 * size - 1 characters and terminated. Returns the number of characters
 * copied; 0 (buffer untouched) for a code without a text, a NULL buffer or
 * a size below 1. The W form counts wide characters. */
MIME_EXTERN int MIMEAPI MimeGetErrorStringA(int code, char* buffer, int size);
MIME_EXTERN int MIMEAPI MimeGetErrorStringW(int code, MIMEWCHAR* buffer, int size);

/* The shell's version query: fills `info` (cbSize must be 20) with 3, 50,
 * 3552 and platform 1 and returns 0; returns 0x80000005 for NULL and
 * 0x80000003 for another size, writing nothing. */
MIME_EXTERN MIME_DLLVERSION_RESULT MIMEAPI DllGetVersion(DLLVERSIONINFO* info);

/* ------------------------------------------------------------------------
 * Messages and parts
 */

/* Creates a message with part 0 holding MIME-Version 1.0, Content-Type
 * text/plain; charset=us-ascii and Content-Transfer-Encoding 7bit. Returns
 * its handle, usable only on this thread, or -1: MIME_ERROR_CREATE_MESSAGE
 * when 256 messages are open or the library was never initialised,
 * MIME_ERROR_OUT_OF_MEMORY. */
MIME_EXTERN MessageHandle MIMEAPI MimeCreateMessage(void);

/* Adds a part at the end and makes it current; returns its index, or -1
 * (MIME_ERROR_INVALID_HANDLE; MIME_ERROR_INVALID_PART when the message has
 * 1024 parts; MIME_ERROR_OUT_OF_MEMORY). Adding the second part turns part
 * 0 into a multipart/mixed container with a generated boundary unless it is
 * multipart already. */
MIME_EXTERN int MIMEAPI MimeCreateMessagePart(MessageHandle handle);

/* Returns the message to the state MimeCreateMessage gives it, keeping the
 * handle; frees all parts, boundaries, registrations and wide results.
 * Returns 1 and sets the last error to 0, or 0. */
MIME_EXTERN int MIMEAPI MimeResetMessage(MessageHandle handle);

/* Deletes the message; the handle is invalid afterwards. Returns 1 and sets
 * the last error to 0, or 0 (MIME_ERROR_INVALID_HANDLE). */
MIME_EXTERN int MIMEAPI MimeDeleteMessage(MessageHandle handle);

/* Deletes part `index` (-1: the current part); later parts move down by
 * one. Returns 1, or 0 (MIME_ERROR_INVALID_HANDLE, MIME_ERROR_INVALID_PART). */
MIME_EXTERN int MIMEAPI MimeDeleteMessagePart(MessageHandle handle, int index);

/* The number of parts, or -1 (MIME_ERROR_INVALID_HANDLE). */
MIME_EXTERN int MIMEAPI MimeGetMessagePartCount(MessageHandle handle);

/* The current part's index (-1 when every part was deleted), or -1 for an
 * invalid handle. */
MIME_EXTERN int MIMEAPI MimeGetMessagePart(MessageHandle handle);

/* Makes part `index` current and returns the index that was current
 * before, or -1 (MIME_ERROR_INVALID_HANDLE; MIME_ERROR_INVALID_PART, the
 * current part unchanged). */
MIME_EXTERN int MIMEAPI MimeSetMessagePart(MessageHandle handle, int index);

/* ------------------------------------------------------------------------
 * Header fields (all on the current part; names compare ignoring case)
 */

/* Sets header `name` to `value`, replacing a header of the same name in
 * place or adding one at the first free place of the list. A NULL or empty
 * value deletes the header and returns 1. A value holding bytes 1 to 31 or
 * 128 to 255 is stored for export as RFC 2047 encoded words, labelled utf-8
 * when the value is well-formed UTF-8 holding a multi-byte sequence and
 * with the ANSI code page's charset otherwise, and read back as given
 * (the W form: in ANSI when the ANSI code page holds every character, else
 * in UTF-8 labelled utf-8, whatever its bytes look like): the words that hold
 * such bytes, with the white space between them, become one run of encoded
 * words; in address fields a quoted string is encoded whole, so that its
 * commas stay inside the phrase (read back after an import, a phrase is
 * quoted where it holds specials). In Content-Type and Content-Disposition
 * the type and the parameter names stay as they are, and a parameter value
 * with such bytes is written as encoded words in quotes (Content-Type) or
 * in the RFC 2231 form name*=charset''%XX, continued over lines when long
 * (Content-Disposition). Returns 1, or 0: MIME_ERROR_INVALID_HEADER for a NULL or empty
 * name, or one holding a colon or white space; MIME_ERROR_INVALID_HANDLE,
 * MIME_ERROR_INVALID_PART, MIME_ERROR_OUT_OF_MEMORY. */
MIME_EXTERN int MIMEAPI MimeSetMessageHeaderA(MessageHandle handle, const char* name, const char* value);
MIME_EXTERN int MIMEAPI MimeSetMessageHeaderW(MessageHandle handle, const MIMEWCHAR* name, const MIMEWCHAR* value);

/* The readable value of header `name`, or NULL (MIME_ERROR_INVALID_HEADER
 * when there is none): encoded words decoded, the white space between two
 * of them dropped, however much. The A form gives the bytes the words
 * carry, whatever their charsets (a value set here: the bytes as given);
 * the W form converts each word by its own charset, adjacent words of one
 * charset together (a value set here: the text as given). The A string
 * belongs to the library and stays valid until the header is set again or
 * deleted, its part is deleted, or the message is reset or deleted; the W
 * string is a ring buffer (see above). */
MIME_EXTERN const char* MIMEAPI MimeGetMessageHeaderA(MessageHandle handle, const char* name);
MIME_EXTERN const MIMEWCHAR* MIMEAPI MimeGetMessageHeaderW(MessageHandle handle, const MIMEWCHAR* name);

/* Deletes header `name`; returns 1, or 0 (MIME_ERROR_INVALID_HEADER when
 * there is none). */
MIME_EXTERN int MIMEAPI MimeDeleteMessageHeaderA(MessageHandle handle, const char* name);
MIME_EXTERN int MIMEAPI MimeDeleteMessageHeaderW(MessageHandle handle, const MIMEWCHAR* name);

/* Walk the current part's headers in order: First starts again at the top,
 * Next continues. Each copies the header's name into `name` (cut to
 * nameSize - 1 bytes, terminated) and, when `value` is given with a size of
 * at least 1, its readable value (cut likewise; an empty string when it
 * cannot be read). Returns 1, or 0 at the end of the list (no error set;
 * the next call starts again at the first header) and on failure
 * (MIME_ERROR_INVALID_PARAMETER for a NULL name buffer or a size below 1).
 * W sizes count wide characters; the W value is that of
 * MimeGetMessageHeaderW, never cut between the halves of a surrogate pair. */
MIME_EXTERN int MIMEAPI MimeGetFirstMessageHeaderA(MessageHandle handle, char* name, int nameSize, char* value, int valueSize);
MIME_EXTERN int MIMEAPI MimeGetFirstMessageHeaderW(MessageHandle handle, MIMEWCHAR* name, int nameSize, MIMEWCHAR* value, int valueSize);
MIME_EXTERN int MIMEAPI MimeGetNextMessageHeaderA(MessageHandle handle, char* name, int nameSize, char* value, int valueSize);
MIME_EXTERN int MIMEAPI MimeGetNextMessageHeaderW(MessageHandle handle, MIMEWCHAR* name, int nameSize, MIMEWCHAR* value, int valueSize);

/* Lists the names of the current part's headers. The A form stores up to
 * `count` name pointers (the library's own strings, valid as the strings of
 * MimeGetMessageHeaderA) and returns the number of headers, which may
 * exceed `count`; a NULL array only counts. The W form stores at most
 * `count` names, all in one ring buffer, and returns the number stored; a
 * NULL array or a negative count stores nothing and returns 0. Both return
 * -1 on failure. */
MIME_EXTERN int MIMEAPI MimeEnumMessageHeadersA(MessageHandle handle, const char** names, int count);
MIME_EXTERN int MIMEAPI MimeEnumMessageHeadersW(MessageHandle handle, const MIMEWCHAR** names, int count);

/* ------------------------------------------------------------------------
 * MIME version
 */

/* The readable MIME-Version of part 0, whatever part is current (which is
 * left as it was). Returns the string of MimeGetMessageHeaderA, or NULL
 * (MIME_ERROR_INVALID_HEADER when part 0 has no such field,
 * MIME_ERROR_INVALID_PART when the message has no part 0). */
MIME_EXTERN const char* MIMEAPI MimeGetMessageVersionA(MessageHandle handle);
MIME_EXTERN const MIMEWCHAR* MIMEAPI MimeGetMessageVersionW(MessageHandle handle);

/* Sets part 0's MIME-Version to `version` ("1.0" for NULL or empty),
 * leaving the current part as it was. Returns 1, or 0 with the code of the
 * part lookup or of MimeSetMessageHeaderA. */
MIME_EXTERN int MIMEAPI MimeSetMessageVersionA(MessageHandle handle, const char* version);
MIME_EXTERN int MIMEAPI MimeSetMessageVersionW(MessageHandle handle, const MIMEWCHAR* version);

/* ------------------------------------------------------------------------
 * Text (all on the current part)
 *
 * A part's text is a run of bytes that may hold any byte, zero included;
 * readers go by its length. Storing gives every LF a CR in front of it
 * unless the byte before is a CR already. On a text part whose transfer
 * encoding is quoted-printable, each stored text is decoded on its own
 * (an escape is never joined across two calls), zero bytes are dropped,
 * and the text is stored as given when it does not decode. Offsets and
 * sizes count bytes, in the W forms too. The W forms convert text to and
 * from the charset that the charset parameter of the part's Content-Type
 * names, when the library knows it and the system can convert it (a
 * character the charset lacks is stored as '?'); otherwise, and for
 * us-ascii, the ANSI code page's.
 */

/* Stores `text` in the current part's text. A negative `position`, or one
 * at or past the end, appends; a position inside the text inserts the
 * bytes before the byte found there. Returns the number of bytes of `text`
 * (after decoding) stored, the CRs added not counted; 0 when `text` is NULL
 * or empty (nothing stored, no error set) and on failure:
 * MIME_ERROR_INVALID_HANDLE, MIME_ERROR_INVALID_PART, or
 * MIME_ERROR_OUT_OF_MEMORY, after which the bytes stored before memory ran
 * out stay in the text. */
MIME_EXTERN int MIMEAPI MimeSetMessageTextA(MessageHandle handle, int position, const char* text);
MIME_EXTERN int MIMEAPI MimeSetMessageTextW(MessageHandle handle, int position, const MIMEWCHAR* text);

/* MimeSetMessageTextA/W with position -1. */
MIME_EXTERN int MIMEAPI MimeAppendMessageTextA(MessageHandle handle, const char* text);
MIME_EXTERN int MIMEAPI MimeAppendMessageTextW(MessageHandle handle, const MIMEWCHAR* text);

/* Copies at most `size` bytes of the text from `offset` on into `buffer`
 * and a zero after them, so the buffer must hold size + 1 bytes. Returns
 * the number copied; 0 (buffer untouched, no error set) for a NULL buffer,
 * a negative offset, a size below 1, no text, or an offset at or past the
 * end, and on failure (MIME_ERROR_INVALID_HANDLE, MIME_ERROR_INVALID_PART).
 * To read a long text, start at offset 0 and raise the offset by each
 * result until 0 comes back. The W form converts the bytes it reads and
 * writes a zero after them, so its buffer must hold size + 1 wide
 * characters. It reads whole characters: a character that the piece would
 * cut is left for the next read, unless it is all the piece holds (it then
 * reads as U+FFFD), and the result counts the bytes read, so raising the
 * offset by each result reads every character once. It checks buffer,
 * offset and size before the handle, and leaves the buffer untouched when
 * it returns 0. */
MIME_EXTERN int MIMEAPI MimeGetMessageTextA(MessageHandle handle, int offset, char* buffer, int size);
MIME_EXTERN int MIMEAPI MimeGetMessageTextW(MessageHandle handle, int offset, MIMEWCHAR* buffer, int size);

/* Compares the `length` bytes of the text from *position on with the first
 * `length` bytes of `text`: exactly when `caseSensitive` is nonzero,
 * otherwise ignoring the case of ASCII letters. Returns 1 when they are
 * equal, else 0, and sets *position past the matched bytes, to the first
 * differing stored byte, or to the length of the text when it ends first.
 * Returns 0 leaving *position unchanged for an invalid handle
 * (MIME_ERROR_INVALID_HANDLE), a NULL text or position, a negative
 * *position, a length below 1 or a length beyond the bytes of `text` (no
 * error set); returns 0 with *position -1 when there is no current part
 * (MIME_ERROR_INVALID_PART), no text, or *position is at or past its end.
 * The W form's length counts bytes of the text converted as
 * MimeSetMessageTextW converts it. */
MIME_EXTERN int MIMEAPI MimeCompareMessageTextA(MessageHandle handle, int* position, const char* text, int length,
                                                int caseSensitive);
MIME_EXTERN int MIMEAPI MimeCompareMessageTextW(MessageHandle handle, int* position, const MIMEWCHAR* text,
                                                int length, int caseSensitive);

/* Frees the current part's text, leaving its headers alone. Returns 1, or
 * 0 (MIME_ERROR_INVALID_HANDLE, MIME_ERROR_INVALID_PART). */
MIME_EXTERN int MIMEAPI MimeClearMessageText(MessageHandle handle);

/* The number of bytes of the current part's text, added CRs included, or
 * -1 (MIME_ERROR_INVALID_HANDLE, MIME_ERROR_INVALID_PART). */
MIME_EXTERN int MIMEAPI MimeGetContentLength(MessageHandle handle);

/* ------------------------------------------------------------------------
 * Date, digest and boundary
 */

/* The message date: part 0's Date field, whatever part is current (which is
 * left as it was). A missing or empty Date is first set to the current local
 * time, which leaves MIME_ERROR_INVALID_HEADER as the last error. A date that
 * parses is returned in the form "Tue, 02 Jan 2001 09:05:07 -0500" (in local
 * time with the local zone when `localTime` is nonzero) while the field keeps
 * its own text; a text that does not parse as a date is returned as it
 * stands. Returns NULL with MIME_ERROR_INVALID_HANDLE, MIME_ERROR_INVALID_PART
 * when the message has no part 0, or MIME_ERROR_OUT_OF_MEMORY when the field
 * cannot be read. A formatted A string belongs to the message and stays valid
 * until its next date call, reset or deletion; a text returned as it stands
 * is the field's own, valid as the strings of MimeGetMessageHeaderA. */
MIME_EXTERN const char* MIMEAPI MimeGetMessageDateA(MessageHandle handle, int localTime);
MIME_EXTERN const MIMEWCHAR* MIMEAPI MimeGetMessageDateW(MessageHandle handle, int localTime);

/* Sets part 0's Date field, whatever part is current (which is left as it
 * was). A NULL or empty `date` stores the current local time. A date that
 * parses is stored in the form "Tue, 02 Jan 2001 09:05:07 -0500" (in local
 * time with the local zone when `localTime` is nonzero); any other text is
 * stored as given. Returns 1, or 0 with MIME_ERROR_INVALID_HANDLE,
 * MIME_ERROR_INVALID_PART when the message has no part 0, or the code of
 * MimeSetMessageHeaderA. */
MIME_EXTERN int MIMEAPI MimeSetMessageDateA(MessageHandle handle, const char* date, int localTime);
MIME_EXTERN int MIMEAPI MimeSetMessageDateW(MessageHandle handle, const MIMEWCHAR* date, int localTime);

/* Copies the current part's Content-MD5 text as it is stored (neither
 * checked nor decoded) into `buffer`, cut to size - 1 characters and
 * terminated. Returns the number of characters copied; 0 when the part has
 * no Content-MD5 field (MIME_ERROR_INVALID_HEADER); -1 with
 * MIME_ERROR_INVALID_PARAMETER for a NULL buffer or a size below 1, or with
 * MIME_ERROR_INVALID_HANDLE or MIME_ERROR_INVALID_PART. The W form passes at
 * most 255 characters, counts wide characters, and with a NULL buffer or a
 * size below 1 writes nothing and returns 0 (no code of its own; -1 when the
 * A form fails); its buffer is not written when it returns 0 or -1. */
MIME_EXTERN int MIMEAPI MimeGetContentDigestA(MessageHandle handle, char* buffer, int size);
MIME_EXTERN int MIMEAPI MimeGetContentDigestW(MessageHandle handle, MIMEWCHAR* buffer, int size);

/* The multipart boundary that encloses the current part: the one in force
 * when the part was created, at that place of the message's boundary stack.
 * NULL with no code when there is none yet (a one-part message); NULL with
 * MIME_ERROR_INVALID_HANDLE, MIME_ERROR_INVALID_PART or
 * MIME_ERROR_INVALID_BOUNDARY. The A string belongs to the message and stays
 * valid until a later multipart boundary takes its place in the stack, or
 * the message is reset or deleted. */
MIME_EXTERN const char* MIMEAPI MimeGetMessageBoundaryA(MessageHandle handle);
MIME_EXTERN const MIMEWCHAR* MIMEAPI MimeGetMessageBoundaryW(MessageHandle handle);

/* ------------------------------------------------------------------------
 * Parsing
 *
 * The parser reads message text into the open message, continuing from
 * whatever state the message is in: header lines become fields of the
 * current part (later lines of a name replace earlier ones, except that the
 * first Received field stands), a line that begins with white space
 * continues the field before it with one blank, an empty line ends the
 * header block, and body lines are appended to the current part's text.
 * A line "--boundary" of the innermost open multipart opens a new part,
 * "--boundary--" makes part 0 current again (later lines go to its text).
 * The line break in front of such a line belongs to it and not to the text
 * before it (a text is stored with its last line break until the next line
 * shows whether it is a delimiter); text that part 0 receives after a
 * close delimiter follows its earlier text on a line of its own.
 * CR bytes are dropped everywhere; lines end at LF. No line is cut, however
 * long. To parse a whole message, reset it, feed the text in pieces of any
 * size, in order, and feed "\r\n" at the end when the text did not end with
 * a line feed.
 */

/* Parses `length` bytes of message text, or those before the first zero
 * byte. Returns 1 when they were consumed; 0 on failure:
 * MIME_ERROR_INVALID_HANDLE, MIME_ERROR_PARSE_MESSAGE for a NULL text or a
 * negative length, or the error of the line that failed (a field with an
 * empty name gives MIME_ERROR_INVALID_HEADER, a continuation line with no
 * field to continue MIME_ERROR_PARSE_MESSAGE, a part beyond the 1024th
 * MIME_ERROR_INVALID_PART, MIME_ERROR_OUT_OF_MEMORY). The lines before a
 * failing one stay applied and the bytes after it are not looked at. The W
 * form converts exactly `count` characters, needs no terminating zero, and
 * fails with MIME_ERROR_PARSE_MESSAGE for a NULL text or a negative count
 * before it looks at the handle. It parses the text as ANSI when the ANSI
 * code page holds all of it, else as UTF-8 (each call on its own), and a
 * field line stores its 8-bit text labelled accordingly. */
MIME_EXTERN int MIMEAPI MimeParseBufferA(MessageHandle handle, const char* text, int length);
MIME_EXTERN int MIMEAPI MimeParseBufferW(MessageHandle handle, const MIMEWCHAR* text, int count);

/* Applies one header line to the current part: a field line "Name: value"
 * (a field with an empty value is removed, and still the field that
 * following continuation lines extend) or a continuation line. White space
 * at the end of the line, such as CR LF, does not count; a mailbox
 * envelope line ("From " in any case) is ignored. Returns 1 when the line
 * was stored or ignored; 0 with MIME_ERROR_INVALID_HANDLE,
 * MIME_ERROR_PARSE_MESSAGE for a NULL or empty line or a continuation line
 * with no field to continue, MIME_ERROR_OUT_OF_MEMORY, or the error of
 * MimeSetMessageHeaderA. The W form stores the line's text as
 * MimeSetMessageHeaderW does. */
MIME_EXTERN int MIMEAPI MimeParseHeaderA(MessageHandle handle, const char* line);
MIME_EXTERN int MIMEAPI MimeParseHeaderW(MessageHandle handle, const MIMEWCHAR* line);

/* ------------------------------------------------------------------------
 * Import and export
 */

/* Resets the message and loads it from the file `fileName` (which must be
 * a regular file) or, for a NULL or empty name, from the clipboard's text.
 * Zero bytes in a file are skipped, and a last line without a line end is
 * stored without one. Returns 1; 0 with
 * MIME_ERROR_INVALID_HANDLE, MIME_ERROR_IMPORT_MESSAGE (file missing, not a
 * regular file, unreadable or failing part way; clipboard without text),
 * MIME_ERROR_CLIPBOARD (clipboard busy), or the parser's error. After a
 * failure the message holds what was parsed up to it. The file's 8-bit
 * field lines are labelled as MimeSetMessageHeaderA labels values. */
MIME_EXTERN int MIMEAPI MimeImportMessageA(MessageHandle handle, const char* fileName);
MIME_EXTERN int MIMEAPI MimeImportMessageW(MessageHandle handle, const MIMEWCHAR* fileName);

/* Writes the message to the file `fileName` (created, or truncated) or,
 * for a NULL or empty name, to the clipboard as text with a terminating
 * zero. Part 0's fields come first (all but the well-known ones in their
 * order, then X-Mailer, X-Sender, From, To, Date, Subject, Cc, Reply-To,
 * Organization, Priority, Message-Id, MIME-Version, Content-Type,
 * Content-Transfer-Encoding, Content-Disposition, Content-Length,
 * Content-Id, X-Priority, X-Attachments, X-Loop-Detect, X-UIDL, Status;
 * Received, Return-Path and X400-Received are left out), then an empty
 * line and part 0's text; a multipart message follows with each further
 * part after its delimiter line and the close delimiters, every delimiter
 * with the boundary its container's Content-Type declares. Values of 72
 * bytes or more are folded at white space, but not inside double-quoted
 * strings, and line breaks inside values always; text parts encoded
 * quoted-printable are written encoded, all other text as stored. A
 * message read back from its export has the same parts and texts.
 * The message is not changed. Returns 1; 0 with MIME_ERROR_INVALID_HANDLE,
 * MIME_ERROR_INVALID_PART (no part 0), MIME_ERROR_INVALID_BOUNDARY (a
 * multipart message lacking a boundary it needs; no file is touched),
 * MIME_ERROR_EXPORT_MESSAGE (the file cannot be created or written),
 * MIME_ERROR_OUT_OF_MEMORY or MIME_ERROR_CLIPBOARD (clipboard busy). A file
 * that was created before a write or an allocation failed may be left
 * half-written: it then holds the start of the export. */
MIME_EXTERN int MIMEAPI MimeExportMessageA(MessageHandle handle, const char* fileName);
MIME_EXTERN int MIMEAPI MimeExportMessageW(MessageHandle handle, const MIMEWCHAR* fileName);

/* ------------------------------------------------------------------------
 * Date functions
 *
 * A time value counts seconds since 1970-01-01 00:00:00 UTC; only 0 to
 * 2147483647 (2038-01-19 03:14:07 UTC) are times. A zone value counts
 * seconds west of UTC: -0500 is 18000, +0200 is -7200. Neither function
 * touches a message or sets the last error.
 */

/* Writes `time` as local time in the form "Tue, 02 Jan 2001 09:05:07 -0500",
 * followed by `zone` as the numeric zone (printed as given, whether or not
 * it is the local one). A time of 0 means now; then `zone` is moved one hour east
 * when daylight saving is in effect now, so passing the standard offset
 * prints the offset in force. Stores at most size - 1 bytes and a zero in
 * the caller's `buffer` and returns it; NULL for a NULL buffer, a size below
 * 1 or a negative time. The W form's size counts wide characters. */
MIME_EXTERN char* MIMEAPI MimeFormatDateA(int32_t time, int32_t zone, char* buffer, int size);
MIME_EXTERN MIMEWCHAR* MIMEAPI MimeFormatDateW(int32_t time, int32_t zone, MIMEWCHAR* buffer, int size);

/* Reads a date in RFC 822 form ("Mon, 01 Jan 2001 12:00:45 -0500") or a
 * looser one ("5/6/07 1:30 pm", "Jan 5"). The month, day and year the text
 * lacks come from today's local date; the time of day is the text's, 0 where
 * it gives none. Without a numeric zone (+hhmm or -hhmm after a separator)
 * the date is local time and *zone the local offset in force now. With one,
 * a `localTime` of 0 gives the written date and time read as local time in
 * *time and the written zone in *zone; nonzero gives the moment the text
 * denotes and the local offset in force now. Either pointer may be NULL.
 * Returns 1; 0 for a NULL or empty text, no memory, or a date outside the
 * range of time values, with *time 0 and *zone the local standard offset. A
 * text without a recognisable part is today at 00:00:00. */
MIME_EXTERN int MIMEAPI MimeParseDateA(const char* text, int localTime, int32_t* time, int32_t* zone);
MIME_EXTERN int MIMEAPI MimeParseDateW(const MIMEWCHAR* text, int localTime, int32_t* time, int32_t* zone);

/* ------------------------------------------------------------------------
 * Attaching
 */

/* Adds the file at `path` as a new attachment part at the end of the
 * message, which becomes the current part, and returns 1. The file's
 * content type (MimeGetFileContentTypeA) and `option` (low 16 bits: one of
 * the MIME_ATTACH_ values; any other acts like MIME_ATTACH_DEFAULT) choose
 * the transfer encoding: application, audio, image and video files go as
 * base64 (x-uuencode with MIME_ATTACH_UUENCODE), text files as 7bit (base64
 * or x-uuencode when asked for). The part holds the encoded bytes and the
 * fields Content-Type, Content-Transfer-Encoding, Content-Disposition
 * (attachment; filename="name", the name being the path after its last
 * backslash, else after its last slash, quoted with its quotes and
 * backslashes escaped) and Content-Length (the encoded size). A name with
 * bytes outside printable ASCII is also given to the Content-Type as its
 * name parameter, and both are written in the forms of
 * MimeSetMessageHeaderA. A single-part message first becomes
 * multipart/mixed: part 1 takes the old body with its Content-Type and
 * Content-Transfer-Encoding, and part 0, now 7bit, the line "This is a
 * multi-part message in MIME format.". Returns 0 for a NULL path (no error
 * set) and on failure:
 * MIME_ERROR_INVALID_HANDLE; MIME_ERROR_INVALID_PART (no part 0, or no
 * room for a part); MIME_ERROR_INVALID_BOUNDARY (part 0 is multipart
 * without a boundary); MIME_ERROR_INVALID_FILE_NAME (no such regular file,
 * or it is empty); MIME_ERROR_UNKNOWN_FILE_TYPE (no type, or a message or
 * multipart type); MIME_ERROR_ENCODE_ATTACHMENT; MIME_ERROR_ATTACH_FILE
 * (the file or its encoded form cannot be read whole, or is larger than
 * 2147483647 bytes); MIME_ERROR_OUT_OF_MEMORY (also when one of the
 * part's fields cannot be stored). No temporary file remains, and no
 * attachment part is left after a failure; a message turned multipart
 * stays so when a later step fails. The W forms reach the file by its path
 * as it is; the part is labelled with the file's name in ANSI when the ANSI
 * code page holds it, else in UTF-8 (filename*=utf-8''..., name="=?utf-8?Q?...?="),
 * and a uuencoded file's begin line carries the name the same way. */
MIME_EXTERN int MIMEAPI MimeAttachFileExA(MessageHandle handle, const char* path, unsigned option);
MIME_EXTERN int MIMEAPI MimeAttachFileExW(MessageHandle handle, const MIMEWCHAR* path, unsigned option);
/* MimeAttachFileExA/W with MIME_ATTACH_DEFAULT. */
MIME_EXTERN int MIMEAPI MimeAttachFileA(MessageHandle handle, const char* path);
MIME_EXTERN int MIMEAPI MimeAttachFileW(MessageHandle handle, const MIMEWCHAR* path);

/* ------------------------------------------------------------------------
 * Attachment names and extraction (on the current part)
 */

/* Copies the file name the current part was attached under into `buffer`
 * (`size` counts characters with the terminator; a longer name is cut to
 * size - 1) and returns 1. The sources, in order: the filename parameter
 * of a Content-Disposition of type attachment, the name parameter of the
 * Content-Type (both in their RFC 2231 forms too, charset and language
 * dropped, sections joined, which win over the plain form; a plain one
 * with encoded words decoded; the bytes as they are, whatever the
 * charset; the W form converts them by the charset the parameter or the
 * encoded word names), and, in a part with an
 * X-Attachments or X-MS-Attachment field, a line "begin NNN name" among the
 * first 64 lines of its text. The name is returned as found, directories
 * included. Returns 0: MIME_ERROR_INVALID_HANDLE, MIME_ERROR_INVALID_PARAMETER
 * (NULL buffer, size below 1), MIME_ERROR_INVALID_FILE_NAME (no name),
 * MIME_ERROR_OUT_OF_MEMORY (a field that may name the file cannot be read;
 * no later source is tried). */
MIME_EXTERN int MIMEAPI MimeGetAttachedFileNameA(MessageHandle handle, char* buffer, int size);
MIME_EXTERN int MIMEAPI MimeGetAttachedFileNameW(MessageHandle handle, MIMEWCHAR* buffer, int size);

/* Writes the current part's content into the file `target` (created, or
 * truncated when it exists) and returns 1. Quoted-printable (except on a
 * text part, whose text was decoded when stored), base64 and x-uuencode
 * content is decoded; a 7bit attachment whose text holds a begin line among
 * its first 64 lines counts as x-uuencode; anything else is written as
 * stored. A NULL or empty `target` takes the part's attached file name
 * reduced to its last component (after the last backslash, slash or colon),
 * in the current directory; an unencoded part must then be an attachment.
 * The part is not changed. Returns 0: MIME_ERROR_INVALID_HANDLE,
 * MIME_ERROR_INVALID_PART; MIME_ERROR_DECODE_ATTACHMENT (no text, a
 * temporary file or the target cannot be made or written, or the
 * uuencoded text lacks its begin or end line; a target already created
 * keeps what was decoded); MIME_ERROR_INVALID_FILE_NAME (no target and no
 * usable name, that is none, "", "." or ".."; an unencoded target that
 * cannot be created); MIME_ERROR_OUT_OF_MEMORY (no target and the part's
 * name cannot be read). No temporary file remains. The W form writes to its
 * target path as it is, and names a file it takes from the part by the
 * characters of MimeGetAttachedFileNameW. */
MIME_EXTERN int MIMEAPI MimeExtractFileA(MessageHandle handle, const char* target);
MIME_EXTERN int MIMEAPI MimeExtractFileW(MessageHandle handle, const MIMEWCHAR* target);

/* ------------------------------------------------------------------------
 * File content types
 */

/* The content type of the file `fileName`: a ContentTypeId (1 application,
 * 2 audio, 3 image, 4 message, 5 multipart, 6 text, 7 video), with the type
 * text ("image/gif") copied into `buffer` when it is not NULL and `size`
 * is above 0, cut to size - 1 characters and terminated. By the name's
 * extension (compared ignoring case): the message's own registrations
 * (MimeSetFileContentTypeA), then the system's registry (on Linux the
 * mime.types file named by ORNAMAIL_MIME_TYPES, else /etc/mime.types),
 * then a built-in table; without an extension or a match, the first 512
 * bytes of the file: text/plain (6) when all are printable ASCII or white
 * space, else application/octet-stream (1). Returns 0 when no type is
 * known, without changing the last error: a registry type of another
 * top-level type (buffer untouched), a table type without identifier such
 * as model/vrml (buffer filled), a file that cannot be read or is empty.
 * Returns 0 with MIME_ERROR_INVALID_HANDLE, or MIME_ERROR_INVALID_PARAMETER
 * for a NULL name. The W form reads the file by its path as it is, looks
 * the extension up in ANSI, and always leaves a terminated string in a
 * buffer it was given, empty when nothing was found. */
MIME_EXTERN int MIMEAPI MimeGetFileContentTypeA(MessageHandle handle, const char* fileName, char* buffer, int size);
MIME_EXTERN int MIMEAPI MimeGetFileContentTypeW(MessageHandle handle, const MIMEWCHAR* fileName, MIMEWCHAR* buffer,
                                                int size);

/* Registers `contentType` (a ContentTypeId) with `subtype` for the file
 * extension `extension` (with or without its leading full stop) on this
 * message, replacing an earlier registration of the extension; lookups then
 * give "type/subtype" for it before any other source. A registration with
 * an identifier outside 1 to 7 is kept but ignored by lookups. A
 * `contentType` of 0 removes the extension's registration (`subtype` is not
 * used). Registrations end with MimeResetMessage (and so with an import)
 * and MimeDeleteMessage. Returns 1, or 0: MIME_ERROR_INVALID_HANDLE,
 * MIME_ERROR_INVALID_PARAMETER (no extension, or no subtype for a nonzero
 * type), MIME_ERROR_OUT_OF_MEMORY; 0 without an error change when there is
 * nothing to remove. */
MIME_EXTERN int MIMEAPI MimeSetFileContentTypeA(MessageHandle handle, int contentType, const char* subtype,
                                                const char* extension);
MIME_EXTERN int MIMEAPI MimeSetFileContentTypeW(MessageHandle handle, int contentType, const MIMEWCHAR* subtype,
                                                const MIMEWCHAR* extension);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* ORNAMAIL_H */
