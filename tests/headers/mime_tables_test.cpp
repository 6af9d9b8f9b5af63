/*
 * Checks the header identifier tables in both directions, from names to numeric ids and from ids
 * back to names. Each row of the first test carries the lookup function it exercises, so content
 * types, charsets and transfer encodings share one loop. The second test passes literal numbers
 * instead of the constants, so it also pins the numbering itself.
 */
#include "headers/mime_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace ornamail {
namespace {

struct NameCase {
  int32_t (*lookup)(const char*);
  const char* name;
  int32_t id;
};

TEST(IdentifierTables, NameToIdMatchesWholeNameIgnoringCaseOnly) {
  // Near misses must find nothing: "tex" is only a prefix, blanks around "text" are not trimmed,
  // and a null name counts as unknown.
  const NameCase cases[] = {
      {ContentTypeIdForName, "application", kContentTypeApplication},
      {ContentTypeIdForName, "TEXT", kContentTypeText},
      {ContentTypeIdForName, "Multipart", kContentTypeMultipart},
      {ContentTypeIdForName, "video", kContentTypeVideo},
      {ContentTypeIdForName, " text", kNoIdentifier},
      {ContentTypeIdForName, "text ", kNoIdentifier},
      {ContentTypeIdForName, "tex", kNoIdentifier},
      {ContentTypeIdForName, "", kNoIdentifier},
      {ContentTypeIdForName, nullptr, kNoIdentifier},
      {CharsetIdForName, "us-ascii", kCharsetUsAscii},
      {CharsetIdForName, "ISO-8859-1", kCharsetIso88591},
      {CharsetIdForName, "latin-1", kCharsetIso88591},
      {CharsetIdForName, "iso-8859-2", kCharsetIso88592},
      {CharsetIdForName, "UTF-8", kCharsetUtf8},
      {CharsetIdForName, "koi8-r", kNoIdentifier},
      {TransferEncodingIdForName, "Base64", kEncodingBase64},
      {TransferEncodingIdForName, "QUOTED-PRINTABLE", kEncodingQuotedPrintable},
      {TransferEncodingIdForName, "x-uuencode", kEncodingUuencode},
      {TransferEncodingIdForName, "7bit", kEncoding7bit},
      {TransferEncodingIdForName, "base64 ", kNoIdentifier},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(c.id, c.lookup(c.name)) << (c.name == nullptr ? "(null)" : c.name);
  }
}

TEST(IdentifierTables, IdToNameGivesFirstRowOrNull) {
  EXPECT_STREQ("application", ContentTypeNameForId(1));
  EXPECT_STREQ("video", ContentTypeNameForId(7));
  EXPECT_STREQ("us-ascii", CharsetNameForId(1));
  // Two names map to this id, so the reverse lookup depends on row order: "iso-8859-1" must stay
  // ahead of its alias.
  EXPECT_STREQ("iso-8859-1", CharsetNameForId(2));  // not "latin-1"
  EXPECT_STREQ("utf-8", CharsetNameForId(10));
  EXPECT_STREQ("7bit", TransferEncodingNameForId(1));
  EXPECT_STREQ("x-uuencode", TransferEncodingNameForId(6));
  for (int32_t id : {0, -1, 1000}) {
    EXPECT_EQ(nullptr, ContentTypeNameForId(id)) << id;
    EXPECT_EQ(nullptr, CharsetNameForId(id)) << id;
    EXPECT_EQ(nullptr, TransferEncodingNameForId(id)) << id;
  }
  // These ids are one past the highest found above (7, 10 and 6), which tests the upper edge of
  // each table.
  EXPECT_EQ(nullptr, ContentTypeNameForId(8));
  EXPECT_EQ(nullptr, CharsetNameForId(11));
  EXPECT_EQ(nullptr, TransferEncodingNameForId(7));
}

}  // namespace
}  // namespace ornamail
