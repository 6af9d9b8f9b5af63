// The one implementation of the wide-character convention: every W function
// converts its arguments with these helpers, calls its A twin, and converts
// the result back with them.
#ifndef ORNAMAIL_CORE_WIDE_H
#define ORNAMAIL_CORE_WIDE_H

#include <cstddef>

#include "ornamail.h"

namespace ornamail {

// A wide string argument converted to ANSI for the length of one call. Short
// strings use a buffer inside the object (on the caller's stack); longer ones
// a heap buffer, so no string is too long for the stack. A null argument
// stays null. When memory runs out, failed() is true and
// MIME_ERROR_OUT_OF_MEMORY has been set.
class AnsiArgument {
 public:
  explicit AnsiArgument(const MIMEWCHAR* wide);
  ~AnsiArgument();
  AnsiArgument(const AnsiArgument&) = delete;
  AnsiArgument& operator=(const AnsiArgument&) = delete;

  const char* get() const { return text_; }
  bool failed() const { return failed_; }

 private:
  static constexpr size_t kInlineSize = 256;
  char inline_[kInlineSize];
  char* heap_ = nullptr;
  const char* text_ = nullptr;
  bool failed_ = false;
};

// A temporary ANSI buffer of `bytes` bytes for an A form to write into (the
// caller's wide size + 1 under the convention), zero-filled. Heap beyond a
// small inline size; failed() when memory ran out (MIME_ERROR_OUT_OF_MEMORY
// set).
class AnsiBuffer {
 public:
  explicit AnsiBuffer(size_t bytes);
  ~AnsiBuffer();
  AnsiBuffer(const AnsiBuffer&) = delete;
  AnsiBuffer& operator=(const AnsiBuffer&) = delete;

  char* data() { return data_; }
  bool failed() const { return data_ == nullptr; }

 private:
  static constexpr size_t kInlineSize = 512;
  char inline_[kInlineSize];
  char* heap_ = nullptr;
  char* data_ = nullptr;
};

// Length of a wide string in units, 0 for null.
size_t WideLength(const MIMEWCHAR* wide);

// Converts the NUL-terminated ANSI text, its terminator included, into
// `wide`, writing at most `capacity` units; when the text does not fit it
// is cut and still terminated. Returns the units written before the
// terminator. Nothing is written when capacity < 1.
int AnsiToWideTerminated(const char* ansi, MIMEWCHAR* wide, int capacity);

// Counted conversions of exactly `count` characters, for text that may
// hold zero bytes or has no terminator; the target holds `count` units.
// Return the number written.
size_t AnsiToWideCounted(const char* ansi, size_t count, MIMEWCHAR* wide);
size_t WideToAnsiCounted(const MIMEWCHAR* wide, size_t count, char* ansi);

// Converts an A result string into a wide buffer taken from the message's
// result ring (validating the handle again). NULL in gives NULL; a handle
// that no longer validates gives NULL with MIME_ERROR_INVALID_HANDLE; no
// ring buffer gives NULL with MIME_ERROR_OUT_OF_MEMORY.
const MIMEWCHAR* WideResult(MessageHandle handle, const char* ansi);

}  // namespace ornamail

#endif  // ORNAMAIL_CORE_WIDE_H
