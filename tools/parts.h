// What each part of a message is: the rows of `show`'s tree and the part
// objects of `scan`.
#ifndef ORNAMAIL_TOOLS_PARTS_H
#define ORNAMAIL_TOOLS_PARTS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "message.h"

namespace ornamail_tool {

// One part. Invariant: a multipart container has no content of its own
// (content and decodeError stay empty); any other part has either its
// decoded content's size and digest or the library's error for it.
struct PartInfo {
  int index = 0;
  int level = 0;            // nesting depth: 0 for part 0, 1 inside its boundary, and so on
  std::string type;         // "type/subtype" of the Content-Type, lower case
  std::string charset;      // its charset parameter, "" when none
  std::string encoding;     // the Content-Transfer-Encoding, lower case, "" when none
  std::optional<std::string> name;  // the attached file name
  bool multipart = false;
  std::optional<uint64_t> size;       // bytes of the decoded content
  std::optional<std::string> sha256;  // of the decoded content, when asked for
  unsigned decodeError = 0;           // the library's code when the content could not be decoded
};

// Describes every part, decoding each one's content (through
// `scratchFile`, which it overwrites, where the library has to decode it)
// to measure it and, when `digests` is set, to hash it. Leaves part 0
// current.
std::vector<PartInfo> DescribeParts(Message& message, const std::string& scratchFile, bool digests);

// The "type/subtype" of a Content-Type value, lower case.
std::string MediaTypeOf(const std::string& contentType);
// True when that type (from MediaTypeOf) is a multipart container.
bool IsMultipartType(const std::string& type);
// The letter in lower case; any other byte as it is.
inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// A parameter of a structured field value ("charset" of "text/plain;
// charset=utf-8"), unquoted; "" when absent.
std::string ParameterOf(const std::string& value, const std::string& name);

}  // namespace ornamail_tool

#endif  // ORNAMAIL_TOOLS_PARTS_H
