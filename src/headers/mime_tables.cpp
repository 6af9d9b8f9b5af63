/*
 * Translates between MIME names and the integer ids kept on message parts by scanning three
 * constant tables. One template searches by name and one by id; the public functions only choose
 * the table. No state changes, and returned names are string literals that callers must not free.
 */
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

// A name added here must stay below 16 characters, since TopLevelTypeOf rejects longer text before
// looking it up.
constexpr IdentifierRow kContentTypeRows[] = {
    {kContentTypeApplication, "application"}, {kContentTypeAudio, "audio"},
    {kContentTypeImage, "image"},             {kContentTypeMessage, "message"},
    {kContentTypeMultipart, "multipart"},     {kContentTypeText, "text"},
    {kContentTypeVideo, "video"},
};

// "iso-8859-1" must precede "latin-1": both carry id 2, and the earlier row decides the name given
// back.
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
  // No row has id 0, so the id of an unrecognised name comes back as null.
  return nullptr;
}

}  // namespace

int32_t ContentTypeIdForName(const char* name) { return IdForName(kContentTypeRows, name); }
int32_t CharsetIdForName(const char* name) { return IdForName(kCharsetRows, name); }
// The handler passes the whole field value, so "base64; x=1" matches no row and gives 0.
int32_t TransferEncodingIdForName(const char* name) {
  return IdForName(kTransferEncodingRows, name);
}

const char* ContentTypeNameForId(int32_t id) { return NameForId(kContentTypeRows, id); }
const char* CharsetNameForId(int32_t id) { return NameForId(kCharsetRows, id); }
const char* TransferEncodingNameForId(int32_t id) {
  return NameForId(kTransferEncodingRows, id);
}

}  // namespace ornamail
