#include "headers/mime_tables.h"

#include <cstddef>
#include <cstring>

#include "core/text_util.h"

namespace ornamail {
namespace {

// One row of an identifier table. Rows are searched in order; several rows
// may share an id, and the first of them names it.
struct IdentifierRow {
  int32_t id;
  const char* name;
};

constexpr IdentifierRow kContentTypeRows[] = {
    {kContentTypeApplication, "application"}, {kContentTypeAudio, "audio"},
    {kContentTypeImage, "image"},             {kContentTypeMessage, "message"},
    {kContentTypeMultipart, "multipart"},     {kContentTypeText, "text"},
    {kContentTypeVideo, "video"},
};

constexpr IdentifierRow kCharsetRows[] = {
    {kCharsetUsAscii, "us-ascii"},     {kCharsetIso88591, "iso-8859-1"},
    {kCharsetIso88591, "latin-1"},     {kCharsetIso88592, "iso-8859-2"},
    {kCharsetIso88595, "iso-8859-5"},  {kCharsetIso88596, "iso-8859-6"},
    {kCharsetIso88597, "iso-8859-7"},  {kCharsetIso88598, "iso-8859-8"},
    {kCharsetIso88599, "iso-8859-9"},  {kCharsetUtf7, "utf-7"},
    {kCharsetUtf8, "utf-8"},
};

constexpr IdentifierRow kTransferEncodingRows[] = {
    {kEncoding7bit, "7bit"},
    {kEncoding8bit, "8bit"},
    {kEncodingBinary, "binary"},
    {kEncodingQuotedPrintable, "quoted-printable"},
    {kEncodingBase64, "base64"},
    {kEncodingUuencode, "x-uuencode"},
};

template <size_t N>
int32_t IdForName(const IdentifierRow (&rows)[N], const char* name) {
  for (const IdentifierRow& row : rows) {
    if (EqualsIgnoreCase(row.name, name)) return row.id;
  }
  return kNoIdentifier;
}

template <size_t N>
const char* NameForId(const IdentifierRow (&rows)[N], int32_t id) {
  for (const IdentifierRow& row : rows) {
    if (row.id == id) return row.name;
  }
  return nullptr;
}

// A run of bytes inside the caller's value: [begin, end).
struct ByteRange {
  const char* begin;
  const char* end;
  size_t Length() const { return static_cast<size_t>(end - begin); }
};

bool IsWhiteSpaceByte(char c) { return IsWhiteSpace(static_cast<unsigned char>(c)); }

// The segment that starts at `begin`: it runs to the next semicolon or to
// the end of the string.
ByteRange SegmentAt(const char* begin) {
  const char* end = begin;
  while (*end != 0 && *end != ';') ++end;
  return {begin, end};
}

// Where the segment after one ending at `end` starts: past the run of
// semicolons and white space. Null when `end` is the end of the string.
const char* NextSegmentStart(const char* end) {
  if (*end == 0) return nullptr;
  const char* next = end;
  while (*next == ';' || IsWhiteSpaceByte(*next)) ++next;
  return next;
}

// True when `range` spells `name` in full, ignoring ASCII case.
bool RangeEqualsName(ByteRange range, const char* name) {
  size_t length = range.Length();
  return EqualsIgnoreCaseN(range.begin, name, length) && name[length] == 0;
}

// The parameter value as it is returned: white space trimmed at both ends,
// then an opening double quote dropped together with everything from the
// last remaining double quote on.
ByteRange TrimParameterValue(ByteRange raw) {
  ByteRange value = raw;
  while (value.begin < value.end && IsWhiteSpaceByte(*value.begin)) ++value.begin;
  while (value.end > value.begin && IsWhiteSpaceByte(value.end[-1])) --value.end;
  if (value.begin < value.end && *value.begin == '"') {
    ++value.begin;
    for (const char* p = value.end; p > value.begin; --p) {
      if (p[-1] == '"') {
        value.end = p - 1;
        break;
      }
    }
  }
  return value;
}

}  // namespace

int32_t ContentTypeIdForName(const char* name) { return IdForName(kContentTypeRows, name); }
int32_t CharsetIdForName(const char* name) { return IdForName(kCharsetRows, name); }
int32_t TransferEncodingIdForName(const char* name) {
  return IdForName(kTransferEncodingRows, name);
}

const char* ContentTypeNameForId(int32_t id) { return NameForId(kContentTypeRows, id); }
const char* CharsetNameForId(int32_t id) { return NameForId(kCharsetRows, id); }
const char* TransferEncodingNameForId(int32_t id) {
  return NameForId(kTransferEncodingRows, id);
}

bool GetHeaderParameter(const char* value, const char* name, char* out, int outSize) {
  if (value == nullptr || name == nullptr || out == nullptr) return false;
  if (*value == 0 || *name == 0 || outSize < 1) return false;
  for (const char* start = value; start != nullptr;) {
    ByteRange segment = SegmentAt(start);
    start = NextSegmentStart(segment.end);
    const char* equals = static_cast<const char*>(
        std::memchr(segment.begin, '=', segment.Length()));
    if (equals == nullptr) continue;
    if (!RangeEqualsName({segment.begin, equals}, name)) continue;
    ByteRange raw{equals + 1, segment.end};
    if (raw.Length() >= static_cast<size_t>(outSize)) continue;
    ByteRange result = TrimParameterValue(raw);
    std::memcpy(out, result.begin, result.Length());
    out[result.Length()] = 0;
    return true;
  }
  return false;
}

}  // namespace ornamail
