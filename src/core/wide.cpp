// The wide-character convention: argument conversion, temporary ANSI
// buffers, and wide results through the message's result ring.
#include "core/wide.h"

#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/message_store.h"
#include "core/text_util.h"
#include "platform/platform.h"

namespace ornamail {

size_t WideLength(const MIMEWCHAR* wide) {
  if (wide == nullptr) return 0;
  size_t n = 0;
  while (wide[n] != 0) ++n;
  return n;
}

AnsiArgument::AnsiArgument(const MIMEWCHAR* wide) {
  if (wide == nullptr) return;
  size_t length = WideLength(wide);
  char* buffer = inline_;
  if (length + 1 > kInlineSize) {
    heap_ = static_cast<char*>(platform::Allocate(length + 1));
    if (heap_ == nullptr) {
      failed_ = true;
      SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
      return;
    }
    buffer = heap_;
  }
  // The ANSI text may be shorter than the wide one: the system may compose
  // a letter and a combining mark into one precomposed character.
  buffer[WideToAnsiCounted(wide, length, buffer)] = 0;
  text_ = buffer;
}

AnsiArgument::~AnsiArgument() { platform::Free(heap_); }

AnsiBuffer::AnsiBuffer(size_t bytes) {
  if (bytes <= kInlineSize) {
    data_ = inline_;
  } else {
    heap_ = static_cast<char*>(platform::Allocate(bytes));
    data_ = heap_;
    if (data_ == nullptr) {
      SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
      return;
    }
  }
  std::memset(data_, 0, bytes);
}

AnsiBuffer::~AnsiBuffer() { platform::Free(heap_); }

int AnsiToWideTerminated(const char* ansi, MIMEWCHAR* wide, int capacity) {
  if (wide == nullptr || capacity < 1) return 0;
  size_t length = StringLength(ansi);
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

const MIMEWCHAR* WideResult(MessageHandle handle, const char* ansi) {
  if (ansi == nullptr) return nullptr;
  if (ValidateHandle(handle) == nullptr) return nullptr;
  size_t length = std::strlen(ansi);
  if (length >= static_cast<size_t>(INT32_MAX)) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return nullptr;
  }
  int count = static_cast<int>(length) + 1;
  MIMEWCHAR* buffer = TakeResultBuffer(handle, count);
  if (buffer == nullptr) return nullptr;
  AnsiToWideTerminated(ansi, buffer, count);
  return buffer;
}

}  // namespace ornamail
