// POSIX backend: character sets through the C library's iconv, one
// converter per call. UTF-16 is asked for in the machine's byte order, so
// that iconv's units are char16_t values as they stand.
#include <errno.h>
#include <iconv.h>

#include <cstring>

#include "platform/platform.h"

namespace ornamail {
namespace platform {

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr char kUtf16[] = "UTF-16BE";
#else
constexpr char kUtf16[] = "UTF-16LE";
#endif

constexpr char16_t kReplacementCharacter = 0xFFFD;
constexpr size_t kUnitBytes = sizeof(char16_t);
// Where output that does not fit the caller's buffer is converted only to
// be counted.
constexpr size_t kScratchSize = 256;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// An iconv converter for the life of one call.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// The output side of a conversion: the caller's buffer while it has room,
// then a scratch buffer whose bytes are only counted.
class Output {
 public:
  Output(char* buffer, size_t capacity) : next_(buffer), left_(capacity) {}

  char** next() { return &next_; }
  size_t* left() { return &left_; }
  // Total bytes produced so far, counted ones included.
  size_t produced() const { return counted_ + (capacity() - left_); }

  // Moves on to the scratch buffer once the current one is full. False
  // when iconv could not place one whole character in an empty buffer.
  bool MakeRoom() {
    if (inScratch_ && left_ == kScratchSize) return false;
    counted_ += capacity() - left_;
    inScratch_ = true;
    next_ = scratch_;
    left_ = kScratchSize;
    return true;
  }

  // Writes `bytes`, making room first when needed.
  void Put(const void* bytes, size_t length) {
    if (left_ < length) MakeRoom();
    if (left_ < length) return;
    std::memcpy(next_, bytes, length);
    next_ += length;
    left_ -= length;
  }

 private:
  size_t capacity() const { return inScratch_ ? kScratchSize : initialCapacity_; }

  char* next_;
  size_t left_;
  const size_t initialCapacity_ = left_;
  size_t counted_ = 0;
  bool inScratch_ = false;
  char scratch_[kScratchSize];
};

}  // namespace

bool CharsetToWide(const CharsetCode& charset, const char* bytes, size_t count, char16_t* wide,
                   size_t capacity, bool final, CharsetConversion* result) {
  *result = CharsetConversion{0, 0, false};
  if (charset.iconvName == nullptr) return false;
  Converter converter(kUtf16, charset.iconvName);
  if (!converter.ok()) return false;
  char* in = const_cast<char*>(bytes);
  size_t inLeft = count;
  Output out(reinterpret_cast<char*>(wide), capacity * kUnitBytes);
  while (inLeft > 0) {
    if (iconv(converter.get(), &in, &inLeft, out.next(), out.left()) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      if (!out.MakeRoom()) break;
      continue;
    }
    if (errno == EINVAL && !final) break;  // a character cut off, left for the next piece
    if (errno != EILSEQ && errno != EINVAL) break;
    // A malformed byte (or a character cut off by the end): one U+FFFD in
    // its place, and the conversion goes on after it.
    out.Put(&kReplacementCharacter, kUnitBytes);
    const size_t skipped = errno == EINVAL ? inLeft : 1;
    in += skipped;
    inLeft -= skipped;
  }
  // Some converters hold a character back until they see whether a
  // combining mark follows (windows-1255, windows-1258): the end of the
  // input lets it go.
  while (iconv(converter.get(), nullptr, nullptr, out.next(), out.left()) == static_cast<size_t>(-1) &&
         errno == E2BIG && out.MakeRoom()) {
  }
  result->read = count - inLeft;
  result->written = out.produced() / kUnitBytes;
  return true;
}

bool WideToCharset(const CharsetCode& charset, const char16_t* wide, size_t count, char* bytes,
                   size_t capacity, CharsetConversion* result) {
  *result = CharsetConversion{0, 0, false};
  if (charset.iconvName == nullptr) return false;
  Converter converter(charset.iconvName, kUtf16);
  if (!converter.ok()) return false;
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(wide));
  size_t inLeft = count * kUnitBytes;
  Output out(bytes, capacity);
  while (inLeft > 0) {
    if (iconv(converter.get(), &in, &inLeft, out.next(), out.left()) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      if (!out.MakeRoom()) break;
      continue;
    }
    if (errno != EILSEQ && errno != EINVAL) break;
    // A character the charset lacks, or a lone surrogate: '?' for it.
    const char16_t* unit = reinterpret_cast<const char16_t*>(in);
    const size_t units = inLeft >= 2 * kUnitBytes && IsHighSurrogate(unit[0]) && IsLowSurrogate(unit[1]) ? 2 : 1;
    out.Put("?", 1);
    result->lossy = true;
    in += units * kUnitBytes;
    inLeft -= units * kUnitBytes;
  }
  // Back to the initial shift state (ISO-2022-JP ends in ASCII).
  while (iconv(converter.get(), nullptr, nullptr, out.next(), out.left()) == static_cast<size_t>(-1) &&
         errno == E2BIG && out.MakeRoom()) {
  }
  result->read = count - inLeft / kUnitBytes;
  result->written = out.produced();
  return true;
}

}  // namespace platform
}  // namespace ornamail
