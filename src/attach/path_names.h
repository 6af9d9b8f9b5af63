// The names that paths end in, by the rules attaching, extraction and
// content typing use, and the names a file from a message may not take.
#ifndef ORNAMAIL_ATTACH_PATH_NAMES_H
#define ORNAMAIL_ATTACH_PATH_NAMES_H

#include "core/records.h"
#include "core/wide.h"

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

// The text after the last backslash, slash or colon of `path`: a name that
// stays in the current directory, whatever directories or drive the path
// held.
const char* FinalPathComponent(const char* path);

// True for a final component that names no file of its own in a
// directory: "", "." and "..". Such a name can only come from a broken or
// hostile message.
bool IsRefusedFileName(const char* name);

}  // namespace ornamail

#endif  // ORNAMAIL_ATTACH_PATH_NAMES_H
