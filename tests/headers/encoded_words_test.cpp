#include "headers/encoded_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "headers/mime_tables.h"
#include "headers/parameters.h"
#include "support/platform_expectations.h"
#include "support/test_support.h"

namespace ornamail {
namespace {

using Mode = HeaderDecodeMode;
using Kind = HeaderValueKind;

// An iso-8859-1 Q encoded word around `text`.
std::string Q(const std::string& text) { return "=?iso-8859-1?Q?" + text + "?="; }

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Encodes with exactly the size EncodedHeaderValueSize asks for, checking
// that the whole of it is used.
std::string Encode(const std::string& value, Kind kind = Kind::kStructured, int32_t charset = kCharsetIso88591) {
  int64_t size = EncodedHeaderValueSize(value.c_str(), charset, kind);
  EXPECT_GE(size, 1);
  std::vector<char> out(static_cast<size_t>(size), '#');
  EXPECT_TRUE(EncodeHeaderValue(value.c_str(), out.data(), static_cast<int>(size), charset, kind));
  EXPECT_EQ(static_cast<size_t>(size - 1), std::strlen(out.data())) << "size is not exact";
  return std::string(out.data());
}

std::string EncodeInto(const std::string& value, int outSize, Kind kind = Kind::kUnstructured) {
  std::vector<char> out(static_cast<size_t>(outSize), '#');
  EXPECT_TRUE(EncodeHeaderValue(value.c_str(), out.data(), outSize, kCharsetIso88591, kind));
  return std::string(out.data());
}

// Decodes into a buffer of exactly size + 1 bytes.
std::string Decode(const std::string& value, Mode mode, int size) {
  std::vector<char> out(static_cast<size_t>(size) + 1, '#');
  EXPECT_TRUE(DecodeHeaderValue(value.c_str(), out.data(), size, mode));
  return std::string(out.data());
}

// Decodes into a buffer of the size DecodedHeaderValueSize asks for,
// checking that the whole of it is used.
std::string Decode(const std::string& value, Mode mode) {
  int64_t size = DecodedHeaderValueSize(value.c_str(), mode);
  EXPECT_GE(size, 1);
  std::string decoded = Decode(value, mode, size > 1 ? static_cast<int>(size - 1) : 1);
  EXPECT_EQ(static_cast<size_t>(size - 1), decoded.size()) << "size is not exact";
  return decoded;
}

TEST(StructuredHeaderNames, ListedNamesIgnoringCase) {
  EXPECT_EQ(21u, sizeof kStructuredHeaderNames / sizeof kStructuredHeaderNames[0]);
  for (const char* name : {"To", "cc", "Cc", "BCC", "From", "return-PATH", "Resent-Message-ID"}) {
    EXPECT_TRUE(IsStructuredHeaderName(name)) << name;
  }
  for (const char* name : {"Subject", "Organization", "X-Mailer", "To ", "", static_cast<const char*>(nullptr)}) {
    EXPECT_FALSE(IsStructuredHeaderName(name)) << (name == nullptr ? "(null)" : name);
  }
  EXPECT_EQ(Kind::kContentType, HeaderValueKindForName("content-TYPE"));
  EXPECT_EQ(Kind::kContentDisposition, HeaderValueKindForName("Content-Disposition"));
  EXPECT_EQ(Kind::kStructured, HeaderValueKindForName("cc"));
  EXPECT_EQ(Kind::kUnstructured, HeaderValueKindForName("Subject"));
}

struct EncodeCase {
  std::string value;
  std::string expected;
};

// Text: words between white space; a word that needs encoding, the white
// space after it and the following words that need encoding too are one
// run of encoded words of at most 75 characters.
TEST(EncodeHeaderValue, TextRunsOfWordsThatNeedEncoding) {
  const std::string a58(58, 'a');
  const EncodeCase cases[] = {
      {"Caf\xE9", Q("Caf=E9")},
      {"Hello Caf\xE9", "Hello " + Q("Caf=E9")},
      {"Caf\xE9, you", Q("Caf=E9,") + " you"},
      {"(Caf\xE9).", Q("(Caf=E9).")},
      {"Caf\xE9 \xDC" "ber", Q("Caf=E9_=DCber")},
      {"Caf\xE9 \t  \xDC" "ber", Q("Caf=E9_=09__=DCber")},
      {"Caf\xE9\r\n\xDC" "ber", Q("Caf=E9=0D=0A=DCber")},
      {"Caf\xE9 ok \xDC" "ber", Q("Caf=E9") + " ok " + Q("=DCber")},
      {"Caf\xE9 ", Q("Caf=E9") + " "},
      {"plain\tascii words\r\n", "plain\tascii words\r\n"},
      {"a\x7F", "a\x7F"},          // 127 alone needs no encoding...
      {"\x7F\xE9", Q("\x7F=E9")},  // ...but stands as itself inside a word
      {"a_b=c?d\x01~\"x", Q("a=5Fb=3Dc=3Fd=01~=22x")},
      {"", ""},
      // 58 characters of Q text fill a word: 19 escapes and a letter, and
      // an escape is never split.
      {Repeat("\xE9", 19) + "a" + "bc", Q(Repeat("=E9", 19) + "a") + " " + Q("bc")},
      {Repeat("\xE9", 20) + "abc", Q(Repeat("=E9", 19)) + " " + Q("=E9abc")},
      // A word of any length is encoded.
      {std::string(127, 'a') + "\xE9", Q(a58) + " " + Q(a58) + " " + Q(std::string(11, 'a') + "=E9")},
  };
  for (const EncodeCase& c : cases) {
    EXPECT_EQ(c.expected, Encode(c.value, Kind::kUnstructured)) << c.value;
  }
}

// Structured values: the specials separate words, a quoted string belongs
// to its word and is encoded without its quotes and escapes, and encoded
// text escapes everything but letters, digits and "!*+-/".
TEST(EncodeHeaderValue, StructuredPhrasesAndQuotedStrings) {
  const EncodeCase cases[] = {
      {"Jos\xE9 M\xFCller <j@example.org>", Q("Jos=E9_M=FCller") + " <j@example.org>"},
      {"\"M\xFCller, J\xFCrgen\" <j@example.org>", Q("M=FCller=2C_J=FCrgen") + " <j@example.org>"},
      {"\"Zo\xEB \\\"Z\\\" \xDCnal\" <z@x>", Q("Zo=EB_=22Z=22_=DCnal") + " <z@x>"},
      {"\"Dr.\" M\xFCller <m@x>, \"plain, quoted\" <p@x>", "\"Dr.\" " + Q("M=FCller") + " <m@x>, \"plain, quoted\" <p@x>"},
      {"Caf\xE9,M\xFCller", Q("Caf=E9") + "," + Q("M=FCller")},
      {"J.M\xFCller", Q("J=2EM=FCller")},
      {"(B\xFCro, 2. Stock)", "(" + Q("B=FCro") + ", 2. Stock)"},
      {"\x7F\xE9 a!*+-/_=?", Q("=7F=E9") + " a!*+-/_=?"},
      {"\"open \xE9", Q("open_=E9")},  // a quote never closed runs to the end
  };
  for (const EncodeCase& c : cases) {
    EXPECT_EQ(c.expected, Encode(c.value)) << c.value;
  }
}

// Content-Type and Content-Disposition keep their type, parameter names,
// '=' and ASCII values as given; a value with bytes to encode becomes
// encoded words in quotes, or the extended form.
TEST(EncodeHeaderValue, ParametersOfContentTypeAndDisposition) {
  struct ParameterCase {
    Kind kind;
    std::string value;
    std::string expected;
  };
  const Kind T = Kind::kContentType;
  const Kind D = Kind::kContentDisposition;
  const ParameterCase cases[] = {
      {T, "image/png; name=\"Bild_Gr\xFC\xDF" "e.png\"", "image/png; name=\"" + Q("Bild=5FGr=FC=DFe.png") + "\""},
      {T, "image/png;name=Gr\xFC\xDF" "e.png ; x=\"1\"", "image/png;name=\"" + Q("Gr=FC=DFe.png") + "\" ; x=\"1\""},
      {T, "text/plain; charset=us-ascii", "text/plain; charset=us-ascii"},
      {D, "attachment; filename=\"Bild_Gr\xFC\xDF" "e.png\"", "attachment; filename*=iso-8859-1''Bild_Gr%FC%DFe.png"},
      {D, "attachment; filename=\"a\\\"b c\xE9\"; size=3", "attachment; filename*=iso-8859-1''a%22b%20c%E9; size=3"},
      {D, "attachment; filename*=utf-8''\xC3\xA9%41", "attachment; filename*=utf-8''%C3%A9%41"},
      {D, "attachm\xE9nt; bad\xE9=1", "attachm\xE9nt; bad\xE9=1"},
      {D, "attachment; \xE9", "attachment; \xE9"},
      // Names with white space are no parameter names, whichever white
      // space (a writer may fold there), and a boundary is matched byte
      // for byte against its delimiter lines: all stay as they are.
      {D, "attachment; a b=\xE9", "attachment; a b=\xE9"},
      {D, "attachment; a\tb=\xE9", "attachment; a\tb=\xE9"},
      {T, "multipart/mixed; boundary=\"caf\xE9\"", "multipart/mixed; boundary=\"caf\xE9\""},
      // Control white space around a value is no part of it: an encoded
      // value is not encoded again.
      {T, "text/plain; charset=\"" + Q("=1C") + "\"\f; x=1", "text/plain; charset=\"" + Q("=1C") + "\"\f; x=1"},
      {T, "text/plain; x=\f\xE9\f; y=1", "text/plain; x=\"" + Q("=E9") + "\"\f; y=1"},
      // Only a word or one whole quoted string is rewritten, and a name
      // with a quote is no name: new quotes would pair with the old ones
      // otherwise, and the field would read as other parameters.
      {T, "text/plain; a\"b=\xE9; c=\"d\"", "text/plain; a\"b=\xE9; c=\"d\""},
      {T, "text/plain; x=\"a\"b\xE9; y=\"1\"", "text/plain; x=\"a\"b\xE9; y=\"1\""},
      {T, "text/plain; x=\"a\xE9; y=1", "text/plain; x=\"a\xE9; y=1"},
      // Past the line limit, sections on lines of their own.
      {D, "attachment; filename=\"" + std::string(60, 'a') + "\xE9\"",
       "attachment;\r\n filename*0*=iso-8859-1''" + std::string(52, 'a') + ";\r\n filename*1*=" +
           std::string(8, 'a') + "%E9"},
  };
  for (const ParameterCase& c : cases) {
    EXPECT_EQ(c.expected, Encode(c.value, c.kind)) << c.value;
    EXPECT_EQ(c.expected, Encode(c.expected, c.kind)) << "encoding again changes " << c.expected;
  }
}

// However long, a name written in the extended form keeps every line of
// its field within 78 characters and reads back whole.
TEST(EncodeHeaderValue, ContinuedNamesFitTheirLinesAndReadBack) {
  for (size_t length : {size_t(40), size_t(57), size_t(58), size_t(100), size_t(400)}) {
    std::string name;
    for (size_t i = 0; i < length; ++i) name += i % 3 == 0 ? '\xE9' : static_cast<char>('a' + i % 26);
    const std::string stored = Encode("attachment; filename=\"" + name + "\"; size=1", Kind::kContentDisposition);
    std::string line = "Content-Disposition: ";
    for (char c : stored) {
      if (c == '\r') continue;
      if (c == '\n') {
        EXPECT_LE(line.size(), 78u) << line;
        line.clear();
      } else {
        line += c;
      }
    }
    EXPECT_LE(line.size(), 78u) << line;
    char back[512];
    ASSERT_EQ(ParameterForm::kExtended, GetParameterAnyForm(stored.c_str(), "filename", back, sizeof back, 512));
    EXPECT_EQ(name, back) << stored;
    EXPECT_TRUE(GetHeaderParameter(stored.c_str(), "size", back, sizeof back));
  }
}

// A charset of multi-byte characters never has one split between words.
TEST(EncodeHeaderValue, CharsetNamesThePrefixAndUtf8CharactersStayWhole) {
  EXPECT_EQ("=?us-ascii?Q?Caf=E9?=", Encode("Caf\xE9", Kind::kUnstructured, kCharsetUsAscii));
  EXPECT_EQ("=?utf-8?Q?=C3=A9?=", Encode("\xC3\xA9", Kind::kUnstructured, kCharsetUtf8));
  // 63 bytes of Q text room for "utf-8": 21 escapes, and a three-byte
  // character that would need 9 more goes whole into the next word.
  const std::string euro = "\xE2\x82\xAC";
  EXPECT_EQ("=?utf-8?Q?" + Repeat("=C3=A9", 10) + "a?= =?utf-8?Q?=E2=82=AC?=",
            Encode(Repeat("\xC3\xA9", 10) + "a" + euro, Kind::kUnstructured, kCharsetUtf8));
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
      {Repeat("\xE9", 20), 75, ""},
      {Repeat("\xE9", 20), 76, Q(Repeat("=E9", 19)) + " "},
      {Repeat("\xE9", 20), 95, Q(Repeat("=E9", 19)) + " "},
      {Repeat("\xE9", 20), 96, Q(Repeat("=E9", 19)) + " " + Q("=E9")},
      {"Caf\xE9 \xDC" "ber", 30, ""},
      {"Caf\xE9 \xDC" "ber", 31, Q("Caf=E9_=DCber")},
      {std::string(130, 'a'), 130, ""},
      {std::string(130, 'a'), 131, std::string(130, 'a')},
  };
  for (const RoomCase& c : cases) {
    EXPECT_EQ(c.expected, EncodeInto(c.value, c.size)) << c.value << " in " << c.size;
  }
  // In a parameterized value the first piece that does not fit ends it.
  EXPECT_EQ("image/png; name=\"", EncodeInto("image/png; name=\xE9", 20, Kind::kContentType));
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
      // However much white space stands between them, it goes.
      {P, "=?aa?Q?x?=  =?aa?Q?y?=", "xy"},
      {S, "=?aa?Q?x?=  =?aa?Q?y?=", "xy"},
      {P, "=?aa?Q?x?= \t \t=?aa?Q?y?=", "xy"},
      {P, "=?aa?Q?x?=\r\n =?aa?Q?y?=", "xy"},  // a fold
      {S, "=?aa?Q?x?=\r\n\t=?aa?Q?y?= <a@b>", "xy <a@b>"},
      {P, "=?aa?Q?x?=   ", "x   "},  // white space after the last word stays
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
  const Mode S = Mode::kStructured;
  struct {
    std::string value;
    int size;
    std::string expected;
    Mode mode = Mode::kPlain;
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
      // The quotes a phrase gains may take the room its separator had.
      {"=?a?Q?x=2Cy?=)", 4, "x,y", S},
      {"=?a?Q?x=2Cy?=)", 5, "\"x,y\"", S},
      {"=?a?Q?x=2Cy?=)", 6, "\"x,y\")", S},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, Decode(c.value, c.mode, c.size)) << c.value << " in " << c.size;
  }
}

