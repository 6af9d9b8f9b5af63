// Text between the command line's UTF-8 and the library's UTF-16 W forms.
#ifndef ORNAMAIL_TOOLS_UNICODE_H
#define ORNAMAIL_TOOLS_UNICODE_H

#include <string>
#include <string_view>

#include "ornamail.h"

namespace ornamail_tool {

// Text in the library's wide characters (UTF-16 on every platform).
using WideString = std::basic_string<MIMEWCHAR>;

// UTF-8 to UTF-16; each byte of a malformed sequence becomes U+FFFD.
WideString WideFromUtf8(std::string_view utf8);
// UTF-16 to UTF-8, up to the first zero unit; an unpaired surrogate
// becomes U+FFFD, so the result is always well-formed UTF-8.
std::string Utf8FromWide(const MIMEWCHAR* wide);
std::string Utf8FromWide(const MIMEWCHAR* wide, size_t count);
// True when `bytes` is well-formed UTF-8 (shortest forms, no surrogates).
bool IsWellFormedUtf8(std::string_view bytes);

}  // namespace ornamail_tool

#endif  // ORNAMAIL_TOOLS_UNICODE_H
