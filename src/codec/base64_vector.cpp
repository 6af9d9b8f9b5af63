// The AVX2 base64 kernels. Decoding classifies each character by its two
// nibbles through two table lookups (a character outside the alphabet sets
// a bit in both), maps it to its 6-bit value with a third, and packs four
// values into three bytes with two multiply-adds and two shuffles.
// Encoding spreads each three bytes over four lanes, cuts out the 6-bit
// values with two multiplies and maps them to characters through one
// lookup of offsets.
#include "codec/base64_vector.h"

#include "platform/platform.h"
#include "platform/vector.h"

namespace ornamail {

#if defined(ORNAMAIL_HAVE_AVX2_KERNELS)

namespace {

// A set of 32 alphabet characters as their 6-bit values; false when any
// byte is outside the alphabet.
__attribute__((target("avx2"))) inline bool TranslateBlock(__m256i* text) {
  // A byte is valid when its two table entries share no bit. For 'A' (0x41) they are 0x11 and
  // 0x04, which have none in common; for '=' (0x3D) they are 0x1B and 0x02, which share one. Bytes
  // from 0x80 up get 0x10 from the high table, a bit that each low entry has.
  const __m256i lowTable = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                            0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                            0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m256i highTable = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                             0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                             0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  const __m256i rollTable = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4,
                                             -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i slash = _mm256_set1_epi8(0x2F);
  const __m256i nibbles = _mm256_set1_epi8(0x0F);
  // The shift works on 32-bit units, so the mask must clear the bits that come in from the
  // neighbouring byte.
  const __m256i high = _mm256_and_si256(_mm256_srli_epi32(*text, 4), nibbles);
  const __m256i low = _mm256_and_si256(*text, nibbles);
  const __m256i lowClass = _mm256_shuffle_epi8(lowTable, low);
  const __m256i highClass = _mm256_shuffle_epi8(highTable, high);
  if (!_mm256_testz_si256(lowClass, highClass)) return false;
  // '/' and '+' share high nibble 2 but need different offsets. The compare gives -1 for '/',
  // which moves it to entry 1: 47 + 16 = 63. '+' stays at entry 2: 43 + 19 = 62.
  const __m256i isSlash = _mm256_cmpeq_epi8(*text, slash);
  const __m256i roll = _mm256_shuffle_epi8(rollTable, _mm256_add_epi8(isSlash, high));
  *text = _mm256_add_epi8(*text, roll);
  return true;
}

__attribute__((target("avx2"))) size_t DecodeBlocksAvx2(const unsigned char* in, size_t length, unsigned char* out,
                                                        size_t capacity) {
  const __m256i pairWeights = _mm256_set1_epi32(0x01400140);
  const __m256i quadWeights = _mm256_set1_epi32(0x00011000);
  const __m256i packBytes = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5,
                                             4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i packLanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, -1, -1);
  size_t read = 0;
  size_t written = 0;
  while (length - read >= kBase64DecodeBlockCharacters && capacity - written >= kBase64DecodeBlockCharacters) {
    __m256i values = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + read));
    if (!TranslateBlock(&values)) break;
    // Joins the values in twos, then in fours: 19, 22, 5, 46 ("TWFu") give 19 * 64 + 22 = 1238 and
    // 5 * 64 + 46 = 366, then 1238 * 4096 + 366 = 0x4D616E, the bytes of "Man".
    const __m256i pairs = _mm256_maddubs_epi16(values, pairWeights);
    __m256i bytes = _mm256_madd_epi16(pairs, quadWeights);
    // Each 32-bit integer holds its three bytes lowest first, so they are reversed here.
    bytes = _mm256_shuffle_epi8(bytes, packBytes);
    // The byte shuffle cannot cross 128-bit lanes, so this closes the gap between their 12-byte
    // halves. Index -1 selects group 7, which is zero by now.
    bytes = _mm256_permutevar8x32_epi32(bytes, packLanes);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + written), bytes);
    read += kBase64DecodeBlockCharacters;
    written += kBase64DecodeBlockBytes;
  }
  return read;
}

__attribute__((target("avx2"))) void EncodeBlocksAvx2(const unsigned char* in, size_t blocks, unsigned char* out) {
  // Bytes a, b, c become b, a, c, b, which read as the little-endian words a:b and b:c, so each
  // 6-bit value lies whole within one word.
  const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0, 2, 1, 4, 3, 5, 4,
                                          7, 6, 8, 7, 10, 9, 11, 10);
  const __m256i offsets = _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0, 65, 71,
                                           -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
  for (size_t block = 0; block < blocks; ++block, in += kBase64EncodeBlockBytes, out += kBase64EncodeBlockCharacters) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    // Starting at 12 gives the upper lane its own 12 bytes; this load causes the overread.
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
    const __m256i bytes = _mm256_shuffle_epi8(_mm256_set_m128i(second, first), spread);
    // The high half of a product with a power of two is a right shift: by 10 for the first value,
    // by 6 for the third.
    const __m256i high = _mm256_mulhi_epu16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x0FC0FC00)),
                                            _mm256_set1_epi32(0x04000040));
    // Left shifts by 4 and 8 put the second and fourth values in the upper bytes of their words,
    // so the OR leaves all four in order.
    const __m256i low = _mm256_mullo_epi16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x003F03F0)),
                                           _mm256_set1_epi32(0x01000010));
    const __m256i values = _mm256_or_si256(high, low);
    // Values 0 to 25 get index 0, 26 to 51 get 1, 52 to 61 get 2 to 11. For 62, 62 - 51 = 11 plus
    // 1 for exceeding 25 picks -19, giving 43, '+'.
    __m256i index = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
    index = _mm256_sub_epi8(index, _mm256_cmpgt_epi8(values, _mm256_set1_epi8(25)));
    const __m256i characters = _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, index));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), characters);
  }
}

}  // namespace

size_t Base64DecodeBlocks(const unsigned char* in, size_t length, unsigned char* out, size_t capacity) {
  return platform::ProcessorHasAvx2() ? DecodeBlocksAvx2(in, length, out, capacity) : 0;
}

size_t Base64EncodeBlocks(const unsigned char* in, size_t blocks, unsigned char* out) {
  if (blocks == 0 || !platform::ProcessorHasAvx2()) return 0;
  EncodeBlocksAvx2(in, blocks, out);
  return blocks;
}

#else

// Zero blocks done leaves the whole input to the caller's plain loop.
size_t Base64DecodeBlocks(const unsigned char*, size_t, unsigned char*, size_t) { return 0; }
size_t Base64EncodeBlocks(const unsigned char*, size_t, unsigned char*) { return 0; }

#endif

}  // namespace ornamail
