// The platform contract: every system service the library uses.
//
// Code outside src/platform/ reaches the operating system only through the
// functions declared here. Each backend (src/platform/posix/ and
// src/platform/win32/) implements every function with exactly these
// signatures, sharing the portable files of src/platform/; CMake picks the
// backend's files. No system header is included
// here, so this file compiles the same on every platform.
//
// Conventions: functions return a success flag (true) or a count; nothing
// here throws, logs or sets the library's last error.
#ifndef ORNAMAIL_PLATFORM_PLATFORM_H
#define ORNAMAIL_PLATFORM_PLATFORM_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace ornamail {
namespace platform {

// ---------------------------------------------------------------------------
// Threads: the per-thread error slot, the re-entrant lock, tick count, ids.

// Allocates the one thread-local slot that holds each thread's last error.
// Returns false when the system has no free slot; the slot is then absent
// for the life of the process and ErrorSlotPresent() answers false.
bool ErrorSlotCreate();
// Frees the slot if there is one.
void ErrorSlotDestroy();
bool ErrorSlotPresent();
// Stores the calling thread's value; false when there is no slot or the
// store failed.
bool ErrorSlotSet(uint32_t value);
// The calling thread's value; 0 for a thread that never stored one, and 0
// when there is no slot.
uint32_t ErrorSlotGet();

// The one re-entrant library lock. LockCreate runs once at load, before any
// other thread can call in; LockDestroy once at unload.
void LockCreate();
void LockDestroy();
void LockAcquire();
void LockRelease();
// True when the calling thread holds the lock (for assertions).
bool LockHeldByCaller();

// Milliseconds since some fixed point, wrapping modulo 2^32.
uint32_t TickCount();
// A nonzero identifier of the calling thread, unique among live threads.
uint32_t CurrentThreadId();

// ---------------------------------------------------------------------------
// Memory. Every allocation of the library goes through these, so that a test
// can make the Nth call fail (see "Fault injection" below).

// Like malloc/calloc/realloc/free; sizes of 0 are allowed.
void* Allocate(size_t size);
void* AllocateZeroed(size_t size);
// On failure returns nullptr and leaves the old allocation untouched.
void* Reallocate(void* old, size_t size);
void Free(void* p);

// A movable memory block: the text of a part, the clipboard's data. The
// address of its bytes is valid only between BlockLock and BlockUnlock.
struct MemoryBlock;
// Whether the bytes a block gains are zero. kUnfilled leaves them as they
// come, for blocks whose users never read past what they wrote (part text
// is read only up to its length), so no page is touched before it is used.
// kWrittenAtOnce is kUnfilled for a block its caller fills whole straight
// away: the backend may make all of its memory ready in one go instead of
// page by page as it is first written.
enum class BlockFill { kZeroed, kUnfilled, kWrittenAtOnce };
// A block of `size` bytes, zero-filled unless `fill` says otherwise, or
// nullptr.
MemoryBlock* BlockAllocate(size_t size, BlockFill fill = BlockFill::kZeroed);
// Resizes; bytes added are zero when `fill` is kZeroed. On failure the
// block is unchanged. Shrinking keeps the block's memory, so growing it
// again up to its earlier size moves nothing.
bool BlockResize(MemoryBlock* block, size_t size, BlockFill fill = BlockFill::kZeroed);
// Gives back the memory the block holds beyond its size (kept by
// BlockResize when it shrank). Never fails: a block that cannot be cut
// stays as it is. nullptr is ignored.
void BlockTrim(MemoryBlock* block);
// The block's bytes, or nullptr on failure. Locks nest.
unsigned char* BlockLock(MemoryBlock* block);
void BlockUnlock(MemoryBlock* block);
size_t BlockSize(const MemoryBlock* block);
// Frees the block; nullptr is ignored.
void BlockFree(MemoryBlock* block);

// ---------------------------------------------------------------------------
// Files by path. Open, create, read, write, close, delete and
// CreateUniqueFile are file operations of the fault seam (see "Fault
// injection" below).

// The path of a file as a caller gave it: the bytes of an A function's
// argument, taken as they are, or generalized UTF-8 made from a W
// function's UTF-16 path (a lone surrogate kept in three bytes of its own,
// so that no UTF-16 path is changed). POSIX hands either to the system as
// it stands, UTF-8 being the file-name encoding of Linux; Windows opens an
// ANSI path with the ANSI file functions, and a UTF-8 one, turned back into
// UTF-16, with the wide ones. A null text names no file.
struct Path {
  // An ANSI path: every A function's path converts to one as it always did.
  Path(const char* ansi) : text(ansi), utf8(false) {}  // NOLINT(runtime/explicit)
  static Path Utf8(const char* text) {
    Path path(text);
    path.utf8 = true;
    return path;
  }

