// The names that paths end in, by the rules attaching, extraction and
// content typing use, and the names a file from a message may not take.
#ifndef ORNAMAIL_ATTACH_PATH_NAMES_H
#define ORNAMAIL_ATTACH_PATH_NAMES_H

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