TEST(DecodeHeaderValue, BadArgumentsFail) {
  char out[16];
  EXPECT_FALSE(DecodeHeaderValue(nullptr, out, 15, Mode::kPlain));
  EXPECT_FALSE(DecodeHeaderValue("x", nullptr, 15, Mode::kPlain));
  EXPECT_FALSE(DecodeHeaderValue("x", out, 0, Mode::kPlain));
  EXPECT_FALSE(DecodeHeaderValue("x", out, -3, Mode::kStructured));
}

// Whatever the stored form looks like, reading it back gives the value:
// exactly, and for quoted strings with quotes put back where the phrase
// holds specials.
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
    stored = Encode(value, Kind::kUnstructured);
    EXPECT_EQ(value, Decode(stored, Mode::kPlain)) << stored;
  }
  const EncodeCase quoted[] = {
      {"\"M\xFCller, J\xFCrgen\" <j@example.org>", "\"M\xFCller, J\xFCrgen\" <j@example.org>"},
      {"\"Zo\xEB \\\"Z\\\" \\\\ \xDCnal\" <z@x>", "\"Zo\xEB \\\"Z\\\" \\\\ \xDCnal\" <z@x>"},
      {"\"M\xFCller (B\xFCro)\" <m@x>, \"a;b\" <ab@x>", "\"M\xFCller (B\xFCro)\" <m@x>, \"a;b\" <ab@x>"},
      {"\"Jos\xE9\" <j@x>", "Jos\xE9 <j@x>"},   // no specials: no quotes
      {"\"J. M\xFCller\" <j@x>", "J. M\xFCller <j@x>"},
  };
  for (const EncodeCase& c : quoted) {
    std::string stored = Encode(c.value);
    EXPECT_EQ(c.expected, Decode(stored, Mode::kStructured)) << stored;
  }
}

