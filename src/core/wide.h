// The one implementation of the wide-character convention: every W function
// converts its arguments with these helpers, calls its A twin or the
// internal code the A twin calls, and converts the result back with them.
//
// Names, dates and other text that only ever holds what the ANSI code page
// holds pass as ANSI (AnsiArgument, WideResult). Text that may hold any
// character passes without loss: header values and message text as ANSI
// when the ANSI code page holds every character exactly and as UTF-8
// otherwise (TextArgument), file paths as UTF-8 (Utf8Argument), and
// results as UTF-16 made from text whose charset is known (WideResultOf).
#ifndef ORNAMAIL_CORE_WIDE_H
#define ORNAMAIL_CORE_WIDE_H

#include <cstddef>

#include "core/growing_text.h"
#include "core/records.h"
#include "ornamail.h"
#include "platform/platform.h"

namespace ornamail {

// The bytes of one converted argument for the length of one call: in the
// object (on the caller's stack) up to kInlineSize, on the heap beyond, so
// no string is too long for the stack.
class ArgumentStorage {
 public:
  ArgumentStorage() = default;
  ~ArgumentStorage();
  ArgumentStorage(const ArgumentStorage&) = delete;
  ArgumentStorage& operator=(const ArgumentStorage&) = delete;

  // Room for `bytes` bytes, giving up any room taken before; null with
  // MIME_ERROR_OUT_OF_MEMORY set when memory ran out.
  char* Room(size_t bytes);

 private:
  static constexpr size_t kInlineSize = 256;
  char inline_[kInlineSize];
  char* heap_ = nullptr;
};

// A wide string argument converted to ANSI for the length of one call. Short
// strings use a buffer inside the object (on the caller's stack); longer ones
// a heap buffer, so no string is too long for the stack. A null argument
// stays null. When memory runs out, failed() is true and
// MIME_ERROR_OUT_OF_MEMORY has been set.
class AnsiArgument {
 public:
  explicit AnsiArgument(const MIMEWCHAR* wide);
  AnsiArgument(const AnsiArgument&) = delete;
  AnsiArgument& operator=(const AnsiArgument&) = delete;

  const char* get() const { return text_; }
  bool failed() const { return failed_; }

 private:
  ArgumentStorage storage_;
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

// As WideResult, for text already in UTF-16. A text whose building ran out
// of memory gives NULL with MIME_ERROR_OUT_OF_MEMORY.
const MIMEWCHAR* WideResultOf(MessageHandle handle, const WideText& text);

// ---------------------------------------------------------------------------
// Text without loss.

// kDetect resolved for the `count` bytes at `bytes`: kUtf8 when they are
// well-formed UTF-8 holding a multi-byte sequence, else kAnsi. kAnsi and
// kUtf8 stay.
TextCharset ResolveTextCharset(TextCharset charset, const char* bytes, size_t count);

// Appends `count` bytes, read as `charset` (kDetect resolved first), to
// `out` as UTF-16; ill-formed UTF-8 gives U+FFFD. False when memory ran out.
bool AppendTextAsWide(TextCharset charset, const char* bytes, size_t count, WideText* out);

// Copies `count` units into the caller's `buffer` of `size` units, cut to
// size - 1 units (never between the two halves of a surrogate pair) and
// terminated. Returns the units copied; 0, writing nothing, when the buffer
// is null or size < 1.
int CopyWideBounded(MIMEWCHAR* buffer, int size, const char16_t* units, size_t count);

// A wide text argument as the 8-bit text the library keeps: the ANSI code
// page's bytes when converting them back gives exactly the same units, else
// UTF-8 (a lone surrogate then becomes U+FFFD). A null argument stays null.
// Short texts use a buffer inside the object, longer ones the heap; when
// memory runs out, failed() is true and MIME_ERROR_OUT_OF_MEMORY has been
// set.
class TextArgument {
 public:
  explicit TextArgument(const MIMEWCHAR* wide);
  // The same for `count` units that need no terminator.
  TextArgument(const char16_t* units, size_t count);
  // The same for text a W argument became as UTF-8 (Utf8Argument): a name
  // taken from a W caller's path, in the charset its label is to have.
  struct FromUtf8 {};
  TextArgument(FromUtf8, const char* utf8);
  TextArgument(const TextArgument&) = delete;
  TextArgument& operator=(const TextArgument&) = delete;

  const char* get() const { return text_; }
  size_t length() const { return length_; }
  TextCharset charset() const { return charset_; }
  bool failed() const { return failed_; }

 private:
  void Convert(const char16_t* units, size_t count);
  char* Room(size_t bytes);

  ArgumentStorage storage_;
  const char* text_ = nullptr;
  size_t length_ = 0;
  TextCharset charset_ = TextCharset::kAnsi;
  bool failed_ = false;
};

// A wide path argument as generalized UTF-8 (lone surrogates kept, so that
// no path changes), for platform::Path::Utf8. A null argument stays null.
// Buffers and failure as for TextArgument.
class Utf8Argument {
 public:
  explicit Utf8Argument(const MIMEWCHAR* wide);
  Utf8Argument(const Utf8Argument&) = delete;
  Utf8Argument& operator=(const Utf8Argument&) = delete;

  const char* get() const { return text_; }
  platform::Path path() const { return platform::Path::Utf8(text_); }
  bool failed() const { return failed_; }

 private:
  ArgumentStorage storage_;
  const char* text_ = nullptr;
  bool failed_ = false;
};

}  // namespace ornamail

#endif  // ORNAMAIL_CORE_WIDE_H
