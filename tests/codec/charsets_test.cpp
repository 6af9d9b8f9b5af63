// Charset names and conversions: every name and alias of the table, a
// sample of each charset read and written back, malformed input, and what
// happens where the system has no converter.
#include "codec/charsets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "support/platform_expectations.h"

namespace ornamail {
namespace {

using ornamail_test::AnsiReadsAs;
using ornamail_test::SystemConvertsCharset;

const Charset* Find(const std::string& name) { return FindCharset(name.data(), name.size()); }

// `bytes` in `charset` as UTF-16; "<none>" when the platform cannot
// convert it.
std::u16string Decode(const Charset& charset, const std::string& bytes, bool final = true, long* read = nullptr) {
  WideText out;
  const long consumed = AppendDecoded(charset, bytes.data(), bytes.size(), final, &out);
  if (read != nullptr) *read = consumed;
  if (consumed < 0) return u"<none>";
  return std::u16string(out.data() == nullptr ? u"" : out.data(), out.length());
}

std::string Encode(const Charset& charset, const std::u16string& text, bool* lossy) {
  ByteText out;
  if (!AppendEncoded(charset, text.data(), text.size(), &out, lossy)) return "<none>";
  return std::string(out.data() == nullptr ? "" : out.data(), out.length());
}

TEST(CharsetsTest, NamesAndAliasesAreFoundIgnoringAsciiCase) {
  const struct {
    const char* name;
    const char* preferred;
  } cases[] = {
      {"UTF-8", "utf-8"},           {"utf8", "utf-8"},          {"US-ASCII", "us-ascii"},
      {"ANSI_X3.4-1968", "us-ascii"}, {"Latin1", "iso-8859-1"}, {"ISO_8859-1:1987", "iso-8859-1"},
      {"iso-8859-16", "iso-8859-16"}, {"Windows-1258", "windows-1258"}, {"cp1251", "windows-1251"},
      {"KOI8-R", "koi8-r"},         {"ISO-2022-JP", "iso-2022-jp"}, {"Shift_JIS", "shift_jis"},
      {"windows-31j", "shift_jis"}, {"EUC-JP", "euc-jp"},       {"GB2312", "gb2312"},
      {"GBK", "gbk"},               {"GB18030", "gb18030"},     {"Big5", "big5"},
      {"EUC-KR", "euc-kr"},         {"ks_c_5601-1987", "euc-kr"},
  };
  for (const auto& c : cases) {
    const Charset* charset = Find(c.name);
    ASSERT_NE(nullptr, charset) << c.name;
    EXPECT_STREQ(c.preferred, charset->name) << c.name;
  }
  for (const char* unknown : {"", "x-unknown", "utf-88", "utf", "iso-8859-12", "latin", "8859-1"}) {
    EXPECT_EQ(nullptr, Find(unknown)) << unknown;
  }
  EXPECT_EQ(nullptr, FindCharset(nullptr, 0));
  // Only the given bytes count, so a name inside an encoded word needs no
  // copy.
  EXPECT_STREQ("utf-8", FindCharset("utf-8?Q?", 5)->name);
}

// One sample of every charset family, read and written back. Where the
// system has no converter (on Windows: a code page it lacks), reading
// fails and the caller falls back to the ANSI code page.
TEST(CharsetsTest, SamplesOfEachFamilyReadAndWriteBack) {
  const struct {
    const char* name;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"utf-8", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xf0\x9f\x98\x80", u"\u041f\u0440\u0438\u0432\u0435\u0442 \U0001F600"},
      {"us-ascii", "plain", u"plain"},
      {"iso-8859-1", "caf\xe9", u"caf\u00e9"},
      {"iso-8859-2", "\xb3\xf3" "d\xbc", u"\u0142\u00f3d\u017a"},
      {"iso-8859-3", "\xa1", u"\u0126"},
      {"iso-8859-4", "\xa1", u"\u0104"},
      {"iso-8859-5", "\xbf\xe0\xd8\xd2\xd5\xe2", u"\u041f\u0440\u0438\u0432\u0435\u0442"},
      {"iso-8859-6", "\xc7", u"\u0627"},
      {"iso-8859-7", "\xc1\xe8\xde\xed\xe1", u"\u0391\u03b8\u03ae\u03bd\u03b1"},
      {"iso-8859-8", "\xe0", u"\u05d0"},
      {"iso-8859-9", "\xd0", u"\u011e"},
      {"iso-8859-10", "\xa1", u"\u0104"},
      {"iso-8859-11", "\xa1", u"\u0e01"},
      {"iso-8859-13", "\xe0", u"\u0105"},
      {"iso-8859-14", "\xa1", u"\u1e02"},
      {"iso-8859-15", "\xa4", u"\u20ac"},
      {"iso-8859-16", "\xa4", u"\u20ac"},
      {"windows-1250", "\x8a", u"\u0160"},
      {"windows-1251", "\xcf\xf0\xe8\xe2\xe5\xf2", u"\u041f\u0440\u0438\u0432\u0435\u0442"},
      {"windows-1252", "\x80 \x93x\x94", u"\u20ac \u201cx\u201d"},
      {"windows-1253", "\xc1", u"\u0391"},
      {"windows-1254", "\xd0", u"\u011e"},
      {"windows-1255", "\xe0", u"\u05d0"},
      {"windows-1256", "\xc7", u"\u0627"},
      {"windows-1257", "\xe0", u"\u0105"},
      {"windows-1258", "\xd5", u"\u01a0"},
      {"koi8-r", "\xf0\xd2\xc9\xd7\xc5\xd4", u"\u041f\u0440\u0438\u0432\u0435\u0442"},
      {"koi8-u", "\xa4", u"\u0454"},
      {"iso-2022-jp", "\x1b$B$3$s$K$A$O\x1b(B", u"\u3053\u3093\u306b\u3061\u306f"},
      {"shift_jis", "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd", u"\u3053\u3093\u306b\u3061\u306f"},
      {"euc-jp", "\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf", u"\u3053\u3093\u306b\u3061\u306f"},
      {"gb2312", "\xc4\xe3\xba\xc3", u"\u4f60\u597d"},
      {"gbk", "\xc4\xe3\xba\xc3", u"\u4f60\u597d"},
      {"gb18030", "\xc4\xe3\x95\x32\x82\x36", u"\u4f60\U00020000"},
      {"big5", "\xa7\x41\xa6\x6e", u"\u4f60\u597d"},
      {"euc-kr", "\xbe\xc8\xb3\xe7", u"\uc548\ub155"},
      {"utf-7", "+BB8EQAQ4BDIENQRC-", u"\u041f\u0440\u0438\u0432\u0435\u0442"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Charset* charset = Find(c.name);
    ASSERT_NE(nullptr, charset);
    if (!SystemConvertsCharset(c.name)) {
      EXPECT_EQ(u"<none>", Decode(*charset, c.bytes));
      WideText out;
      ASSERT_TRUE(AppendDecodedOrAnsi(charset, c.bytes.data(), c.bytes.size(), &out));
      EXPECT_EQ(AnsiReadsAs(c.bytes), std::u16string(out.data(), out.length()));
      continue;
    }
    EXPECT_EQ(c.text, Decode(*charset, c.bytes));
    bool lossy = false;
    EXPECT_EQ(c.bytes, Encode(*charset, c.text, &lossy));
    EXPECT_FALSE(lossy);
  }
}

// Malformed input becomes U+FFFD in every family, nothing is dropped, and
// a character cut off at the end of a piece waits for the next one.
TEST(CharsetsTest, MalformedInputIsReplacedNeverDropped) {
  const struct {
    const char* name;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"utf-8", "a\xc3(\xe2\x82z\xff", u"a\uFFFD(\uFFFDz\uFFFD"},
      {"iso-8859-3", "a\xa5z", u"a\uFFFDz"},     // a byte ISO-8859-3 leaves undefined
      {"windows-1257", "a\xa5z", u"a\uFFFDz"},
      {"shift_jis", "\x82\xb1\x82(", u"\u3053\uFFFD("},  // a lead byte whose second byte is no trail
      {"euc-kr", "\xbe\xc8\xff", u"\uc548\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SystemConvertsCharset(c.name));
    EXPECT_EQ(c.text, Decode(*Find(c.name), c.bytes));
  }
  for (const char* name : {"utf-8", "shift_jis", "big5"}) {
    SCOPED_TRACE(name);
    const std::string bytes = std::string(name) == "utf-8" ? "ab\xe3\x81" : std::string(name) == "big5" ? "ab\xa7" : "ab\x82";
    long read = 0;
    EXPECT_EQ(u"ab", Decode(*Find(name), bytes, false, &read));
    EXPECT_EQ(2, read);
    EXPECT_EQ(u"ab\uFFFD", Decode(*Find(name), bytes, true, &read));
    EXPECT_EQ(static_cast<long>(bytes.size()), read);
  }
}

TEST(CharsetsTest, CharactersACharsetLacksAreWrittenAsQuestionMarks) {
  bool lossy = false;
  EXPECT_EQ("\xf0\xd2\xc9\xd7\xc5\xd4 ?", Encode(*Find("koi8-r"), u"\u041f\u0440\u0438\u0432\u0435\u0442 \u00fc", &lossy));
  EXPECT_TRUE(lossy);
  lossy = false;
  EXPECT_EQ("\xa4\xb3?", Encode(*Find("euc-jp"), u"\u3053\U0001F600", &lossy));
  EXPECT_TRUE(lossy);
  lossy = false;
  EXPECT_EQ("a?", Encode(*Find("us-ascii"), u"a\u0416", &lossy));
  EXPECT_TRUE(lossy);
}

// The platform says how much room a conversion needs when the caller's
// buffer is too small, and writes nothing it cannot fit.
TEST(CharsetsTest, ThePlatformReportsTheRoomAConversionNeeds) {
  const Charset* koi8 = Find("koi8-r");
  char16_t wide[2] = {u'x', u'x'};
  platform::CharsetConversion converted;
  ASSERT_TRUE(platform::CharsetToWide(koi8->code, "\xf0\xd2\xc9", 3, wide, 2, true, &converted));
  EXPECT_EQ(3u, converted.read);
  EXPECT_EQ(3u, converted.written);
  char bytes[2];
  ASSERT_TRUE(platform::WideToCharset(koi8->code, u"\u041f\u0440\u0438", 3, bytes, 2, &converted));
  EXPECT_EQ(3u, converted.written);
  const platform::CharsetCode unknown{"x-no-such-charset", 0};
  EXPECT_FALSE(platform::CharsetToWide(unknown, "a", 1, wide, 2, true, &converted));
  EXPECT_FALSE(platform::WideToCharset(unknown, u"a", 1, bytes, 2, &converted));
}

}  // namespace
}  // namespace ornamail