// Random bytes 1 to 255 but those of `avoid`, with a share of separators
// that changes from value to value, so that some values hold runs of 127
// bytes and more.
std::string RandomValue(std::mt19937& random, const std::string& separators, const std::string& avoid = "") {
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
      char b = static_cast<char>(byte(random));
      value += avoid.find(b) == std::string::npos ? b : 'q';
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
    // Quotes and backslashes aside, whose quoted strings read back
    // re-quoted only where they need it.
    std::string value = RandomValue(random, structured, "\"\\");
    std::string stored = Encode(value);
    ASSERT_EQ(value, Decode(stored, Mode::kStructured)) << "stored: " << stored;
    value = RandomValue(random, white);
    stored = Encode(value, Kind::kUnstructured);
    ASSERT_EQ(value, Decode(stored, Mode::kPlain)) << "stored: " << stored;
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
    const Kind kind = static_cast<Kind>(i % 4);
    ASSERT_TRUE(EncodeHeaderValue(value.c_str(), encoded.data(), size, kCharsetIso88591, kind));
    ASSERT_LT(std::strlen(encoded.data()), static_cast<size_t>(size));
    ASSERT_EQ(DecodedHeaderValueSize(value.c_str(), Mode::kStructured),
              static_cast<int64_t>(Decode(value, Mode::kStructured, 8 * static_cast<int>(value.size()) + 8).size()) + 1);
    WideText wide;
    ASSERT_TRUE(DecodeHeaderValueWide(value.c_str(), i % 2 ? Mode::kPlain : Mode::kStructured, TextCharset::kDetect,
                                      &wide));
  }
}

