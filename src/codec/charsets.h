// Character sets by name: the IANA names and aliases of the character sets
// the library reads and writes, compared ignoring ASCII case, over the
// platform's conversions. Each name leads to what every backend needs (an
// iconv name, a Windows code page); UTF-8 is converted by the library's
// own code, the same everywhere, and us-ascii as the ANSI code page, of
// which it is a part (so that the 8-bit bytes such text often carries
// anyway read as they always did).
#ifndef ORNAMAIL_CODEC_CHARSETS_H
#define ORNAMAIL_CODEC_CHARSETS_H

#include <cstddef>

#include "core/growing_text.h"
#include "platform/platform.h"

namespace ornamail {

enum class CharsetKind {
  kSystem,  // converted by the platform with `code`
  kUtf8,    // UTF-8
  kAnsi,    // the ANSI code page
};

// One character set of the table.
struct Charset {
  const char* name;     // its preferred MIME name, in lower case
  const char* aliases;  // its other names, blank-separated, in lower case
  CharsetKind kind;
  platform::CharsetCode code;  // for kSystem
  // Escape sequences switch the character set within the text (ISO-2022),
  // so a piece of text read on its own needs the escape before it.
  bool shifts;
};

// The character set named by the `length` bytes at `name` (a name or an
// alias, ASCII case ignored), or null when the table has none.
const Charset* FindCharset(const char* name, size_t length);

// Appends `count` bytes in `charset` to `out` as UTF-16; malformed input
// gives U+FFFD. With `final` false a character cut off by the end of the
// input is left unread. Returns the number of bytes read, or -1 when the
// platform cannot convert the charset (nothing appended) or memory ran out
// (out->failed() then).
long AppendDecoded(const Charset& charset, const char* bytes, size_t count, bool final, WideText* out);

// Appends the bytes in `charset` to `out` as UTF-16, reading them as the
// ANSI code page when the charset is unknown (null) or cannot be
// converted: the library's behaviour for text of no known charset. False
// when memory ran out.
bool AppendDecodedOrAnsi(const Charset* charset, const char* bytes, size_t count, WideText* out);

// Appends `count` UTF-16 units to `out` as bytes in `charset`; a character
// the charset cannot hold becomes '?' and sets *lossy. False when the
// platform cannot convert the charset (nothing appended) or memory ran out
// (out->failed() then).
bool AppendEncoded(const Charset& charset, const char16_t* units, size_t count, ByteText* out, bool* lossy);

}  // namespace ornamail

#endif  // ORNAMAIL_CODEC_CHARSETS_H
