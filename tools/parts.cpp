#include "parts.h"

#include <filesystem>
#include <string_view>

#include "digest.h"

namespace ornamail_tool {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Lower(std::string text) {
  for (char& c : text) c = LowerAscii(c);
  return text;
}

std::string Trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The level of each part from the boundaries the parts were created
// under: a boundary not seen on the way down opens a level, one seen
// closes the levels opened after it.
class LevelTracker {
 public:
  int LevelOf(const std::optional<std::string>& boundary) {
    if (!boundary) return 0;
    for (size_t i = 0; i < open_.size(); ++i) {
      if (open_[i] == *boundary) {
        open_.resize(i + 1);
        return static_cast<int>(i + 1);
      }
    }
    open_.push_back(*boundary);
    return static_cast<int>(open_.size());
  }

 private:
  std::vector<std::string> open_;
};

// The lines at the start of a text in which the library looks for a
// uuencode begin line.
constexpr size_t kBeginLineSearchLines = 64;

// The piece of a part's text read at a time.
constexpr int kTextPieceSize = 64 * 1024;

// True when extraction writes the part's text as it is stored: no
// transfer encoding to undo (a text part's quoted-printable was undone
// when it was stored).
bool UnencodedForExtraction(const PartInfo& part) {
  const std::string& encoding = part.encoding;
  return encoding.empty() || encoding == "7bit" || encoding == "8bit" || encoding == "binary" ||
         (encoding == "quoted-printable" && part.type.compare(0, 5, "text/") == 0);
}

// True when the first piece of a text shows no uuencode begin line where
// the library looks for one (which makes it decode even a 7bit
// attachment): in the first 64 lines, all of which the piece must hold
// unless it is the whole text.
bool ShowsNoBeginLine(std::string_view piece, bool wholeText) {
  size_t lineStart = 0;
  for (size_t line = 0; line < kBeginLineSearchLines; ++line) {
    if (lineStart >= piece.size()) return wholeText;
    const std::string_view rest = piece.substr(lineStart);
    if (rest.compare(0, 6, "begin ") == 0 || (rest.size() < 6 && !wholeText)) return false;
    const size_t lineEnd = piece.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) return wholeText;
    lineStart = lineEnd + 1;
  }
  return true;
}

void TakeDigest(const FileDigest& digest, bool digests, PartInfo* part) {
  part->size = digest.size;
  if (digests) part->sha256 = digest.sha256;
}

// Digests the current part's stored text in pieces, when extraction would
// write it as stored; false when the library has to decode it.
bool DigestStoredText(Message& message, int length, bool digests, PartInfo* part) {
  if (!UnencodedForExtraction(*part)) return false;
  thread_local std::vector<char> buffer(kTextPieceSize + 1);
  int got = message.ReadText(0, buffer.data(), kTextPieceSize);
  if (!ShowsNoBeginLine(std::string_view(buffer.data(), static_cast<size_t>(got > 0 ? got : 0)), got >= length)) {
    return false;
  }
  Sha256 sum(digests);
  for (int offset = 0; got > 0; got = message.ReadText(offset, buffer.data(), kTextPieceSize)) {
    sum.Add(buffer.data(), static_cast<size_t>(got));
    offset += got;
  }
  TakeDigest(sum.Finish(), digests, part);
  return true;
}

// Measures (and hashes) the current part's decoded content: what the
// library's extraction writes. A part whose text is written as stored is
// read from memory; any other goes through `scratchFile`.
void DescribeContent(Message& message, const std::string& scratchFile, bool digests, PartInfo* part) {
  const int length = message.ContentLength();
  // The library has nothing to extract from a part without text.
  if (length <= 0) {
    TakeDigest(Sha256(digests).Finish(), digests, part);
    return;
  }
  if (DigestStoredText(message, length, digests, part)) return;
  FileDigest digest;
  if (!message.Extract(scratchFile)) {
    part->decodeError = MimeGetLastError();
  } else if (!DigestFile(scratchFile, digests, &digest)) {
    part->decodeError = MIME_ERROR_DECODE_ATTACHMENT;
  } else {
    TakeDigest(digest, digests, part);
  }
  // Each part's file is made new: a file system may write a file that is
  // truncated and written again to its disk at once, as it is closed,
  // which would make every part wait for the disk.
  std::error_code ignored;
  std::filesystem::remove(std::filesystem::u8path(scratchFile), ignored);
}

}  // namespace

bool IsMultipartType(const std::string& type) { return type.compare(0, 10, "multipart/") == 0; }

std::string MediaTypeOf(const std::string& contentType) {
  size_t end = 0;
  while (end < contentType.size() && contentType[end] != ';' && contentType[end] != '(') ++end;
  std::string type = Trimmed(contentType.substr(0, end));
  // A type glued to its parameters by a blank instead of a semicolon ends there.
  size_t blank = 0;
  while (blank < type.size() && !IsBlank(type[blank])) ++blank;
  return Lower(type.substr(0, blank));
}

std::string ParameterOf(const std::string& value, const std::string& name) {
  const std::string wanted = Lower(name);
  size_t at = value.find(';');
  while (at != std::string::npos && at < value.size()) {
    ++at;
    size_t equals = value.find('=', at);
    if (equals == std::string::npos) return std::string();
    const std::string key = Lower(Trimmed(value.substr(at, equals - at)));
    size_t cursor = equals + 1;
    while (cursor < value.size() && IsBlank(value[cursor])) ++cursor;
    std::string parameter;
    if (cursor < value.size() && value[cursor] == '"') {
      for (++cursor; cursor < value.size() && value[cursor] != '"'; ++cursor) {
        if (value[cursor] == '\\' && cursor + 1 < value.size()) ++cursor;
        parameter.push_back(value[cursor]);
      }
      at = value.find(';', cursor);
    } else {
      at = value.find(';', cursor);
      parameter = Trimmed(value.substr(cursor, at == std::string::npos ? std::string::npos : at - cursor));
    }
    if (key == wanted) return parameter;
  }
  return std::string();
}

std::vector<PartInfo> DescribeParts(Message& message, const std::string& scratchFile, bool digests) {
  std::vector<PartInfo> parts;
  LevelTracker levels;
  const int count = message.PartCount();
  for (int index = 0; index < count; ++index) {
    if (!message.SelectPart(index)) continue;
    PartInfo part;
    part.index = index;
    part.level = index == 0 ? 0 : levels.LevelOf(message.EnclosingBoundary());
    const std::string contentType = message.Header("Content-Type").value_or(std::string());
    part.type = MediaTypeOf(contentType);
    part.charset = ParameterOf(contentType, "charset");
    part.encoding = Lower(Trimmed(message.Header("Content-Transfer-Encoding").value_or(std::string())));
    part.name = message.AttachedFileName();
    part.multipart = IsMultipartType(part.type);
    if (!part.multipart) DescribeContent(message, scratchFile, digests, &part);
    parts.push_back(std::move(part));
  }
  message.SelectPart(0);
  return parts;
}

}  // namespace ornamail_tool
