#include "headers/parameters.h"

#include <cstring>

#include "core/text_util.h"

namespace ornamail {
namespace {

// Continued sections (name*0 to name*N) beyond this number are not read: a
// name from them is cut long before.
constexpr int kMaxParameterSections = 256;

bool IsWhiteSpaceByte(char c) { return IsWhiteSpace(static_cast<unsigned char>(c)); }

// A run of bytes inside the caller's value: [begin, end).
struct ByteRange {
  const char* begin;
  const char* end;
  size_t Length() const { return static_cast<size_t>(end - begin); }
};

ByteRange TrimWhiteSpace(ByteRange range) {
  while (range.begin < range.end && IsWhiteSpaceByte(*range.begin)) ++range.begin;
  while (range.end > range.begin && IsWhiteSpaceByte(range.end[-1])) --range.end;
  return range;
}

// Bytes written into a caller's buffer of `size` bytes, NUL included;
// what does not fit is dropped.
class BoundedOutput {
 public:
  BoundedOutput(char* out, int size) : out_(out), room_(static_cast<size_t>(size) - 1) {}
  void Append(char c) {
    if (length_ < room_) out_[length_++] = c;
  }
  void Append(const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) Append(bytes[i]);
  }
  void Terminate() { out_[length_] = 0; }

 private:
  char* out_;
  size_t room_;
  size_t length_ = 0;
};

// Writes the content of a quoted string [begin, end) (the quotes excluded):
// `\"` and `\\` give the quote and the backslash; other backslashes stay.
void AppendUnescaped(ByteRange content, BoundedOutput* out) {
  for (const char* p = content.begin; p < content.end; ++p) {
    if (*p == '\\' && p + 1 < content.end && (p[1] == '"' || p[1] == '\\')) ++p;
    out->Append(*p);
  }
}

// Writes a raw parameter value as it reads: trimmed, a quoted string
// unquoted and unescaped, a quote never closed dropped together with
// everything from the last remaining quote on.
void AppendParameterValue(ByteRange raw, BoundedOutput* out) {
  ByteRange value = TrimWhiteSpace(raw);
  if (value.begin == value.end || *value.begin != '"') {
    out->Append(value.begin, value.Length());
    return;
  }
  const char* closing = QuotedStringEnd(value.begin, value.end);
  if (closing != nullptr) {
    AppendUnescaped({value.begin + 1, closing - 1}, out);
    return;
  }
  ByteRange rest{value.begin + 1, value.end};
  for (const char* p = rest.end; p > rest.begin; --p) {
    if (p[-1] == '"') {
      rest.end = p - 1;
      break;
    }
  }
  out->Append(rest.begin, rest.Length());
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Writes percent-encoded text decoded; a "%" without two hex digits, and
// an escape of the zero byte, stay as they stand.
void AppendPercentDecoded(ByteRange text, BoundedOutput* out) {
  for (const char* p = text.begin; p < text.end; ++p) {
    if (*p == '%' && text.end - p >= 3) {
      int high = HexValue(p[1]);
      int low = HexValue(p[2]);
      if (high >= 0 && low >= 0 && (high | low) != 0) {
        out->Append(static_cast<char>(high * 16 + low));
        p += 2;
        continue;
      }
    }
    out->Append(*p);
  }
}

// The text of an extended value after its charset and language: past the
// second single quote, or the whole value when it has fewer than two.
ByteRange AfterCharsetAndLanguage(ByteRange value) {
  const char* first = static_cast<const char*>(std::memchr(value.begin, '\'', value.Length()));
  if (first == nullptr) return value;
  const char* second = static_cast<const char*>(std::memchr(first + 1, '\'', static_cast<size_t>(value.end - first - 1)));
  return second == nullptr ? value : ByteRange{second + 1, value.end};
}

// The charset an extended value starts with: its text before the first
// apostrophe; empty when it has no apostrophe pair.
ParameterCharset CharsetOfExtended(ByteRange value) {
  if (AfterCharsetAndLanguage(value).begin == value.begin) return {};
  const char* first = static_cast<const char*>(std::memchr(value.begin, '\'', value.Length()));
  return {value.begin, static_cast<size_t>(first - value.begin)};
}

// An extended value as it stands, unquoted when a writer quoted it.
ByteRange ExtendedValueText(ByteRange raw) {
  ByteRange value = TrimWhiteSpace(raw);
  if (value.Length() >= 2 && *value.begin == '"' && value.end[-1] == '"') return {value.begin + 1, value.end - 1};
  return value;
}

// How a segment's name relates to the wanted parameter name.
struct NameMatch {
  enum Kind { kOther, kPlain, kExtended, kSection } kind = kOther;
  int section = 0;        // for kSection
  bool encoded = false;   // kSection: the name ends in '*' (percent-encoded)
};

// Compares the segment name [begin, end) with `name`, `name*`,
// `name*<digits>` and `name*<digits>*`, ignoring ASCII case.
NameMatch MatchName(ByteRange segmentName, const char* name, size_t nameLength) {
  NameMatch match;
  if (segmentName.Length() < nameLength || !EqualsIgnoreCaseN(segmentName.begin, name, nameLength)) return match;
  const char* p = segmentName.begin + nameLength;
  const char* end = segmentName.end;
  if (p == end) {
    match.kind = NameMatch::kPlain;
    return match;
  }
  if (*p != '*') return match;
  ++p;
  if (p == end) {
    match.kind = NameMatch::kExtended;
    return match;
  }
  int section = 0;
  const char* digits = p;
  while (p < end && IsAsciiDigit(static_cast<unsigned char>(*p))) {
    if (section < kMaxParameterSections) section = section * 10 + (*p - '0');
    ++p;
  }
  if (p == digits) return match;
  bool encoded = false;
  if (p < end && *p == '*') {
    encoded = true;
    ++p;
  }
  if (p != end) return match;
  match.kind = NameMatch::kSection;
  match.section = section;
  match.encoded = encoded;
  return match;
}

// What one pass over a value finds of a parameter's forms.
struct ParameterForms {
  bool hasPlain = false;
  ByteRange plain{};
  bool hasExtended = false;
  ByteRange extended{};
  ByteRange sections[kMaxParameterSections] = {};
  bool sectionEncoded[kMaxParameterSections] = {};
  bool hasSection[kMaxParameterSections] = {};
};

// Collects the first of each form; `plainLimit` is the raw length a plain
// value must stay below.
void FindParameterForms(const char* value, const char* name, int plainLimit, ParameterForms* forms) {
  size_t nameLength = std::strlen(name);
  ParameterWalker walker(value);
  ParameterSegment segment;
  while (walker.Next(&segment)) {
    if (!segment.HasValue()) continue;
    NameMatch match = MatchName({segment.begin, segment.nameEnd}, name, nameLength);
    ByteRange raw{segment.valueBegin(), segment.end};
    switch (match.kind) {
      case NameMatch::kPlain:
        if (!forms->hasPlain && raw.Length() < static_cast<size_t>(plainLimit)) {
          forms->hasPlain = true;
          forms->plain = raw;
        }
        break;
      case NameMatch::kExtended:
        if (!forms->hasExtended) {
          forms->hasExtended = true;
          forms->extended = raw;
        }
        break;
      case NameMatch::kSection:
        if (match.section < kMaxParameterSections && !forms->hasSection[match.section]) {
          forms->hasSection[match.section] = true;
          forms->sections[match.section] = raw;
          forms->sectionEncoded[match.section] = match.encoded;
        }
        break;
      case NameMatch::kOther:
        break;
    }
  }
}

bool ArgumentsUsable(const char* value, const char* name) {
  return value != nullptr && name != nullptr && *value != 0 && *name != 0;
}

}  // namespace

const char* QuotedStringEnd(const char* quote, const char* end) {
  for (const char* p = quote + 1; p < end; ++p) {
    if (*p == '\\' && p + 1 < end) {
      ++p;
    } else if (*p == '"') {
      return p + 1;
    }
  }
  return nullptr;
}

bool ParameterWalker::Next(ParameterSegment* segment) {
  if (next_ == nullptr) return false;
  const char* p = next_;
  // Inside a quoted string, a semicolon does not split and a backslash
  // escapes the byte after it; a quote never closed runs to the end.
  bool quoted = false;
  for (; *p != 0; ++p) {
    if (quoted) {
      if (*p == '\\' && p[1] != 0) {
        ++p;
      } else if (*p == '"') {
        quoted = false;
      }
    } else if (*p == '"') {
      quoted = true;
    } else if (*p == ';') {
      break;
    }
  }
  segment->begin = next_;
  segment->end = p;
  const char* equals = static_cast<const char*>(std::memchr(next_, '=', static_cast<size_t>(p - next_)));
  segment->nameEnd = equals != nullptr ? equals : p;
  if (*p == 0) {
    next_ = nullptr;
  } else {
    while (*p == ';' || IsWhiteSpaceByte(*p)) ++p;
    next_ = p;
  }
  return true;
}

bool GetHeaderParameter(const char* value, const char* name, char* out, int outSize) {
  if (!ArgumentsUsable(value, name) || out == nullptr || outSize < 1) return false;
  size_t nameLength = std::strlen(name);
  ParameterWalker walker(value);
  ParameterSegment segment;
  while (walker.Next(&segment)) {
    if (!segment.HasValue() || segment.NameLength() != nameLength ||
        !EqualsIgnoreCaseN(segment.begin, name, nameLength)) {
      continue;
    }
    if (segment.RawValueLength() >= static_cast<size_t>(outSize)) continue;
    BoundedOutput output(out, outSize);
    AppendParameterValue({segment.valueBegin(), segment.end}, &output);
    output.Terminate();
    return true;
  }
  return false;
}

ParameterForm GetParameterAnyForm(const char* value, const char* name, char* out, int outSize, int plainLimit,
                                  ParameterCharset* charset) {
  if (!ArgumentsUsable(value, name) || out == nullptr || outSize < 1) return ParameterForm::kNone;
  ParameterForms forms;
  FindParameterForms(value, name, plainLimit, &forms);
  BoundedOutput output(out, outSize);
  ParameterCharset found;
  if (forms.hasSection[0]) {
    for (int k = 0; k < kMaxParameterSections && forms.hasSection[k]; ++k) {
      if (!forms.sectionEncoded[k]) {
        AppendParameterValue(forms.sections[k], &output);
        continue;
      }
      ByteRange text = ExtendedValueText(forms.sections[k]);
      if (k == 0) found = CharsetOfExtended(text);
      AppendPercentDecoded(k == 0 ? AfterCharsetAndLanguage(text) : text, &output);
    }
  } else if (forms.hasExtended) {
    const ByteRange text = ExtendedValueText(forms.extended);
    found = CharsetOfExtended(text);
    AppendPercentDecoded(AfterCharsetAndLanguage(text), &output);
  } else if (forms.hasPlain) {
    AppendParameterValue(forms.plain, &output);
  } else {
    return ParameterForm::kNone;
  }
  output.Terminate();
  if (charset != nullptr) *charset = found;
  return forms.hasSection[0] || forms.hasExtended ? ParameterForm::kExtended : ParameterForm::kPlain;
}

bool HasParameterAnyForm(const char* value, const char* name, int plainLimit) {
  if (!ArgumentsUsable(value, name)) return false;
  ParameterForms forms;
  FindParameterForms(value, name, plainLimit, &forms);
  return forms.hasSection[0] || forms.hasExtended || forms.hasPlain;
}

}  // namespace ornamail
