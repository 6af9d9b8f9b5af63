// UTF-8 and UTF-16 as the library converts them on every platform:
// malformed input, characters cut off at the end of a piece, room, lone
// surrogates and the test that tells UTF-8 from single-byte text.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace ornamail {
namespace {

using platform::IsUtf8WithMultibyteSequence;
using platform::Utf16ToUtf8;
using platform::Utf8Conversion;
using platform::Utf8ToUtf16;

std::u16string Decode(const std::string& bytes, bool final = true, size_t* read = nullptr,
                      bool surrogates = false) {
  std::u16string out(bytes.size(), u'\0');
  Utf8Conversion converted = Utf8ToUtf16(bytes.data(), bytes.size(), &out[0], out.size(), final, surrogates);
  if (read != nullptr) *read = converted.read;
  out.resize(converted.written);
  return out;
}

std::string Encode(const std::u16string& units, bool surrogates = false) {
  const size_t length = Utf16ToUtf8(units.data(), units.size(), nullptr, 0, surrogates).written;
  std::string out(length, '\0');
  EXPECT_EQ(units.size(), Utf16ToUtf8(units.data(), units.size(), &out[0], length, surrogates).read);
  return out;
}

// Each maximal ill-formed subpart becomes one U+FFFD, and decoding goes on
// right after it, so the byte that broke a sequence is read again.
TEST(Utf8Test, MalformedInputGivesOneReplacementPerMaximalSubpart) {
  const struct {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"a\xc3\xa9z", u"a\u00e9z"},
      {"\xe2\x82\xac", u"\u20ac"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},
      {"\x80", u"\uFFFD"},                        // a lone continuation byte
      {"\xc3(", u"\uFFFD("},                      // a lead byte without its continuation
      {"\xe2\x82z", u"\uFFFDz"},                  // two bytes of three: one subpart
      {"\xc0\xaf", u"\uFFFD\uFFFD"},              // an overlong form starts nothing
      {"\xe0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},    // overlong three-byte form
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},    // a surrogate
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xf5\xff", u"\uFFFD\uFFFD"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, Decode(c.bytes)) << c.bytes;
}

TEST(Utf8Test, ACharacterCutOffByTheEndIsLeftForTheNextPieceUnlessFinal) {
  size_t read = 0;
  EXPECT_EQ(u"a", Decode("a\xe2\x82", false, &read));
  EXPECT_EQ(1u, read);
  EXPECT_EQ(u"a\uFFFD", Decode("a\xe2\x82", true, &read));
  EXPECT_EQ(3u, read);
  // A sequence already broken is not held back.
  EXPECT_EQ(u"\uFFFD(", Decode("\xe2(", false, &read));
  EXPECT_EQ(2u, read);
}

TEST(Utf8Test, ConversionsStopBeforeACharacterThatDoesNotFit) {
  char16_t units[2];
  Utf8Conversion converted = Utf8ToUtf16("a\xf0\x9f\x98\x80", 5, units, 2, true);
  EXPECT_EQ(1u, converted.read);
  EXPECT_EQ(1u, converted.written);
  char bytes[4];
  const std::u16string text = u"\u00e9\u20ac";
  converted = Utf16ToUtf8(text.data(), text.size(), bytes, 4);
  EXPECT_EQ(1u, converted.read);
  EXPECT_EQ(2u, converted.written);
}

// Lone surrogates become U+FFFD in text; in a path they keep their own
// three bytes and come back, so no UTF-16 path changes on the way.
TEST(Utf8Test, LoneSurrogatesSurviveOnlyWhereAskedFor) {
  const std::u16string path = u"a\xD800z\xDC00";
  EXPECT_EQ("a\xef\xbf\xbdz\xef\xbf\xbd", Encode(path));
  const std::string kept = Encode(path, true);
  EXPECT_EQ("a\xed\xa0\x80z\xed\xb0\x80", kept);
  EXPECT_EQ(path, Decode(kept, true, nullptr, true));
  EXPECT_EQ(u"\U0001F600", Decode(Encode(u"\U0001F600", true), true, nullptr, true));
}

TEST(Utf8Test, TellsUtf8FromSingleByteText) {
  EXPECT_TRUE(IsUtf8WithMultibyteSequence("Gr\xc3\xbc\xc3\x9f" "e", 7));
  EXPECT_TRUE(IsUtf8WithMultibyteSequence("\xf0\x9f\x98\x80", 4));
  EXPECT_FALSE(IsUtf8WithMultibyteSequence("plain", 5));
  EXPECT_FALSE(IsUtf8WithMultibyteSequence("Gr\xfc\xdf" "e", 5));
  EXPECT_FALSE(IsUtf8WithMultibyteSequence("\xc3\xa9 \xe9", 4));  // UTF-8 and Latin-1 mixed
  EXPECT_FALSE(IsUtf8WithMultibyteSequence("\xc3", 1));
  EXPECT_FALSE(IsUtf8WithMultibyteSequence("\xed\xa0\x80", 3));
}

}  // namespace
}  // namespace ornamail