  const char* text;
  bool utf8;
};

struct File;
// Opens an existing file for reading, or nullptr.
File* FileOpenRead(const Path& path);
// Creates a file for writing, truncating an existing one to length 0.
File* FileCreate(const Path& path);
// Reads up to `size` bytes; returns the count, 0 at the end, -1 on error.
long FileRead(File* file, void* buffer, size_t size);
// Writes all `size` bytes; false on any error.
bool FileWrite(File* file, const void* data, size_t size);
// Moves the position to an absolute offset; false on failure.
bool FileSeek(File* file, int64_t offset);
// The file's size in bytes, or -1.
int64_t FileSize(File* file);
// Closes the file; false when an error (for instance a failed flush) was
// reported by the close. nullptr is ignored and gives true.
bool FileClose(File* file);
// The size of the file at `path` from the file system's status, or -1 when
// it does not exist or cannot be examined.
int64_t FileSizeByPath(const Path& path);
// True when `path` names an existing regular file (not a directory or a
// device).
bool FileIsRegular(const Path& path);
// Deletes the file; false when it could not be deleted.
bool FileDelete(const Path& path);

// The rules of the system's file names, for names that come from outside
// (a message) and must name one harmless file in a directory. kPosix: any
// byte but the slash and NUL. kWindows: nor the characters <>:"/\|?*, nor
// a trailing dot or blank, nor a device name (CON, PRN, AUX, NUL, COM1 to
// COM9, LPT1 to LPT9, with or without an extension).
enum class FileNameRules { kPosix, kWindows };
FileNameRules SystemFileNameRules();

// The system's temporary directory, with no trailing separator; false when
// there is none that fits `size` bytes.
bool TempDirectory(char* buffer, size_t size);
// Creates a new, empty file with a unique name beginning with `prefix` in
// `directory`, atomically and readable only by its owner, and writes its
// full path into `buffer`. False when no file could be made.
bool CreateUniqueFile(const char* directory, const char* prefix, char* buffer,
                      size_t size);

// ---------------------------------------------------------------------------
// The clipboard, holding ANSI text. One opener at a time: ClipboardOpen fails
// while another caller has it open.

bool ClipboardOpen();
// Removes what the clipboard holds; only while open.
bool ClipboardEmpty();
// Hands `block` (ANSI text ending with a zero byte) to the clipboard, which
// owns it from then on (also when the call fails). Only while open.
bool ClipboardSetText(MemoryBlock* block);
// The clipboard's ANSI text block, owned by the clipboard, or nullptr when
// it holds no text. Only while open; valid until the clipboard is closed.
MemoryBlock* ClipboardGetText();
void ClipboardClose();

// ---------------------------------------------------------------------------
// The content-type registry: the content type registered for a file
// extension (given with its full stop, such as ".gif").
//
// Returns the length of the type text, copied NUL-terminated into `buffer`,
// when one is registered and it fits in `size` - 1 bytes; -1 when none is
// registered or it does not fit.
int RegistryContentType(const char* extension, char* buffer, size_t size);

// ---------------------------------------------------------------------------
// Error texts: the text of one of the library's error codes, read from the
// library's own resources (the string table on Windows, a constant table
// elsewhere). Each copies the text of `code` into `buffer`, cut to size - 1
// characters and terminated, and returns the number of characters copied;
// 0, writing nothing, when the code has no text, the buffer is null or
// size < 1. The wide form reads the wide text itself, not the ANSI one.
int ErrorTextA(int code, char* buffer, int size);
int ErrorTextW(int code, char16_t* buffer, int size);

// ---------------------------------------------------------------------------
// Text: the ANSI code page and UTF-16.

// Converts `count` UTF-16 units to ANSI bytes, one byte per unit in a
// single-byte code page, except where the system composes a letter and a
// combining mark into one precomposed character (Windows does; the POSIX
// backend does not); a unit without an ANSI form becomes '?'. Writes at
// most `capacity` bytes and returns the number written. Nothing is
// terminated that the input does not terminate.
size_t WideToAnsi(const char16_t* wide, size_t count, char* ansi,
                  size_t capacity);
// Converts `count` ANSI bytes to UTF-16 units, at most `capacity` units;
// returns the number written. Never yields more units than bytes.
size_t AnsiToWide(const char* ansi, size_t count, char16_t* wide,
                  size_t capacity);

// ---------------------------------------------------------------------------
// Character sets of mail text: bytes in a named character set to UTF-16
// and back, by the system's own converters (the C library's iconv on
// POSIX, the code-page functions on Windows). The codec room's table of
// charset names says what each backend calls a character set. The ANSI
// code page has its own functions (above), and UTF-8, converted the same
// way everywhere, its portable ones (platform/utf8.h).

// What each backend calls one character set.
struct CharsetCode {
  const char* iconvName;  // its name for iconv
  uint32_t codePage;      // its Windows code page; 0 where Windows has none
};

// What one conversion did.
struct CharsetConversion {
  size_t read;     // input units consumed
  size_t written;  // output units the consumed input gives
  bool lossy;      // a character the target cannot hold was written as '?'
};

// Converts `count` bytes in `charset` to UTF-16. A byte sequence that is
// malformed or stands for no character becomes U+FFFD and the conversion
// goes on after it: nothing is dropped silently and nothing is read past
// `count`. A character cut off by the end of the input is U+FFFD when
// `final`, else it is left unread. result->written counts the units of all
// the input read; they are all in `wide` when that count is at most
// `capacity` (else the caller asks again with more room). False, with
// nothing converted, when the system has no converter for the charset.
bool CharsetToWide(const CharsetCode& charset, const char* bytes, size_t count, char16_t* wide,
                   size_t capacity, bool final, CharsetConversion* result);

// Converts `count` UTF-16 units to bytes in `charset`, ending in the
// charset's initial shift state. A character the charset cannot hold (or a
// lone surrogate) becomes '?' and sets result->lossy where the system tells
// (a shifting charset's converter may not). result->written counts the
// bytes of the whole text; they are all in `bytes` when that count is at
// most `capacity`. False when the system has no converter for the charset.
bool WideToCharset(const CharsetCode& charset, const char16_t* wide, size_t count, char* bytes,
                   size_t capacity, CharsetConversion* result);

// printf-style formatting into `buffer` of `size` bytes, always terminated
// when size > 0. Returns the length of the full text (as vsnprintf does).
int FormatText(char* buffer, size_t size, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// ---------------------------------------------------------------------------
// Time.

// Broken-down local time.
struct CalendarTime {
  int year;      // full year, such as 2001
  int month;     // 0 (January) to 11; out-of-range values carry when converted
  int day;       // day of the month, 1 to 31
  int hour;      // 0 to 23
  int minute;    // 0 to 59
  int second;    // 0 to 60
  int weekday;   // 0 (Sunday) to 6; output only
  int daylight;  // > 0 daylight saving in effect, 0 not, < 0 unknown
};

// Reads the process's time-zone setting (TZ, else the system's). Runs at
// load; calling it again picks up a changed TZ.
void TimeZoneInit();
// Seconds since 1970-01-01 00:00:00 UTC.
int64_t TimeNow();
// Local time of `seconds`; false when it cannot be represented.
bool LocalTime(int64_t seconds, CalendarTime* out);
// Inverse of LocalTime, carrying out-of-range fields into the next unit
// (any int value, up to INT_MAX, is accepted in every field) and honouring
// `daylight` as given; false when the result cannot be represented. The
// weekday is ignored.
bool MakeLocalTime(const CalendarTime* in, int64_t* seconds);
// Seconds west of UTC of local standard time (-3600 for one hour east).
int32_t StandardOffsetWest();
// True when daylight saving is in effect now.
bool DaylightSavingNow();

// ---------------------------------------------------------------------------
// The processor: features that the library's vector code paths need. Each
// path keeps a plain form that gives the same result, used where the
// answer is false.

// True when the processor runs AVX2 instructions (and the system saves
// their registers), so the AVX2 forms of the codecs and of line finding
// may run. Tested once; false where the build has no such forms, and
// while tests have vector paths switched off.
bool ProcessorHasAvx2();
// For tests: false makes ProcessorHasAvx2 answer false, so the plain forms
// run; true restores the processor's own answer.
void AllowVectorPaths(bool allowed);

// ---------------------------------------------------------------------------
// Fault injection, for tests. Each backend asks one countdown per kind,
// kept in portable code that all backends share, before every allocation
// (Allocate, AllocateZeroed, Reallocate, BlockAllocate, BlockResize) and
// every file operation (FileOpenRead, FileCreate, FileRead, FileWrite,
// FileClose, CreateUniqueFile, FileDelete). An operation made to fail
// behaves as the real failure would: nothing is allocated, opened, created
// or deleted, nothing is read or written, and FileClose still releases the
// file but reports an error.

enum class FaultKind { kAllocation, kFileOperation };

// The file operations of the seam, to tell which one a fault hit.
enum class FileOperation { kNone, kOpenRead, kCreate, kRead, kWrite, kClose, kCreateUnique, kDelete };

// After ArmFault(kind, n, repeat) with n > 0, the nth following operation of
// that kind fails; with `repeat`, so does every later one, until the kind is
// armed again. n = 0 disarms it (the default). Counting restarts at arming.
void ArmFault(FaultKind kind, int n, bool repeat);
// How many operations of the kind were made to fail since it was armed.
int InjectedFaultCount(FaultKind kind);
// The file operation that the latest injected file fault hit, kNone before
// any.
FileOperation LastFaultedFileOperation();
// ArmFault(FaultKind::kAllocation, n, true).
void SetAllocationFailureCountdown(int n);

}  // namespace platform
}  // namespace ornamail

#endif  // ORNAMAIL_PLATFORM_PLATFORM_H
