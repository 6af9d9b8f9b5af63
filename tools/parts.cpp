#include "parts.h"

#include <filesystem>

#include "digest.h"

namespace ornamail_tool {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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

// Measures (and hashes) the current part's decoded content.
void DescribeContent(Message& message, const std::string& scratchFile, bool digests, PartInfo* part) {
  // The library has nothing to extract from a part without text.
  if (message.ContentLength() <= 0) {
    part->size = 0;
    if (digests) part->sha256 = DigestBytes(std::string()).sha256;
    return;
  }
  FileDigest digest;
  if (!message.Extract(scratchFile)) {
    part->decodeError = MimeGetLastError();
  } else if (!DigestFile(scratchFile, &digest)) {
    part->decodeError = MIME_ERROR_DECODE_ATTACHMENT;
  } else {
    part->size = digest.size;
    if (digests) part->sha256 = digest.sha256;
  }
  std::error_code ignored;
  std::filesystem::remove(scratchFile, ignored);
}

}  // namespace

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
    part.multipart = part.type.compare(0, 10, "multipart/") == 0;
    if (!part.multipart) DescribeContent(message, scratchFile, digests, &part);
    parts.push_back(std::move(part));
  }
  message.SelectPart(0);
  return parts;
}

}  // namespace ornamail_tool
