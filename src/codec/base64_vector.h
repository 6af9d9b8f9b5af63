// AVX2 forms of the base64 codecs' inner loops, for whole blocks only: the
// streaming codecs of codecs.h call them where their plain loops would
// handle a run of whole quanta, and carry on with the plain loops for the
// rest, so the output is the same byte for byte. They are compiled only for
// x86 processors and run only when platform::ProcessorHasAvx2() says so;
// elsewhere they do nothing.
#ifndef ORNAMAIL_CODEC_BASE64_VECTOR_H
#define ORNAMAIL_CODEC_BASE64_VECTOR_H

#include <cstddef>

namespace ornamail {

// Characters one decoding block takes, and the bytes it gives.
constexpr size_t kBase64DecodeBlockCharacters = 32;
constexpr size_t kBase64DecodeBlockBytes = 24;
// Bytes one encoding block takes, the characters it gives, and how many
// bytes past a block's input it reads.
constexpr size_t kBase64EncodeBlockBytes = 24;
constexpr size_t kBase64EncodeBlockCharacters = 32;
constexpr size_t kBase64EncodeBlockOverread = 4;

// Decodes blocks of 32 alphabet characters from `in` (`length` bytes) into
// `out` (`capacity` bytes), 24 bytes a block, as long as a whole block of
// input is left and 32 bytes of room (each store writes 32), stopping
// before the first block that holds any byte outside the alphabet (a line
// break, padding, anything else). Returns the characters decoded, a
// multiple of 32; 0 when AVX2 is not available.
size_t Base64DecodeBlocks(const unsigned char* in, size_t length, unsigned char* out, size_t capacity);

// Encodes `blocks` blocks of 24 bytes from `in` into 32 characters each at
// `out`. Reads 4 bytes past the last block, which must be readable.
// Returns the blocks encoded: `blocks`, or 0 when AVX2 is not available.
size_t Base64EncodeBlocks(const unsigned char* in, size_t blocks, unsigned char* out);

}  // namespace ornamail

#endif  // ORNAMAIL_CODEC_BASE64_VECTOR_H
