// The wide-character convention: argument conversion, temporary ANSI
// buffers, and wide results through the message's result ring.
#include "core/wide.h"

#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/message_store.h"
#include "core/text_util.h"
#include "platform/platform.h"
#include "platform/utf8.h"

namespace ornamail {

size_t WideLength(const MIMEWCHAR* wide) {
  if (wide == nullptr) return 0;
  size_t n = 0;
  while (wide[n] != 0) ++n;
  return n;
}

ArgumentStorage::~ArgumentStorage() { platform::Free(heap_); }

char* ArgumentStorage::Room(size_t bytes) {
  platform::Free(heap_);
  // Cleared before the inline return; otherwise the destructor or the next call would free the old
  // block a second time.
  heap_ = nullptr;
  if (bytes <= kInlineSize) return inline_;
  heap_ = static_cast<char*>(platform::Allocate(bytes));
  if (heap_ == nullptr) SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
  return heap_;
}

AnsiArgument::AnsiArgument(const MIMEWCHAR* wide) {
  if (wide == nullptr) return;
  size_t length = WideLength(wide);
  // The conversion below may write at most length bytes, and the extra byte takes the terminator.
  char* buffer = storage_.Room(length + 1);
  if (buffer == nullptr) {
    failed_ = true;
    return;
  }
  // The ANSI text may be shorter than the wide one: the system may compose
  // a letter and a combining mark into one precomposed character.
  buffer[WideToAnsiCounted(wide, length, buffer)] = 0;
  text_ = buffer;
}

AnsiBuffer::AnsiBuffer(size_t bytes) {
  if (bytes <= kInlineSize) {
    data_ = inline_;
  } else {
    heap_ = static_cast<char*>(platform::Allocate(bytes));
    data_ = heap_;
    if (data_ == nullptr) {
      SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
      // Leaves before the memset with data_ still null, which is what failed() tests.
      return;
    }
  }
  std::memset(data_, 0, bytes);
}

AnsiBuffer::~AnsiBuffer() { platform::Free(heap_); }

int AnsiToWideTerminated(const char* ansi, MIMEWCHAR* wide, int capacity) {
  if (wide == nullptr || capacity < 1) return 0;
  size_t length = StringLength(ansi);
  // One unit stays back for the terminator: "abcd" with capacity 3 gives room 2, so two bytes are
  // converted and the zero lands in wide[2]. A null ansi has length 0 and yields an empty string.
  size_t room = static_cast<size_t>(capacity) - 1;
  if (length > room) length = room;
  size_t written = platform::AnsiToWide(ansi, length, reinterpret_cast<char16_t*>(wide), length);
  wide[written] = 0;
  return static_cast<int>(written);
}

size_t AnsiToWideCounted(const char* ansi, size_t count, MIMEWCHAR* wide) {
  return platform::AnsiToWide(ansi, count, reinterpret_cast<char16_t*>(wide), count);
}

size_t WideToAnsiCounted(const MIMEWCHAR* wide, size_t count, char* ansi) {
  return platform::WideToAnsi(reinterpret_cast<const char16_t*>(wide), count, ansi, count);
}

namespace {

// True when the ANSI form of a UTF-16 text converts back to exactly its
// units. One byte a unit (a single-byte code page, no composed character)
// is compared in pieces, so that no buffer as long as the text is needed;
// any other form is converted back whole. Memory running out counts as a
// difference: the text then goes as UTF-8, which loses nothing either.
bool AnsiGivesBack(const char* ansi, size_t bytes, const char16_t* units, size_t count) {
  // With differing counts, bytes and units no longer line up one to one, so comparing piece by
  // piece at equal offsets would not work.
  if (bytes != count) {
    // The added byte keeps the request above zero when the conversion produced no bytes.
    char16_t* back = static_cast<char16_t*>(platform::Allocate(bytes * sizeof(char16_t) + 1));
    if (back == nullptr) return false;
    size_t written = platform::AnsiToWide(ansi, bytes, back, bytes);
    bool same = written == count && std::memcmp(back, units, count * sizeof(char16_t)) == 0;
    platform::Free(back);
    return same;
  }
  constexpr size_t kPiece = 128;
  char16_t back[kPiece];
  for (size_t done = 0; done < count; done += kPiece) {
    // The last piece takes what is left: 300 units are compared as 128, 128 and 44. An empty text
    // skips the loop and counts as identical, so it stays ANSI.
    size_t piece = count - done < kPiece ? count - done : kPiece;
    if (platform::AnsiToWide(ansi + done, piece, back, piece) != piece ||
        std::memcmp(back, units + done, piece * sizeof(char16_t)) != 0) {
      return false;
    }
  }
  return true;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

TextArgument::TextArgument(const MIMEWCHAR* wide) {
  if (wide == nullptr) return;
  Convert(reinterpret_cast<const char16_t*>(wide), WideLength(wide));
}

TextArgument::TextArgument(const char16_t* units, size_t count) { Convert(units, count); }

TextArgument::TextArgument(FromUtf8, const char* utf8) {
  if (utf8 == nullptr) return;
  const size_t length = std::strlen(utf8);
  WideText units;
  // UTF-8 needs at least as many bytes as the UTF-16 it becomes (a four-byte sequence gives two
  // units), so one unit a byte is enough.
  char16_t* room = units.Reserve(length);
  if (room == nullptr) {
    failed_ = true;
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return;
  }
  units.Commit(platform::Utf8ToUtf16(utf8, length, room, length, true, true).written);
  // units dies with this constructor, which is harmless because Convert leaves its result in
  // storage_ and keeps no pointer to its input.
  Convert(units.data(), units.length());
}

char* TextArgument::Room(size_t bytes) {
  char* room = storage_.Room(bytes);
  if (room == nullptr) failed_ = true;
  return room;
}

// Tries the ANSI form first and judges it by the round trip, not by any report from the
// conversion. text_, length_ and charset_ are set together, and only on success, so after a
// failure get() stays null.
void TextArgument::Convert(const char16_t* units, size_t count) {
  // Two bytes a unit hold any double-byte ANSI code page.
  const size_t ansiCapacity = 2 * count;
  char* ansi = Room(ansiCapacity + 1);
  if (ansi == nullptr) return;
  size_t bytes = platform::WideToAnsi(units, count, ansi, ansiCapacity);
  if (AnsiGivesBack(ansi, bytes, units, count)) {
    ansi[bytes] = 0;
    text_ = ansi;
    length_ = bytes;
    charset_ = TextCharset::kAnsi;
    return;
  }
  // The first call has no target and only measures; the second writes exactly that many bytes.
  const size_t utf8Length = platform::Utf16ToUtf8(units, count, nullptr, 0).written;
  // Taking room again gives up the ANSI attempt, so ansi must not be used from here on. units has
  // to lie outside storage_, as it is read once more below.
  char* utf8 = Room(utf8Length + 1);
  if (utf8 == nullptr) return;
  platform::Utf16ToUtf8(units, count, utf8, utf8Length);
  utf8[utf8Length] = 0;
  text_ = utf8;
  length_ = utf8Length;
  charset_ = TextCharset::kUtf8;
}

Utf8Argument::Utf8Argument(const MIMEWCHAR* wide) {
  if (wide == nullptr) return;
  const char16_t* units = reinterpret_cast<const char16_t*>(wide);
  const size_t count = WideLength(wide);
  // Measuring and writing must pass the same last argument, so that the length found here is the
  // length written below.
  const size_t length = platform::Utf16ToUtf8(units, count, nullptr, 0, true).written;
  char* buffer = storage_.Room(length + 1);
  if (buffer == nullptr) {
    failed_ = true;
    return;
  }
  platform::Utf16ToUtf8(units, count, buffer, length, true);
  buffer[length] = 0;
  text_ = buffer;
}

TextCharset ResolveTextCharset(TextCharset charset, const char* bytes, size_t count) {
  if (charset != TextCharset::kDetect) return charset;
  // Plain ASCII has no multi-byte sequence and therefore resolves to kAnsi.
  return platform::IsUtf8WithMultibyteSequence(bytes, count) ? TextCharset::kUtf8 : TextCharset::kAnsi;
}

bool AppendTextAsWide(TextCharset charset, const char* bytes, size_t count, WideText* out) {
  // Neither conversion yields more units than bytes.
  char16_t* room = out->Reserve(count);
  if (room == nullptr) return false;
  if (ResolveTextCharset(charset, bytes, count) == TextCharset::kUtf8) {
    // Commit gets the units really written, which may be fewer than were reserved: a two-byte
    // sequence fills one unit.
    out->Commit(platform::Utf8ToUtf16(bytes, count, room, count, true).written);
  } else {
    out->Commit(platform::AnsiToWide(bytes, count, room, count));
  }
  return true;
}

int CopyWideBounded(MIMEWCHAR* buffer, int size, const char16_t* units, size_t count) {
  if (buffer == nullptr || size < 1) return 0;
  size_t kept = count < static_cast<size_t>(size) - 1 ? count : static_cast<size_t>(size) - 1;
  // Only a cut can split a pair. With size 3 and the units 'a', high half, low half, kept starts
  // at 2, units[1] is a high half, and kept drops to 1. A text that fits whole is copied as it is,
  // even when it ends in a lone high half.
  if (kept < count && kept > 0 && IsHighSurrogate(units[kept - 1])) --kept;
  if (kept > 0) std::memcpy(buffer, units, kept * sizeof(char16_t));
  buffer[kept] = 0;
  return static_cast<int>(kept);
}

const MIMEWCHAR* WideResultOf(MessageHandle handle, const WideText& text) {
  // A text whose building failed may be incomplete, so it is refused before its length or data are
  // used.
  if (text.failed()) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return nullptr;
  }
  if (ValidateHandle(handle) == nullptr) return nullptr;
  // The unit count plus terminator must fit an int: INT32_MAX - 1 units is the longest text
  // accepted, making count exactly INT32_MAX.
  if (text.length() >= static_cast<size_t>(INT32_MAX)) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return nullptr;
  }
  const int count = static_cast<int>(text.length()) + 1;
  // The buffer belongs to the message's result ring, so the caller of the W function does not own
  // it.
  MIMEWCHAR* buffer = TakeResultBuffer(handle, count);
  if (buffer == nullptr) return nullptr;
  if (text.length() > 0) std::memcpy(buffer, text.data(), text.length() * sizeof(char16_t));
  buffer[text.length()] = 0;
  return buffer;
}

const MIMEWCHAR* WideResult(MessageHandle handle, const char* ansi) {
  // No error code is set here, so one left by the call that produced the null remains in place.
  if (ansi == nullptr) return nullptr;
  if (ValidateHandle(handle) == nullptr) return nullptr;
  size_t length = std::strlen(ansi);
  if (length >= static_cast<size_t>(INT32_MAX)) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return nullptr;
  }
  // Counted in bytes, which is enough because ANSI text never gives more units than bytes. Passing
  // the same count as capacity below leaves room for the whole text, so nothing is cut;
  // double-byte text merely ends earlier in the buffer.
  int count = static_cast<int>(length) + 1;
  MIMEWCHAR* buffer = TakeResultBuffer(handle, count);
  if (buffer == nullptr) return nullptr;
  AnsiToWideTerminated(ansi, buffer, count);
  return buffer;
}

}  // namespace ornamail
