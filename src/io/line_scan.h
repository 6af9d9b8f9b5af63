// Finding the lines of a body that the parser may store as they stand,
// straight from the text it was given, instead of byte by byte through its
// line buffer.
#ifndef ORNAMAIL_IO_LINE_SCAN_H
#define ORNAMAIL_IO_LINE_SCAN_H

#include <cstddef>

namespace ornamail {

// The length of the run of whole lines at the start of `text` (which
// starts a line) that need no decision of the parser but their end: each
// ends in LF, holds no zero byte and no CR but one right before its LF, and
// does not begin with two hyphens (no delimiter line). Stored through the
// text store, such a run gives exactly the bytes that the parser's line by
// line way gives. 0 when the first line is not such a line or not whole.
// Where it cannot tell yet (a last line cut off), it stops early.
//
// `*bareLineFeeds` tells whether any line of the run ends in an LF without
// a CR before it; when none does, the run is already in the form the text
// store gives it.
//
// Uses AVX2 where the processor has it; the plain form gives the same
// answers.
size_t PlainLineRun(const unsigned char* text, size_t length, bool* bareLineFeeds);

}  // namespace ornamail

#endif  // ORNAMAIL_IO_LINE_SCAN_H
