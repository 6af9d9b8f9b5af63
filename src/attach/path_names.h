// The names that paths end in, by the rules attaching, extraction and
// content typing use, and the safe file name a name from a message is
// reduced to.
#ifndef ORNAMAIL_ATTACH_PATH_NAMES_H
#define ORNAMAIL_ATTACH_PATH_NAMES_H

#include "platform/platform.h"

namespace ornamail {

// The text after the last backslash of `path`; when it has none, after its
// last slash; otherwise the whole path. A drive prefix such as "C:" stays.
// This is the name an attachment is labelled with.
const char* AttachmentNameOfPath(const char* path);

// AttachmentNameOfPath, except that a path without any separator that is
// longer than two characters and has a colon as its second character loses
// its drive ("C:a.gif" gives "a.gif"). Content types read the extension of
// this name.
const char* BaseNameOfPath(const char* path);

// Reduces `name`, a file name taken from a message, in place to a name
// that creates one harmless file in the current directory:
//  1. only its final component stays, the text after its last backslash,
//     slash or colon, whatever directories or drive it held;
//  2. a component that names no file of its own ("", "." or "..") is
//     refused: the result is null;
//  3. every byte the system's file names should not hold becomes '_':
//     control bytes (1 to 31, and 127) under both rule sets; under the
//     Windows rules also the characters <>:"/\|?*, each trailing dot and
//     blank, and the last character of a device name (CON, PRN, AUX, NUL,
//     COM1 to COM9 and LPT1 to LPT9, also with the superscript digits
//     1 to 3, in any case), before any extension ("con.txt" gives
//     "co_.txt").
// Returns the reduced name, which lies inside `name`. Every byte keeps its
// place, so the name neither grows nor comes to name a directory.
char* ReduceToSafeFileName(char* name, platform::FileNameRules rules);

// ReduceToSafeFileName under the rules of the system the library runs on.
char* ReduceToSafeFileName(char* name);

}  // namespace ornamail

#endif  // ORNAMAIL_ATTACH_PATH_NAMES_H
