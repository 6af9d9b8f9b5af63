// The names that paths end in, by the rules attaching, extraction and
// content typing use, and the safe file name a name from a message is
// reduced to.
#ifndef ORNAMAIL_ATTACH_PATH_NAMES_H
#define ORNAMAIL_ATTACH_PATH_NAMES_H

#include "core/records.h"
#include "core/wide.h"
#include "platform/platform.h"

namespace ornamail {

// A name taken from a path (by the functions below), as a header, a begin
// line or a lookup by extension takes it: an A caller's bytes as they
// stand, whose charset is told by what they look like (kDetect); the
// characters of a W caller's path (given as UTF-8) in the ANSI code page
// when it holds them all, else in UTF-8. The file system still gets the
// path itself: a name in ANSI need not be what the file is called on disk.
class PathName {
 public:
  PathName(const char* name, bool fromWidePath)
      : converted_(TextArgument::FromUtf8{}, fromWidePath ? name : nullptr), raw_(name), fromWide_(fromWidePath) {}

  // The name's text; null when memory ran out converting it (failed()).
  const char* text() const { return fromWide_ ? converted_.get() : raw_; }
  TextCharset charset() const { return fromWide_ ? converted_.charset() : TextCharset::kDetect; }
  bool failed() const { return converted_.failed(); }

 private:
  TextArgument converted_;
  const char* raw_;
  bool fromWide_;
};

// The text after the last backslash of `path`; when it has none, after its
// last slash; otherwise the whole path. A drive prefix such as "C:" stays.
// This is the name an attachment is labelled with.
const char* AttachmentNameOfPath(const char* path);

// The text after the last backslash of `path`, or the whole path: the name
// a uuencoded file's begin line gives it.
const char* UuencodeNameOfPath(const char* path);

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
//     1 to 3, in the ANSI code page or in UTF-8, in any case), before any
//     extension ("con.txt" gives "co_.txt").
// Returns the reduced name, which lies inside `name`. Every byte keeps its
// place, so the name neither grows nor comes to name a directory.
char* ReduceToSafeFileName(char* name, platform::FileNameRules rules);

// ReduceToSafeFileName under the rules of the system the library runs on.
char* ReduceToSafeFileName(char* name);

}  // namespace ornamail

#endif  // ORNAMAIL_ATTACH_PATH_NAMES_H
