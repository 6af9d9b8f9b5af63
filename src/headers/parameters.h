// The name=value parameters of structured header values such as
// "text/plain; charset=us-ascii" or "attachment; filename*=iso-8859-1''a%E9":
// splitting a value into its parameters, reading one in its plain form, and
// reading one in any of its forms, the extended (charset'language'%XX) and
// continued (name*0, name*1*, ...) ones included.
//
// A value is split at every semicolon that stands outside a double-quoted
// string; each parameter after the first segment starts past the run of
// semicolons and white space that follows its semicolon. Inside a quoted
// string a backslash escapes the byte after it for the split, so `\"` does
// not end the string; reading the value back turns `\"` into `"` and `\\`
// into `\` and keeps every other backslash, so that the unescaped Windows
// paths some mailers write survive. A double quote that is never closed
// opens no quoted string.
#ifndef ORNAMAIL_HEADERS_PARAMETERS_H
#define ORNAMAIL_HEADERS_PARAMETERS_H

#include <cstddef>

namespace ornamail {

// One parameter segment of a header value: "name=raw value", the name and
// the raw value as they stand (nothing trimmed), within the caller's string.
struct ParameterSegment {
  const char* begin;       // first byte of the segment
  const char* end;         // its end: the splitting semicolon or the end of the value
  const char* nameEnd;     // the first '=' of the segment, or end when it has none
  bool HasValue() const { return nameEnd != end; }
  const char* valueBegin() const { return nameEnd + 1; }
  size_t NameLength() const { return static_cast<size_t>(nameEnd - begin); }
  size_t RawValueLength() const { return HasValue() ? static_cast<size_t>(end - nameEnd - 1) : 0; }
};

// Walks the segments of a value: the first (the type itself) and then one
// per parameter, in order.
class ParameterWalker {
 public:
  explicit ParameterWalker(const char* value) : next_(value) {}
  // The next segment; false at the end of the value.
  bool Next(ParameterSegment* segment);

 private:
  const char* next_;  // where the next segment starts, or null after the last
};

// The end of the double-quoted string that opens at `quote` (its closing
// quote's position + 1), or null when it is not closed before `end`.
const char* QuotedStringEnd(const char* quote, const char* end);

// Reads the parameter `name` from a structured header value, in its plain
// form only. A segment matches when the text before its first '=' equals
// `name` ignoring ASCII case (nothing trimmed, so a blank before the '='
// prevents the match). The first matching segment whose raw value is
// shorter than `outSize` is taken: its white space is trimmed at both ends;
// a quoted string then gives its content, unescaped; a quote never closed
// is dropped, and the value is cut at the last remaining quote, if any.
// Returns true with the result NUL-terminated in `out`; false, leaving
// `out` untouched, when no segment qualifies or an argument is null, empty
// or outSize < 1.
bool GetHeaderParameter(const char* value, const char* name, char* out, int outSize);

// The form a parameter was found in.
enum class ParameterForm {
  kNone,      // not found
  kPlain,     // name=value (the value may hold encoded words)
  kExtended,  // name*=charset'language'value or name*0, name*1*, ... joined
};

// The charset name an extended parameter value names, within the value;
// empty (null) when it names none.
struct ParameterCharset {
  const char* name = nullptr;
  size_t length = 0;
};

// Reads the parameter `name` in any form: its continued sections
// (name*0 or name*0*, name*1 or name*1*, ... in any order, joined in
// number order up to the first missing one), else name*, else the plain
// name. Extended text is percent-decoded ("%XX"; a "%" not followed by two
// hex digits, and "%00", stay as they stand) and its charset and language
// are dropped: the bytes are returned as they are, and the charset name,
// when `charset` is not null, in *charset (empty for a plain value or an
// extended one that names none). The result is cut to outSize - 1 bytes
// and terminated. Returns the form found; kNone leaves `out` untouched.
// `plainLimit` is the raw length a plain value must stay below, as for
// GetHeaderParameter (pass outSize for the same rule).
ParameterForm GetParameterAnyForm(const char* value, const char* name, char* out, int outSize, int plainLimit,
                                  ParameterCharset* charset = nullptr);

// True when the parameter `name` is present in any form; a plain value
// counts only when its raw length is below `plainLimit`.
bool HasParameterAnyForm(const char* value, const char* name, int plainLimit);

}  // namespace ornamail

#endif  // ORNAMAIL_HEADERS_PARAMETERS_H
