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
  EXPECT_STREQ("iso-8859-1", CharsetNameForId(2));  // not "latin-1"
  EXPECT_STREQ("utf-8", CharsetNameForId(10));
  EXPECT_STREQ("7bit", TransferEncodingNameForId(1));
  EXPECT_STREQ("x-uuencode", TransferEncodingNameForId(6));
  for (int32_t id : {0, -1, 1000}) {
    EXPECT_EQ(nullptr, ContentTypeNameForId(id)) << id;
    EXPECT_EQ(nullptr, CharsetNameForId(id)) << id;
    EXPECT_EQ(nullptr, TransferEncodingNameForId(id)) << id;
  }
  EXPECT_EQ(nullptr, ContentTypeNameForId(8));
  EXPECT_EQ(nullptr, CharsetNameForId(11));
  EXPECT_EQ(nullptr, TransferEncodingNameForId(7));
}

struct ParameterCase {
  const char* value;
  const char* name;
  int size;
  const char* expected;  // null: not found
};

TEST(GetHeaderParameter, SegmentsQuotingAndLimits) {
  const ParameterCase cases[] = {
      {"text/plain; charset=us-ascii", "charset", 64, "us-ascii"},
      {"text/plain; CHARSET=us-ascii", "charset", 64, "us-ascii"},
      {"text/plain; charset = us-ascii", "charset", 64, nullptr},  // blank before '='
      {"text/plain;charset=\"us-ascii\"", "charset", 64, "us-ascii"},
      {"a; name=\"x;y\"", "name", 128, "x"},            // split at ';' first
      {"a; name=\"v\" x", "name", 128, "v"},            // cut at the last quote
      {"a; name=\"x\\\"y\"", "name", 128, "x\\\"y"},    // no backslash escapes
      {"a; name=\"open", "name", 128, "open"},          // no closing quote
      {"a; name=\"", "name", 128, ""},
      {"a; name=", "name", 128, ""},
      {"a; name=  v \t ", "name", 128, "v"},
      {"a;; \t ;name=v", "name", 128, "v"},             // run of ';' and blanks skipped
      {"name=first", "name", 128, "first"},             // the first segment counts
      {" name=v", "name", 128, nullptr},                // ...but is not trimmed
      {"a; names=v", "name", 128, nullptr},
      {"a; nam=v", "name", 128, nullptr},
      {"a; name", "name", 128, nullptr},                // no '=': never matches
      {"a; x=1=2", "x", 128, "1=2"},                    // name ends at the first '='
      {"a; name=abcd", "name", 4, nullptr},             // raw value must be shorter than size
      {"a; name=abcd", "name", 5, "abcd"},
      {"a; name=\"ab\"", "name", 4, nullptr},           // measured before trimming
      {"a; name=abcdef; name=xy", "name", 4, "xy"},     // a too-long match is passed over
      {"a; name=1; name=2", "name", 128, "1"},
      {"a; name=", "name", 1, ""},
  };
  for (const ParameterCase& c : cases) {
    char out[128];
    std::memset(out, '#', sizeof out);
    bool found = GetHeaderParameter(c.value, c.name, out, c.size);
    SCOPED_TRACE(std::string(c.value) + " / " + c.name);
    ASSERT_EQ(c.expected != nullptr, found);
    if (found) {
      EXPECT_STREQ(c.expected, out);
    } else {
      EXPECT_EQ('#', out[0]) << "output changed without a match";
    }
  }
}

TEST(GetHeaderParameter, BadArgumentsFindNothing) {
  char out[16] = "untouched";
  EXPECT_FALSE(GetHeaderParameter(nullptr, "name", out, sizeof out));
  EXPECT_FALSE(GetHeaderParameter("", "name", out, sizeof out));
  EXPECT_FALSE(GetHeaderParameter("a; name=v", nullptr, out, sizeof out));
  EXPECT_FALSE(GetHeaderParameter("a; name=v", "", out, sizeof out));
  EXPECT_FALSE(GetHeaderParameter("a; name=v", "name", nullptr, sizeof out));
  EXPECT_FALSE(GetHeaderParameter("a; name=v", "name", out, 0));
  EXPECT_FALSE(GetHeaderParameter("a; name=v", "name", out, -5));
  EXPECT_STREQ("untouched", out);
}

TEST(GetHeaderParameter, ReadsValuesOfAnyLength) {
  std::string value = "multipart/mixed";
  for (int i = 0; i < 20000; ++i) value += "; p" + std::to_string(i) + "=some value";
  std::string longValue(300000, 'b');
  value += "; boundary=\"" + longValue + "\"";
  std::string out(longValue.size() + 8, '#');
  ASSERT_TRUE(GetHeaderParameter(value.c_str(), "boundary", &out[0], static_cast<int>(out.size())));
  EXPECT_EQ(longValue, std::string(out.c_str()));
  char small[128];
  EXPECT_FALSE(GetHeaderParameter(value.c_str(), "boundary", small, sizeof small));
  ASSERT_TRUE(GetHeaderParameter(value.c_str(), "p19999", small, sizeof small));
  EXPECT_STREQ("some value", small);
}

}  // namespace
}  // namespace ornamail
