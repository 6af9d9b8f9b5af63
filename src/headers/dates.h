// RFC 822 dates: formatting a time value with a numeric zone, and reading
// date texts in that form and many looser ones.
//
// A time value counts seconds since 1970-01-01 00:00:00 UTC; only 0 to
// INT32_MAX (2038-01-19 03:14:07 UTC) are times. A zone value counts seconds
// west of UTC (-0500 is 18000). These functions keep no state, touch no
// message and set no error code; the exported MimeFormatDateA/W and
// MimeParseDateA/W are thin layers over them.
#ifndef ORNAMAIL_HEADERS_DATES_H
#define ORNAMAIL_HEADERS_DATES_H

#include <cstdint>

namespace ornamail {

// A buffer of this many bytes holds any text FormatDate writes, terminator
// included: the longest is 35 bytes, such as "Wed, 31 Dec 1969 19:00:01
// +59652414" for an absurd zone whose hours need six digits.
constexpr int kFormattedDateSize = 40;

// The zone value of local standard time, from the time-zone setting read
// when the library was loaded.
int32_t LocalStandardOffset();

// Writes `time` as local time in the form "Tue, 02 Jan 2001 09:05:07 -0500"
// with `zone` as the numeric zone, cut to size - 1 bytes and terminated.
// A time of 0 means now, and then `zone` is moved 3600 seconds east when
// daylight saving is in effect now. Returns `buffer`, or null for a null
// buffer, a size below 1, or a time outside the range of time values.
char* FormatDate(int32_t time, int32_t zone, char* buffer, int size);

// Reads a date text. Both results are optional (null is not stored). They
// are first set to 0 and the local standard offset, and keep those values
// when the call fails: for a null or empty text, no memory for the working
// copy, or a date outside the range of time values. `toLocalTime` converts
// a date with a written zone into local time with the local zone.
bool ParseDate(const char* text, bool toLocalTime, int32_t* time, int32_t* zone);

}  // namespace ornamail

#endif  // ORNAMAIL_HEADERS_DATES_H