// ---------------------------------------------------------------------------
// Read through a message, in A and in W

class EncodedWordReadTest : public ornamail_test::MessageTest {};

// Encoded words of every charset family, read in A (the bytes they carry,
// whatever the charset) and in W (each word by its own charset; an unknown
// one, or one the system cannot convert, by the ANSI code page).
TEST_F(EncodedWordReadTest, EachWordReadsByItsOwnCharset) {
  const std::string privet = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";
  const std::u16string konnichiwa = u"\u3053\u3093\u306b\u3061\u306f";
  const struct {
    const char* field;
    std::string value;
    std::string ansi;
    std::u16string wide;
    const char* charset;  // the charset the W read needs, if any
  } cases[] = {
      {"Subject", "=?utf-8?q?Jos=C3=A9_M=C3=BCller?=", "Jos\xc3\xa9 M\xc3\xbcller", u"Jos\u00e9 M\u00fcller", nullptr},
      {"Subject", "=?UTF-8?B?0J/RgNC40LLQtdGC?=", privet, u"\u041f\u0440\u0438\u0432\u0435\u0442", nullptr},
      {"Subject", "=?ISO-8859-1?Q?caf=E9?=", "caf\xe9", u"caf\u00e9", nullptr},
      {"Subject", "=?iso-8859-7?B?weje7eE=?=", "\xc1\xe8\xde\xed\xe1", u"\u0391\u03b8\u03ae\u03bd\u03b1",
       "iso-8859-7"},
      {"Subject", "=?koi8-r?Q?=F0=D2=C9=D7=C5=D4?=", "\xf0\xd2\xc9\xd7\xc5\xd4",
       u"\u041f\u0440\u0438\u0432\u0435\u0442", "koi8-r"},
      {"Subject", "=?windows-1251?B?z/Do4uXy?=", "\xcf\xf0\xe8\xe2\xe5\xf2",
       u"\u041f\u0440\u0438\u0432\u0435\u0442", "windows-1251"},
      {"Subject", "=?iso-2022-jp?B?GyRCJDMkcyRLJEEkTxsoQg==?=", "\x1b$B$3$s$K$A$O\x1b(B", konnichiwa,
       "iso-2022-jp"},
      {"Subject", "=?shift_jis?B?grGC8YLJgr+CzQ==?=", "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd", konnichiwa,
       "shift_jis"},
      {"Subject", "=?euc-jp?B?pLOk86TLpMGkzw==?=", "\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf", konnichiwa,
       "euc-jp"},
      {"Subject", "=?gb2312?B?xOO6ww==?=", "\xc4\xe3\xba\xc3", u"\u4f60\u597d", "gb2312"},
      {"Subject", "=?gb18030?B?xOO6w5Q5/DY=?=", "\xc4\xe3\xba\xc3\x94" "9\xfc" "6", u"\u4f60\u597d\U0001F600",
       "gb18030"},
      {"Subject", "=?big5?B?p0Gmbg==?=", "\xa7" "A\xa6n", u"\u4f60\u597d", "big5"},
      {"Subject", "=?euc-kr?B?vsiz5w==?=", "\xbe\xc8\xb3\xe7", u"\uc548\ub155", "euc-kr"},
      // Mixed charsets in one value, with plain text around them.
      {"Subject", "Re: =?iso-8859-1?Q?Gr=FC=DF?= =?utf-8?Q?_=D0=9F?= =?koi8-r?Q?=D2?= ok",
       "Re: Gr\xfc\xdf \xd0\x9f\xd2 ok", u"Re: Gr\u00fc\u00df \u041f\u0440 ok", "koi8-r"},
      // A character an encoder split over two words comes out whole.
      {"Subject", "=?utf-8?Q?=C3?= =?UTF-8?Q?=A9?=", "\xc3\xa9", u"\u00e9", nullptr},
      {"Subject", "=?utf-8?Q?a=FFb=E2=82?=", "a\xff" "b\xe2\x82", u"a\uFFFDb\uFFFD", nullptr},
      {"Subject", "=?utf-8*de?Q?Gr=C3=BC=C3=9Fe?=", "Gr\xc3\xbc\xc3\x9f" "e", u"Gr\u00fc\u00dfe", nullptr},
      // Structured fields quote a phrase by its characters: the second
      // byte of a Shift_JIS letter may look like a backslash, but it is
      // no special.
      {"From", "=?utf-8?Q?M=C3=BCller=2C_J?= <j@example.org>", "\"M\xc3\xbcller, J\" <j@example.org>",
       u"\"M\u00fcller, J\" <j@example.org>", nullptr},
      {"From", "=?shift_jis?B?lVw=?= <a@example.org>", "\"\x95\\\\\" <a@example.org>", u"\u8868 <a@example.org>",
       "shift_jis"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(1, MimeParseHeaderA(h, (std::string(c.field) + ": " + c.value).c_str()));
    EXPECT_EQ(c.ansi, ornamail_test::Header(h, c.field));
    const bool converts = c.charset == nullptr || ornamail_test::SystemConvertsCharset(c.charset);
    if (!converts) continue;  // read by the ANSI code page: the unknown-charset rows show how
    const MIMEWCHAR* wide = MimeGetMessageHeaderW(h, ornamail_test::Wide(c.field).c_str());
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(ornamail_test::Wide(c.wide.c_str()), ornamail_test::WideString(wide));
  }
}

// A charset the table does not know, and a word whose charset the system
// cannot convert, read as the ANSI code page: the library's reading of
// text of no known charset.
TEST_F(EncodedWordReadTest, UnknownCharsetsReadAsTheAnsiCodePage) {
  for (const char* value : {"=?x-unknown?Q?caf=E9_=A4?=", "=??Q?caf=E9_=A4?="}) {
    SCOPED_TRACE(value);
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, "X-Test", value));
    EXPECT_EQ("caf\xe9 \xa4", ornamail_test::Header(h, "X-Test"));
    EXPECT_EQ(ornamail_test::AnsiReadsAs("caf\xe9 \xa4"),
              std::u16string(reinterpret_cast<const char16_t*>(MimeGetMessageHeaderW(h, ornamail_test::Wide(u"X-Test").c_str()))));
  }
  for (const char* name : {"iso-2022-jp", "gb18030", "iso-8859-16"}) {
    if (ornamail_test::SystemConvertsCharset(name)) continue;
    const std::string value = std::string("=?") + name + "?Q?caf=E9?=";
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, "X-Test", value.c_str()));
    EXPECT_EQ(ornamail_test::AnsiReadsAs("caf\xe9"),
              std::u16string(reinterpret_cast<const char16_t*>(MimeGetMessageHeaderW(h, ornamail_test::Wide(u"X-Test").c_str()))))
        << name;
  }
}

}  // namespace
}  // namespace ornamail
