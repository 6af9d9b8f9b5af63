// Loading a whole message from a file or the clipboard, and writing one
// out in the library's fixed layout. The exported functions are in the
// "Import and export" section of ornamail.h.
//
// Export layout: part 0's fields (those outside the write order first, in
// list order, then the write order; trace fields left out), an empty line,
// part 0's text, and in a multipart message every further part after its
// delimiter line, its fields, an empty line and its text, then the close
// delimiters. Each part is written under the boundary it was created with.
// A header value of 72 bytes or more is folded at white space after more
// than 72 bytes; a line break stored in any value is always written as a
// fold, so no value can end its line early. Text parts encoded
// quoted-printable are written encoded; all other text as stored.
#ifndef ORNAMAIL_IO_IMPORT_EXPORT_H
#define ORNAMAIL_IO_IMPORT_EXPORT_H

#include <cstdint>

namespace ornamail {

// The text growth step import sets for a source of `sourceSize` bytes:
// about a sixteenth of it in whole KiB, from 1,024 up to 65,536 bytes.
int32_t ImportTextGrowthStep(int64_t sourceSize);

}  // namespace ornamail

#endif  // ORNAMAIL_IO_IMPORT_EXPORT_H
