#include "io/line_scan.h"

#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "platform/vector.h"

namespace ornamail {

namespace {

constexpr unsigned char kLF = '\n';
constexpr unsigned char kCR = '\r';
constexpr unsigned char kHyphen = '-';

// True when the line starting at `at` begins with two hyphens, or may: a
// hyphen cut off by the end of the text counts.
bool StartsLikeDelimiter(const unsigned char* text, size_t length, size_t at) {
  return at < length && text[at] == kHyphen && (at + 1 >= length || text[at + 1] == kHyphen);
}

// The plain form: each line found with memchr, then searched for the bytes
// that stop a run.
size_t PlainLineRunScalar(const unsigned char* text, size_t length, bool* bareLineFeeds) {
  size_t at = 0;
  while (!StartsLikeDelimiter(text, length, at)) {
    const void* found = std::memchr(text + at, kLF, length - at);
    if (found == nullptr) break;
    const size_t lineFeed = static_cast<size_t>(static_cast<const unsigned char*>(found) - text);
    // A CR may stand only right before the LF.
    if (lineFeed - at > 1 && std::memchr(text + at, kCR, lineFeed - at - 1) != nullptr) break;
    if (std::memchr(text + at, 0, lineFeed - at) != nullptr) break;
    if (lineFeed == at || text[lineFeed - 1] != kCR) *bareLineFeeds = true;
    at = lineFeed + 1;
  }
  return at;
}

#if defined(ORNAMAIL_HAVE_AVX2_KERNELS)

inline uint32_t Matches(__m256i bytes, char value) __attribute__((target("avx2")));
inline uint32_t Matches(__m256i bytes, char value) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(value))));
}

// Blocks of 32 bytes: each block's masks tell where a CR stands before
// anything but an LF or a zero byte stands (the run stops at that byte),
// and where an LF is followed by two hyphens (the run stops after that LF).
// The block loads reach two bytes past the block, so the last 33 bytes of
// the text are left to the plain form.
__attribute__((target("avx2"))) size_t PlainLineRunAvx2(const unsigned char* text, size_t length,
                                                        bool* bareLineFeeds) {
  if (StartsLikeDelimiter(text, length, 0)) return 0;
  size_t lineStart = 0;  // just past the last LF of the run so far
  size_t at = 0;
  uint32_t crCarry = 0;  // 1 when the byte before the block is a CR
  while (length - at >= 34) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + 1));
    const __m256i afterNext = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + 2));
    const uint32_t lineFeeds = Matches(bytes, '\n');
    const uint32_t carriageReturns = Matches(bytes, '\r');
    const uint32_t stopAt = (carriageReturns & ~Matches(next, '\n')) | Matches(bytes, 0);
    const uint32_t stopAfter = lineFeeds & Matches(next, '-') & Matches(afterNext, '-');
    const uint32_t bare = lineFeeds & ~((carriageReturns << 1) | crCarry);
    crCarry = carriageReturns >> 31;
    if ((stopAt | stopAfter) != 0) {
      // The first stop: at a bad byte, or just past an LF before hyphens.
      const unsigned badAt = stopAt != 0 ? static_cast<unsigned>(__builtin_ctz(stopAt)) : 32;
      const unsigned afterAt = stopAfter != 0 ? static_cast<unsigned>(__builtin_ctz(stopAfter)) + 1 : 33;
      const unsigned stop = badAt < afterAt ? badAt : afterAt;
      // The last LF before the stop ends the run.
      const uint32_t below = stop >= 32 ? ~uint32_t{0} : (uint32_t{1} << stop) - 1;
      const uint32_t before = lineFeeds & below;
      if (before != 0) lineStart = at + 32 - static_cast<size_t>(__builtin_clz(before));
      if ((bare & below) != 0) *bareLineFeeds = true;
      return lineStart;
    }
    if (bare != 0) *bareLineFeeds = true;
    if (lineFeeds != 0) lineStart = at + 32 - static_cast<size_t>(__builtin_clz(lineFeeds));
    at += 32;
  }
  return lineStart + PlainLineRunScalar(text + lineStart, length - lineStart, bareLineFeeds);
}

#endif

}  // namespace

size_t PlainLineRun(const unsigned char* text, size_t length, bool* bareLineFeeds) {
  *bareLineFeeds = false;
  if (text == nullptr || length == 0) return 0;
#if defined(ORNAMAIL_HAVE_AVX2_KERNELS)
  if (platform::ProcessorHasAvx2()) return PlainLineRunAvx2(text, length, bareLineFeeds);
#endif
  return PlainLineRunScalar(text, length, bareLineFeeds);
}

}  // namespace ornamail
