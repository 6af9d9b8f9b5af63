// Streaming base64 and quoted-printable codecs over byte buffers.
//
// Each works on caller-owned state, allocates nothing and knows nothing of
// messages or files. A stream fed in pieces of any size gives the same bytes
// as one call over the whole input. Every function returns the number of
// bytes written to `out` (0 or more), or -1 for an error. A negative length
// or capacity counts as no input or no room; a null state, or a null buffer
// with a positive length or capacity, gives -1.
//
// The bottom room above the platform: it depends on nothing else in the
// library, so every room that moves bytes between encodings may use it.
#ifndef ORNAMAIL_CODEC_CODECS_H
#define ORNAMAIL_CODEC_CODECS_H

#include <cstdint>

namespace ornamail {

// Progress of a base64 decode. A new stream starts with phase 0.
struct Base64DecodeState {
  int32_t saved[4];  // 6-bit values of the current quantum (first three read back)
  int32_t phase;     // characters of the current quantum already seen, 0 to 3
};

// Progress of a base64 encode. A new stream starts with phase and column 0.
struct Base64EncodeState {
  int32_t saved[3];  // input bytes of the current quantum, 0 to 255
  int32_t phase;     // 0-2 next byte is byte 1-3; 3 fourth character due; 4 CR due; 5 LF due
  int32_t column;    // base64 characters on the current output line
};

// Progress of a quoted-printable decode. A new stream starts with phase 0.
struct QuotedPrintableDecodeState {
  int32_t high;   // high nibble of the escape being read
  int32_t low;    // low nibble of the escape being read
  int32_t phase;  // 0 text; 1 '=' seen; 2 first hex digit seen; 3 '=' CR seen
  int32_t digit;  // the first hex digit as it stood (phase 2), written back
                  // by lenient decoding when the escape proves malformed
};

// Decodes base64 text. An '=' ends the call; CR and LF are skipped; any other
// byte outside the alphabet is skipped between quanta and is an error (-1,
// phase kept) inside one.
int Base64Decode(const unsigned char* in, int inLength, unsigned char* out, int capacity,
                 Base64DecodeState* state);

// Encodes bytes as base64 lines of 72 characters ending in CR LF. Fails (-1,
// nothing changed) when capacity < inLength + inLength / 3.
int Base64Encode(const unsigned char* in, int inLength, unsigned char* out, int capacity,
                 Base64EncodeState* state);

// Closes a base64 stream: the pending characters, padding, then CR LF.
// Fails (-1) when capacity < 5.
int Base64EncodeFinish(Base64EncodeState* state, unsigned char* out, int capacity);

// Decodes quoted-printable text. "=" CR LF and "=" LF are soft line breaks
// and vanish; after "=" CR a byte other than LF is ordinary text. Fails (-1,
// phase reset) on a malformed escape.
int QuotedPrintableDecode(const unsigned char* in, int inLength, unsigned char* out, int capacity,
                          QuotedPrintableDecodeState* state);

// Lenient forms for attachments, where losing data is worse than accepting
// sloppy input. They share their implementation with the strict forms and
// differ only where those fail:
// - Base64DecodeLenient skips every byte outside the alphabet, also inside a
//   quantum, and takes an '=' as the end of the current quantum (a lone
//   sextet before it is dropped, having no whole byte); decoding goes on
//   with a fresh quantum after it. It never fails on the data.
// - QuotedPrintableDecodeLenient writes a malformed escape ("=" followed by
//   a byte that is neither a hex digit nor CR or LF, or by one hex digit and
//   a non-hex byte) literally and goes on with the byte that broke it. It
//   stops early, instead of splitting such a literal, when fewer than two
//   bytes of room remain.
// The output does not depend on how the input is split between calls.
int Base64DecodeLenient(const unsigned char* in, int inLength, unsigned char* out, int capacity,
                        Base64DecodeState* state);
int QuotedPrintableDecodeLenient(const unsigned char* in, int inLength, unsigned char* out,
                                 int capacity, QuotedPrintableDecodeState* state);
// Ends a lenient quoted-printable stream: an escape cut off after its first
// hex digit is written literally ("=" and the digit); a trailing "=" or
// "=" CR is a soft line break and writes nothing. Returns 0 to 2, or -1
// when fewer than 2 bytes of room are given. The phase is reset to 0.
int QuotedPrintableDecodeLenientFinish(QuotedPrintableDecodeState* state, unsigned char* out,
                                       int capacity);

// Encodes one whole body as quoted-printable with soft line breaks (lines of
// at most 76 characters). CR, LF, tab, bytes outside 32 to 126, the set
// !"#$@[\]^_`{|}= and a blank or tab before CR are written as =XX. Fails
// (-1) when capacity < inLength + inLength / 3; otherwise stops, returning
// what it wrote, when the next character no longer fits.
int QuotedPrintableEncode(const unsigned char* in, int inLength, unsigned char* out, int capacity);

}  // namespace ornamail

#endif  // ORNAMAIL_CODEC_CODECS_H
