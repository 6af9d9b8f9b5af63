// Encoded words in header values: Q-encoding the words of a value that hold
// bytes outside printable ASCII when it is stored, and decoding B and Q
// encoded words when a stored value is read. Also the list of structured
// header names, whose values are decoded with the address specials as
// separators.
//
// Both directions work word by word on the caller's string in place, keep
// no state between calls, allocate nothing, and never write past the size
// they are given.
#ifndef ORNAMAIL_HEADERS_ENCODED_WORDS_H
#define ORNAMAIL_HEADERS_ENCODED_WORDS_H

#include <cstdint>

namespace ornamail {

// Working limits of the word walkers.
constexpr int kWordRunLength = 127;        // a word this long passes through in one piece
constexpr int kEncodedChunkLength = 23;    // input bytes per encoded word
constexpr int kEncodedWordRoom = 76;       // prefix and Q text of one encoded word
constexpr int kDecodedWordCapacity = 127;  // bytes one encoded word may decode to

// Headers whose values are decoded in structured mode (compared ignoring
// ASCII case).
inline constexpr const char* kStructuredHeaderNames[] = {
    "bcc",         "cc",          "Date",          "From",          "In-Reply-To",
    "Keywords",    "Message-ID",  "Received",      "References",    "Reply-To",
    "Resent-bcc",  "Resent-cc",   "Resent-Date",   "Resent-From",   "Resent-Message-ID",
    "Resent-Reply-To", "Resent-Sender", "Resent-To", "Return-path", "Sender",
    "To",
};

// True when `name` is one of kStructuredHeaderNames, ignoring ASCII case.
bool IsStructuredHeaderName(const char* name);


// Which bytes separate words. The encoder uses the mode the value will be
// decoded with, so that every encoded word it writes stands alone between
// the separators its reader knows: in plain mode a word such as "Caf\xE9."
// is encoded whole, where the structured specials would leave the full
// stop against the encoded word and plain readers could not decode it.
enum class HeaderDecodeMode {
  kStructured,  // "()<>[]@,.;:", blank, tab, LF and CR
  kPlain,       // blank, tab, LF and CR only
};

// Writes the stored form of `value` into `out` (`outSize` bytes, NUL
// included): each word between the separators of `mode` ("()<>[]@,.;:",
// blank, tab, LF and CR in structured mode) that holds a byte from 1 to 31 or from 128 to 255 becomes Q
// encoded words of at most 23 input bytes each, labelled with the charset's
// name and one blank apart; everything else, and every run of 127
// non-separator bytes, is copied. A chunk whose Q text would pass its room
// is cut into shorter encoded words. When two encoded words would stand on
// either side of white-space separators, those separators are carried in
// the second word's text (blank as "_", tab, CR and LF as "=09", "=0D",
// "=0A") and one blank stands between the words, so that readers that drop
// the white space between encoded words lose nothing.
// Room: a copied word that does not fit together with its separator, or a
// run that does not fit, ends the output; an encoded word that does not fit
// with the blank after it is left out with the rest of its word, and the
// walk goes on. The output is always terminated and true is returned, also
// when it was cut. False when value or out is null, outSize < 1, or the
// charset has no name.
bool EncodeHeaderValue(const char* value, char* out, int outSize, int32_t charsetId,
                       HeaderDecodeMode mode = HeaderDecodeMode::kStructured);

// The number of bytes, terminator included, that EncodeHeaderValue needs to
// write the whole stored form of `value`; 0 when value is null or the
// charset has no name. May exceed what an int holds for huge values.
int64_t EncodedHeaderValueSize(const char* value, int32_t charsetId,
                               HeaderDecodeMode mode = HeaderDecodeMode::kStructured);

// Writes the readable form of the stored `value` into `out`, which holds
// `size` text bytes plus the terminating NUL: every token that is a whole
// encoded word "=?charset?B|Q?text?=" (also in double quotes) is replaced by
// the bytes it carries, and the one white-space separator between two
// decoded tokens is dropped. Malformed encoded words are left as they stand.
// A token that does not fit ends the output. False when value or out is
// null or size < 1. The result is never longer than the value.
bool DecodeHeaderValue(const char* value, char* out, int size, HeaderDecodeMode mode);

}  // namespace ornamail

#endif  // ORNAMAIL_HEADERS_ENCODED_WORDS_H
