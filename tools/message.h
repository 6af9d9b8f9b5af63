// One library message, owned by the thread that made it, and the public
// interface's calls the commands use, with text in UTF-8 on this side and
// in UTF-16 (the W forms) on the library's.
#ifndef ORNAMAIL_TOOLS_MESSAGE_H
#define ORNAMAIL_TOOLS_MESSAGE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ornamail.h"

namespace ornamail_tool {

// The calling thread's last library error and its text.
struct LibraryError {
  unsigned code = 0;
  std::string text;
};
LibraryError LastLibraryError();
LibraryError LibraryErrorFor(unsigned code);

// False for a text that names no date: the library reads a text with
// nothing it recognises as today at midnight, but every date names its
// day or its year in digits, so a text without a digit is no date.
bool MayNameADate(std::string_view text);
// `text` read as a date by the library and written back with the written
// time and zone, or nothing when it is no date the library can read.
std::optional<std::string> NormalisedDate(const std::string& text);

// A header field as the library reads it: name and readable value.
using Field = std::pair<std::string, std::string>;

// A message handle, deleted with the object. Every call works on the
// current part, as the library's do.
class Message {
 public:
  Message();
  ~Message();
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;

  // False when the library could not make the message (its error is the
  // thread's last error).
  bool valid() const { return handle_ != -1; }
  MessageHandle handle() const { return handle_; }

  // Loads the file at `path`, as MimeImportMessageW does. False with the
  // library's error set.
  bool Import(const std::string& path);
  // Resets the message and parses `text` from memory as an import parses a
  // file: zero bytes skipped, a last line without a line end ended. False
  // with the library's error set; the message then holds what was parsed.
  bool Parse(std::string_view text);
  bool Export(const std::string& path);

  int PartCount() const;
  int CurrentPart() const;
  bool SelectPart(int index);

  // The readable value of a field of the current part, or nothing.
  std::optional<std::string> Header(const char* name) const;
  bool SetHeader(const char* name, const std::string& value);
  // Every field of the current part, in the library's order.
  std::vector<Field> Fields() const;

  // The part's attached file name, or nothing.
  std::optional<std::string> AttachedFileName() const;
  // The multipart boundary the current part was created under, or nothing.
  std::optional<std::string> EnclosingBoundary() const;
  // Bytes of the current part's stored text; a piece of it from `offset`
  // on, at most `size` bytes, into `buffer` (which holds size + 1), the
  // number of bytes read or 0 at the end.
  int ContentLength() const;
  int ReadText(int offset, char* buffer, int size) const;
  // Writes the part's decoded content into `target`; an empty target
  // takes the part's own name, reduced by the library, in the current
  // directory.
  bool Extract(const std::string& target);
  // The content type of the file at `path` as the library decides it (by
  // the message's registrations, the system's list, the built-in table or
  // the content), or nothing when it knows none.
  std::optional<std::string> FileContentType(const std::string& path) const;
  // Part 0's Date field normalised (NormalisedDate), or nothing when it
  // has none or one the library cannot read.
  std::optional<std::string> Date();

 private:
  MessageHandle handle_;
};

// A file path for the W forms: UTF-8 converted, or, when the path is no
// well-formed UTF-8 (a byte name on Linux), its bytes through the A form.
// Holds both so that a call picks the form.
class PathArgument {
 public:
  explicit PathArgument(const std::string& path);
  bool wide() const { return wide_; }
  const MIMEWCHAR* w() const;
  const char* a() const { return path_.c_str(); }

 private:
  std::string path_;
  std::basic_string<MIMEWCHAR> widePath_;
  bool wide_;
};

}  // namespace ornamail_tool

#endif  // ORNAMAIL_TOOLS_MESSAGE_H
