#include "headers/encoded_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "headers/mime_tables.h"

namespace ornamail {
namespace {

using Mode = HeaderDecodeMode;

// An iso-8859-1 Q encoded word around `text`.
std::string Q(const std::string& text) { return "=?iso-8859-1?Q?" + text + "?="; }

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Encodes with exactly the size EncodedHeaderValueSize asks for, checking
// that the whole of it is used.
std::string Encode(const std::string& value, int32_t charset = kCharsetIso88591) {
  int64_t size = EncodedHeaderValueSize(value.c_str(), charset);
  EXPECT_GE(size, 1);
  std::vector<char> out(static_cast<size_t>(size), '#');
  EXPECT_TRUE(EncodeHeaderValue(value.c_str(), out.data(), static_cast<int>(size), charset));
  EXPECT_EQ(static_cast<size_t>(size - 1), std::strlen(out.data())) << "size is not exact";
  return std::string(out.data());
}

std::string EncodeInto(const std::string& value, int outSize) {
  std::vector<char> out(static_cast<size_t>(outSize), '#');
  EXPECT_TRUE(EncodeHeaderValue(value.c_str(), out.data(), outSize, kCharsetIso88591));
  return std::string(out.data());
}

// Decodes into a buffer of exactly size + 1 bytes.
std::string Decode(const std::string& value, Mode mode, int size) {
  std::vector<char> out(static_cast<size_t>(size) + 1, '#');
  EXPECT_TRUE(DecodeHeaderValue(value.c_str(), out.data(), size, mode));
  return std::string(out.data());
}

std::string Decode(const std::string& value, Mode mode) {
  return Decode(value, mode, value.empty() ? 1 : static_cast<int>(value.size()));
}

TEST(StructuredHeaderNames, ListedNamesIgnoringCase) {
  EXPECT_EQ(21u, sizeof kStructuredHeaderNames / sizeof kStructuredHeaderNames[0]);
  for (const char* name : {"To", "cc", "Cc", "BCC", "From", "return-PATH", "Resent-Message-ID"}) {
    EXPECT_TRUE(IsStructuredHeaderName(name)) << name;
  }
  for (const char* name : {"Subject", "Organization", "X-Mailer", "To ", "", static_cast<const char*>(nullptr)}) {
    EXPECT_FALSE(IsStructuredHeaderName(name)) << (name == nullptr ? "(null)" : name);
  }
}

struct EncodeCase {
  std::string value;
  std::string expected;
};

TEST(EncodeHeaderValue, WordsSeparatorsAndChunks) {
  const std::string a22(22, 'a');
  const EncodeCase cases[] = {
      {"Caf\xE9", Q("Caf=E9")},
      {"Hello Caf\xE9", "Hello " + Q("Caf=E9")},
      {"Hello Caf\xE9, you", "Hello " + Q("Caf=E9") + ", you"},
      {"(Caf\xE9)", "(" + Q("Caf=E9") + ")"},
      {"plain\tascii words\r\n", "plain\tascii words\r\n"},
      {"a\x7F", "a\x7F"},  // 127 alone needs no encoding...
      {"\x7F\xE9", Q("\x7F=E9")},  // ...but stands as itself inside a word
      {"a_b=c?d\x01~\"x", Q("a=5Fb=3Dc=3Fd=01~=22x")},
      {"", ""},
      // A word of 30 bytes: bytes 1 to 23, then 24 to 30.
      {a22 + "\xE9" + "bbbbbbb", Q(a22 + "=E9") + " " + Q("bbbbbbb")},
      // 24 bytes: the last chunk is the one letter.
      {"\xE9" + a22 + "z", Q("=E9" + a22) + " " + Q("z")},
      // 19 escapes and 4 letters fill the 61-byte room exactly.
      {Repeat("\xE9", 19) + "abcd", Q(Repeat("=E9", 19) + "abcd")},
      // Over the room: the chunk is cut where its Q text stops fitting.
      {Repeat("\xE9", 23), Q(Repeat("=E9", 20)) + " " + Q("=E9=E9=E9")},
      {Repeat("\xE9", 20) + "abc", Q(Repeat("=E9", 20) + "a") + " " + Q("bc")},
      // A 127-byte run passes unchanged; the rest is a word of its own.
      {std::string(127, 'a') + "\xE9", std::string(127, 'a') + Q("=E9")},
      {std::string(127, '\xE9') + "x", std::string(127, '\xE9') + "x"},
  };
  for (const EncodeCase& c : cases) {
    EXPECT_EQ(c.expected, Encode(c.value)) << c.value;
  }
}

// White space between two encoded words travels inside the second one; one
// blank stands between them. Elsewhere separators stay bare.
TEST(EncodeHeaderValue, WhiteSpaceBetweenEncodedWordsIsEncoded) {
  const EncodeCase cases[] = {
      {"Caf\xE9 \xDC" "ber", Q("Caf=E9") + " " + Q("_=DCber")},
      {"Caf\xE9 \t  \xDC" "ber", Q("Caf=E9") + " " + Q("_=09__=DCber")},
      {"Caf\xE9\r\n\xDC" "ber", Q("Caf=E9") + " " + Q("=0D=0A=DCber")},
      {"\xE9 \xE9 \xE9", Q("=E9") + " " + Q("_=E9") + " " + Q("_=E9")},
      {"Caf\xE9 ok \xDC" "ber", Q("Caf=E9") + " ok " + Q("=DCber")},
      {"Caf\xE9 , \xDC" "ber", Q("Caf=E9") + " , " + Q("=DCber")},
      {"Caf\xE9 ", Q("Caf=E9") + " "},
      {"Caf\xE9 " + std::string(127, 'a'), Q("Caf=E9") + " " + std::string(127, 'a')},
      // The carried blanks count towards the next word's chunks.
      {"\xE9" + std::string(22, ' ') + "\xE9z",
       Q("=E9") + " " + Q(std::string(22, '_') + "=E9") + " " + Q("z")},
  };
  for (const EncodeCase& c : cases) {
    EXPECT_EQ(c.expected, Encode(c.value)) << c.value;
  }
}

TEST(EncodeHeaderValue, CharsetNamesThePrefix) {
  EXPECT_EQ("=?us-ascii?Q?Caf=E9?=", Encode("Caf\xE9", kCharsetUsAscii));
  EXPECT_EQ("=?utf-8?Q?=C3=A9?=", Encode("\xC3\xA9", kCharsetUtf8));
}

TEST(EncodeHeaderValue, BadArgumentsFail) {
  char out[64];
  EXPECT_FALSE(EncodeHeaderValue(nullptr, out, sizeof out, kCharsetIso88591));
  EXPECT_FALSE(EncodeHeaderValue("x", nullptr, sizeof out, kCharsetIso88591));
  EXPECT_FALSE(EncodeHeaderValue("x", out, 0, kCharsetIso88591));
  EXPECT_FALSE(EncodeHeaderValue("x", out, -1, kCharsetIso88591));
  EXPECT_FALSE(EncodeHeaderValue("x", out, sizeof out, 0));
  EXPECT_FALSE(EncodeHeaderValue("x", out, sizeof out, 11));
  EXPECT_EQ(0, EncodedHeaderValueSize(nullptr, kCharsetIso88591));
  EXPECT_EQ(0, EncodedHeaderValueSize("x", 99));
  EXPECT_EQ(1, EncodedHeaderValueSize("", kCharsetIso88591));
}

struct RoomCase {
  std::string value;
  int size;
  std::string expected;
};

TEST(EncodeHeaderValue, RoomRules) {
  const std::string a22(22, 'a');
  const std::string chunked = a22 + "\xE9" + "bbbbbbb";  // first encoded word 42 bytes
  const RoomCase cases[] = {
      {"Hello Caf\xE9", 1, ""},
      // A plain word goes with its separator or ends the output.
      {"Hello world", 6, ""},
      {"Hello world", 7, "Hello "},
      {"Hello world", 11, "Hello "},
      {"Hello world", 12, "Hello world"},
      // An encoded word that does not fit is left out; the rest goes on.
      {"Caf\xE9 ok", 5, " ok"},
      {"Caf\xE9 ok", 23, " ok"},
      {"Caf\xE9 ok", 24, Q("Caf=E9")},
      {"Caf\xE9 ok", 27, Q("Caf=E9") + " ok"},
      // Each encoded word needs room for the blank that follows it.
      {chunked, 43, ""},
      {chunked, 44, Q(a22 + "=E9") + " "},
      {"Caf\xE9 \xDC" "ber", 25, Q("Caf=E9") + " "},
      {"Caf\xE9 \xDC" "ber", 48, Q("Caf=E9") + " "},
      {"Caf\xE9 \xDC" "ber", 49, Q("Caf=E9") + " " + Q("_=DCber")},
      // A run that does not fit ends the output.
      {std::string(130, 'a'), 127, ""},
      {std::string(130, 'a'), 128, std::string(127, 'a')},
      {std::string(130, 'a'), 131, std::string(130, 'a')},
  };
  for (const RoomCase& c : cases) {
    EXPECT_EQ(c.expected, EncodeInto(c.value, c.size)) << c.value << " in " << c.size;
  }
}

struct DecodeCase {
  Mode mode;
  std::string value;
  std::string expected;
};

TEST(DecodeHeaderValue, EncodedWordsAndMalformedOnes) {
  const Mode S = Mode::kStructured;
  const Mode P = Mode::kPlain;
  const DecodeCase cases[] = {
      {S, "=?iso-8859-1?Q?Caf=E9?=", "Caf\xE9"},
      {P, "=?ISO-8859-1?q?a_b?=", "a b"},
      {P, "=?utf-8?B?w6k=?=", "\xC3\xA9"},
      {P, "=?utf-8?b?w6k=?=", "\xC3\xA9"},
      {P, "Hello, world", "Hello, world"},
      {P, "", ""},
      {P, "=?aa?Q?x?= y", "x y"},
      {P, "=?aa?Q?a=00b?=", "a"},  // the decoded text ends at a NUL
      // Structured mode also splits at the specials.
      {P, "(=?aa?Q?x?=)", "(=?aa?Q?x?=)"},
      {S, "(=?aa?Q?x?=)", "(x)"},
      {S, "<=?aa?Q?x?=@b.c>", "<x@b.c>"},
      // Quoted encoded words keep their quotes.
      {P, "\"=?aa?Q?xyz?=\"", "\"xyz\""},
      {P, "\"=?aa?Q?a=ZZ?=\"", "\"=?aa?Q?a=ZZ?=\""},
      // Left as they stand.
      {P, "=?a?Q?b?=", "=?a?Q?b?="},              // 9 bytes
      {P, "=?x?Q?a=ZZ?=", "=?x?Q?a=ZZ?="},        // bad escape
      {P, "=?x?Y?abc?=", "=?x?Y?abc?="},          // no such encoding
      {P, "=?x?QQ?abc?=", "=?x?QQ?abc?="},        // encoding of two letters
      {P, "=?xxxxxxxx?=", "=?xxxxxxxx?="},        // question marks missing
      {P, "=?xxx?Q?" "?=", "=?xxx?Q?" "?="},            // decodes to nothing
      {P, "=?xx?B?@@@@?=", "=?xx?B?@@@@?="},      // nothing but skipped bytes
      {P, "=?xx?B?QU@J?=", "=?xx?B?QU@J?="},      // bad byte inside a quantum
      // The text must end at the final "?=".
      {P, "=?a?Q?xy?=,=?a?Q?zw?=", "=?a?Q?xy?=,=?a?Q?zw?="},
      {P, "=?a?Q?x?y?=", "=?a?Q?x?y?="},
      {S, "=?a?Q?xy?=,=?a?Q?zw?=", "xy,zw"},
      // A 127-byte run passes unchanged; what follows is a token of its own.
      {P, std::string(127, 'a') + "=?aa?Q?" + std::string(64, 'x') + "?=",
       std::string(127, 'a') + std::string(64, 'x')},
      {P, std::string(120, 'a') + "=?aa?Q?xyz?=", std::string(120, 'a') + "=?aa?Q?xyz?="},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(c.expected, Decode(c.value, c.mode)) << c.value;
  }
}

TEST(DecodeHeaderValue, AdjacentEncodedWordsJoin) {
  const Mode S = Mode::kStructured;
  const Mode P = Mode::kPlain;
  const DecodeCase cases[] = {
      {P, "=?aa?Q?x?= =?aa?Q?y?=", "xy"},
      {P, "=?aa?Q?x?=\t=?aa?Q?y?=", "xy"},
      {P, "=?aa?Q?x?= =?aa?Q?y?= =?aa?B?eg==?=", "xyz"},
      {P, "=?aa?Q?x?=  =?aa?Q?y?=", "x  y"},  // two separators: both stay
      {S, "=?aa?Q?x?=,=?aa?Q?y?=", "x,y"},    // not white space: stays
      {S, "=?aa?Q?x?= , =?aa?Q?y?=", "x , y"},
      {P, "=?aa?Q?x?= y =?aa?Q?z?=", "x y z"},
      // Only the separator goes, never white space a word decoded to.
      {P, "=?a?Q?Hasen_?= =?a?Q?und?=", "Hasen und"},
      {P, "=?a?Q?Hasen=09?= =?a?Q?und?=", "Hasen\tund"},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(c.expected, Decode(c.value, c.mode)) << c.value;
  }
}

TEST(DecodeHeaderValue, RoomRules) {
  const Mode P = Mode::kPlain;
  struct {
    std::string value;
    int size;
    std::string expected;
  } const cases[] = {
      {"abc def", 3, ""},  // a token goes with its separator
      {"abc def", 4, "abc "},
      {"abc def", 6, "abc "},
      {"abc def", 7, "abc def"},
      {"abc", 3, "abc"},  // the final NUL is not text
      {"=?aa?Q?x?= =?aa?Q?y?=", 1, ""},
      {"=?aa?Q?x?= =?aa?Q?y?=", 2, "xy"},  // the joined blank makes room
      {"\"=?aa?Q?xyz?=\"", 4, ""},
      {"\"=?aa?Q?xyz?=\"", 5, "\"xyz\""},
      {std::string(127, 'a') + "b", 126, ""},
      {std::string(127, 'a') + "b", 127, std::string(127, 'a')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, Decode(c.value, P, c.size)) << c.value << " in " << c.size;
  }
}

TEST(DecodeHeaderValue, BadArgumentsFail) {
  char out[16];
  EXPECT_FALSE(DecodeHeaderValue(nullptr, out, 15, Mode::kPlain));
  EXPECT_FALSE(DecodeHeaderValue("x", nullptr, 15, Mode::kPlain));
  EXPECT_FALSE(DecodeHeaderValue("x", out, 0, Mode::kPlain));
  EXPECT_FALSE(DecodeHeaderValue("x", out, -3, Mode::kStructured));
}

// Whatever the stored form looks like, reading it back gives the value.
TEST(EncodedWordsRoundTrip, ChosenValues) {
  const std::string values[] = {
      "Caf\xE9 \xDC" "ber",
      "Caf\xE9   \t\t \xDC" "ber",
      "Caf\xE9\r\n\xDC" "ber",
      "Caf\xE9\r\n \xDC" "ber, \xE9t\xE9 ",
      "R\xE9: (caf\xE9) <x\xE9@y.z>; \xE9.\xE9",
      Repeat("\xE9", 100) + " " + Repeat("\xE0" "a", 40),
      "Hasen\xA0 und",
      std::string(127, '\xE9') + " \xE9",
      "\x01\x02\x03 \x1F\x7F\xFF",
  };
  for (const std::string& value : values) {
    std::string stored = Encode(value);
    EXPECT_EQ(value, Decode(stored, Mode::kStructured)) << stored;
  }
}

// Random bytes 1 to 255 with a share of separators that changes from value
// to value, so that some values hold runs of 127 bytes and more.
std::string RandomValue(std::mt19937& random, const std::string& separators) {
  std::uniform_int_distribution<int> length(0, 300);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> byte(1, 255);
  std::uniform_int_distribution<size_t> pick(0, separators.size() - 1);
  const int separatorShare = std::uniform_int_distribution<int>(0, 3)(random) * 10;
  std::string value;
  for (int n = length(random); n > 0; --n) {
    int p = percent(random);
    if (p < separatorShare) {
      value += separators[pick(random)];
    } else if (p < 65) {
      value += static_cast<char>(byte(random));
    } else {
      value += static_cast<char>('a' + p % 26);
    }
  }
  return value;
}

TEST(EncodedWordsRoundTrip, RandomValues) {
  std::mt19937 random(20240607);
  const std::string structured = "()<>[]@,.;: \t\n\r";
  const std::string white = " \t\n\r";
  for (int i = 0; i < 3000; ++i) {
    std::string value = RandomValue(random, structured);
    std::string stored = Encode(value);
    ASSERT_EQ(value, Decode(stored, Mode::kStructured)) << "stored: " << stored;
    // Without the specials, plain mode reads it back as well.
    value = RandomValue(random, white);
    bool hasSpecial = value.find_first_of("()<>[]@,.;:") != std::string::npos;
    stored = Encode(value);
    if (!hasSpecial) {
      ASSERT_EQ(value, Decode(stored, Mode::kPlain)) << "stored: " << stored;
    }
  }
}

// Any bytes and any size: the output stays within its buffer and is
// terminated. Buffers are exact, so the sanitizers see any overrun.
TEST(EncodedWordsRoundTrip, HostileInputStaysInBounds) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(1, 255);
  std::uniform_int_distribution<int> length(0, 400);
  const std::string pieces[] = {"=?", "?=", "?Q?", "?B?", "\"", "=", "_", " ", "==", "a"};
  std::uniform_int_distribution<size_t> piece(0, sizeof pieces / sizeof pieces[0] - 1);
  for (int i = 0; i < 3000; ++i) {
    std::string value;
    for (int n = length(random); n > 0; --n) {
      if (n % 3 == 0) {
        value += pieces[piece(random)];
      } else {
        value += static_cast<char>(byte(random));
      }
    }
    int size = std::uniform_int_distribution<int>(1, static_cast<int>(value.size()) + 2)(random);
    std::vector<char> decoded(static_cast<size_t>(size) + 1);
    ASSERT_TRUE(DecodeHeaderValue(value.c_str(), decoded.data(), size, i % 2 ? Mode::kPlain
                                                                             : Mode::kStructured));
    ASSERT_LE(std::strlen(decoded.data()), static_cast<size_t>(size));
    std::vector<char> encoded(static_cast<size_t>(size));
    ASSERT_TRUE(EncodeHeaderValue(value.c_str(), encoded.data(), size, kCharsetIso88591));
    ASSERT_LT(std::strlen(encoded.data()), static_cast<size_t>(size));
  }
}

}  // namespace
}  // namespace ornamail
