// Encoded words in header values: the stored form of a value that holds
// bytes outside printable ASCII (RFC 2047 Q encoded words, and for the
// parameters of Content-Type and Content-Disposition the forms those
// fields take), and the readable form of a stored value (B and Q encoded
// words decoded). Also the list of structured header names, whose values
// are decoded with the address specials as separators.
//
// Both directions work on the caller's string in place, keep no state
// between calls, allocate nothing, and never write past the size they are
// given.
#ifndef ORNAMAIL_HEADERS_ENCODED_WORDS_H
#define ORNAMAIL_HEADERS_ENCODED_WORDS_H

#include <cstdint>

#include "core/growing_text.h"
#include "core/records.h"
#include "headers/mime_tables.h"

namespace ornamail {

// The character set that labels every encoded word and extended parameter
// the library writes for 8-bit header text: the ANSI code page's.
constexpr int32_t kHeaderTextCharset = kCharsetIso88591;

// Working limits.
constexpr int kWordRunLength = 127;        // the decoder passes a token this long through in one piece
constexpr int kEncodedWordLength = 75;     // the longest encoded word written, "=?" to "?=" included
constexpr int kDecodedWordCapacity = 127;  // bytes one encoded word may decode to
constexpr int kHeaderLineLength = 78;      // the longest line a continued parameter is written in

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

// Which bytes separate the tokens that the decoder looks at.
enum class HeaderDecodeMode {
  kStructured,  // "()<>[]@,.;:", blank, tab, LF and CR
  kPlain,       // blank, tab, LF and CR only
};

// How a value is encoded, by the kind of field it belongs to.
enum class HeaderValueKind {
  // Text (Subject and every field not named below): words are runs of
  // bytes between white space.
  kUnstructured,
  // The structured fields (kStructuredHeaderNames): words are runs of
  // bytes between white space and the specials "()<>[]@,;:"; a quoted
  // string belongs to its word, specials and white space included.
  kStructured,
  // Content-Type: the type and every parameter name, '=' and ASCII value
  // stay as given; a value with bytes to encode becomes encoded words in a
  // quoted string, name="=?charset?Q?...?=".
  kContentType,
  // Content-Disposition: as Content-Type, but such a value takes the
  // extended form name*=charset''%XX, continued as name*0*=, name*1*= ...
  // on lines of their own where its line would pass kHeaderLineLength
  // characters.
  kContentDisposition,
};

// The kind of the field `name` (ASCII case ignored).
HeaderValueKind HeaderValueKindForName(const char* name);

// Writes the stored form of `value` into `out` (`outSize` bytes, NUL
// included). A byte "needs encoding" when it is from 1 to 31 or from 128 to
// 255. For text and structured values, each word that holds such a byte
// is encoded, and so are the white space and the words that follow it as
// long as each of those words needs encoding too: the whole run becomes Q
// encoded words of at most kEncodedWordLength characters, one blank apart
// (readers drop that blank; white space of the run travels inside the
// words, a blank as "_"). In a structured value a quoted string's quotes
// and escapes are removed before its text is encoded, and the encoded text
// escapes every byte but letters, digits and "!*+-/", so that it stands for
// a phrase. Everything else is copied. See HeaderValueKind for the
// parameters of Content-Type and Content-Disposition.
// Room: a copied word that does not fit together with the separator after
// it ends the output; an encoded word that does not fit with the blank
// after it is left out with the rest of its run, and the walk goes on; in a
// parameterized value the first piece that does not fit ends the output.
// The output is always terminated and true is returned, also when it was
// cut. False when value or out is null, outSize < 1, or the charset has no
// name.
bool EncodeHeaderValue(const char* value, char* out, int outSize, int32_t charsetId,
                       HeaderValueKind kind = HeaderValueKind::kStructured);

// The number of bytes, terminator included, that EncodeHeaderValue needs to
// write the whole stored form of `value`; 0 when value is null or the
// charset has no name. May exceed what an int holds for huge values.
int64_t EncodedHeaderValueSize(const char* value, int32_t charsetId,
                               HeaderValueKind kind = HeaderValueKind::kStructured);

// Writes the readable form of the stored `value` into `out`, which holds
// `size` text bytes plus the terminating NUL: every token that is a whole
// encoded word "=?charset?B|Q?text?=" (also in double quotes) is replaced by
// the bytes it carries, whatever its charset, and the white space between
// two decoded tokens (blanks, tabs, line breaks, however many) is dropped;
// white space a word decodes to stays. Malformed encoded words are left as
// they stand.
// In structured mode, a run of decoded tokens (with the white space between
// them) that stands outside quoted strings and comments and holds one of
// "()<>[]:;@\,\"" is written as a quoted string, its quotes and backslashes
// escaped, so that a phrase such as "Müller, Jürgen" stays one phrase. A
// token that does not fit ends the output. False when value or out is null
// or size < 1. In plain mode the result is never longer than the value.
bool DecodeHeaderValue(const char* value, char* out, int size, HeaderDecodeMode mode);

// The number of bytes, terminator included, that the whole readable form of
// `value` takes; 0 for a null value.
int64_t DecodedHeaderValueSize(const char* value, HeaderDecodeMode mode);

// The readable form of the stored `value` as DecodeHeaderValue makes it,
// appended to `out` in UTF-16: each decoded word converted by its own
// charset (by the ANSI code page when the charset is unknown or the
// platform cannot convert it; malformed bytes give U+FFFD), adjacent words
// of one charset together, and every other byte read as `plainCharset`. A
// run of a structured value is quoted when its characters hold a special.
// False when value is null or memory ran out.
bool DecodeHeaderValueWide(const char* value, HeaderDecodeMode mode, TextCharset plainCharset, WideText* out);

}  // namespace ornamail

#endif  // ORNAMAIL_HEADERS_ENCODED_WORDS_H
