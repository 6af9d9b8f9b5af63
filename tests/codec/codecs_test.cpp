/*
 * Runs the Base64 and quoted-printable codecs as streams and compares exact bytes, return counts
 * and state. The helpers near the top cut an input into pieces and pass them in order with one
 * state, so what a call leaves unfinished is carried into the next; the split tests require the
 * joined output to equal that of a single call. Base64 encoding ends with a separate finish call,
 * and the lenient quoted-printable decoder has one as well. Later tests rerun the Base64 work with
 * vector paths switched off and expect identical results, and the last one passes extreme lengths
 * and null pointers.
 */
#include "codec/codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/test_support.h"

namespace ornamail {
namespace {

// The pointer borrows the string's storage. A literal passed here becomes a temporary string that
// lives until the end of the full expression, so the result may be used inside that one codec call
// but must not be kept.
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

using ornamail_test::RandomBytes;

// ---------------------------------------------------------------------------
// Stream runners: feed `input` in pieces of `piece` bytes (0: one call) with
// one state, and collect the output.

// Encodes `input` cut at the positions in `cuts` (ascending).
std::string EncodeBase64Cut(const std::string& input, const std::vector<size_t>& cuts) {
  // A zeroed state is the start of a stream: phase 0 with nothing held, and column 0 for the line
  // length.
  Base64EncodeState state{};
  std::string out;
  // This bounds one piece, not the whole input. A single call of 2900 bytes gives about 3870
  // characters plus some 53 line breaks, just under 4096, so longer inputs have to be cut.
  unsigned char buffer[4096];
  size_t from = 0;
  std::vector<size_t> ends = cuts;
  // The end of the input is the last cut, so the rest after the final position is encoded as well,
  // and an empty list of cuts means one call.
  ends.push_back(input.size());
  for (size_t to : ends) {
    const int count = Base64Encode(Bytes(input) + from, static_cast<int>(to - from), buffer,
                                   static_cast<int>(sizeof buffer), &state);
    EXPECT_GE(count, 0);
    out.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(count));
    from = to;
  }
  // Without the finish the last character, the padding and the closing CR LF would be missing.
  // Even an empty stream gets its CR LF, hence at least two bytes.
  const int count = Base64EncodeFinish(&state, buffer, 24);
  EXPECT_GE(count, 2);
  out.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(count));
  return out;
}

// Encodes `input` in pieces of `piece` bytes (0: one call).
std::string EncodeBase64(const std::string& input, size_t piece = 0) {
  std::vector<size_t> cuts;
  // The test for 0 comes first because a step of 0 would never advance. Seven bytes in pieces of 3
  // give cuts at 3 and 6, and the caller adds the end at 7.
  for (size_t at = piece; piece != 0 && at < input.size(); at += piece) cuts.push_back(at);
  return EncodeBase64Cut(input, cuts);
}

// The strict and lenient decoders of a format share this shape: input, length, output, room,
// state. The result is the number of bytes written or -1, and it does not tell how much input was
// read.
template <typename State>
using DecodeFunction = int (*)(const unsigned char*, int, unsigned char*, int, State*);

// Decodes `input` cut at the positions in `cuts`; "!" marks a call that
// returned -1.
template <typename State>
std::string DecodeCut(DecodeFunction<State> decode, const std::string& input,
                      const std::vector<size_t>& cuts) {
  State state{};
  std::string out;
  // Sized for the whole input because one piece can produce more than its own length: a lenient
  // decoder holding "=4" writes three bytes when it is given only "Z". The extra 8 leave some room
  // for an empty input too.
  std::vector<unsigned char> buffer(input.size() + 8);
  size_t from = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(input.size());
  for (size_t to : ends) {
    const int count = decode(Bytes(input) + from, static_cast<int>(to - from), buffer.data(),
                             static_cast<int>(buffer.size()), &state);
    // A failed call adds just the mark, so bytes decoded earlier in that piece do not show up:
    // "a=G1" in one call gives "!", not "a!". The next piece goes on with the same state.
    if (count < 0) {
      out += "!";
    } else {
      out.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(count));
    }
    from = to;
  }
  return out;
}

template <typename State>
std::string DecodeWhole(DecodeFunction<State> decode, const std::string& input) {
  return DecodeCut(decode, input, {});
}

// Cuts start at 1, since a cut at 0 would only add an empty call. Each byte then arrives alone, so
// everything that spans bytes has to survive in the state.
template <typename State>
std::string DecodeBytewise(DecodeFunction<State> decode, const std::string& input) {
  std::vector<size_t> cuts;
  for (size_t i = 1; i < input.size(); ++i) cuts.push_back(i);
  return DecodeCut(decode, input, cuts);
}

// Every split into two calls, and one byte per call, give what one call
// gives.
template <typename State>
void ExpectSplitInvariant(DecodeFunction<State> decode, const std::string& input) {
  // The single call is the reference. Cuts at 0 and at the full size add an empty call before or
  // after the data, which must not disturb the state. An input that makes the decoder fail does
  // not suit this check, as the place of the "!" would depend on the cut.
  const std::string whole = DecodeWhole(decode, input);
  for (size_t cut = 0; cut <= input.size(); ++cut) {
    ASSERT_EQ(whole, DecodeCut(decode, input, {cut})) << "cut at " << cut;
  }
  EXPECT_EQ(whole, DecodeBytewise(decode, input));
}

std::string EncodeQuotedPrintable(const std::string& input) {
  // Room for the worst case: three characters for each escaped byte, plus three for every soft
  // line break. The encoder stops early when room runs out instead of returning -1, so a smaller
  // buffer could shorten the result unnoticed.
  std::vector<unsigned char> buffer(input.size() * 4 + 16);
  const int count = QuotedPrintableEncode(Bytes(input), static_cast<int>(input.size()), buffer.data(),
                                          static_cast<int>(buffer.size()));
  EXPECT_GE(count, 0);
  return std::string(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(count < 0 ? 0 : count));
}

// Lines split at CR LF; the text after the last CR LF is the last entry.
std::vector<std::string> Lines(const std::string& text) {
  // Text ending in CR LF gives an empty last entry, and empty text gives one empty entry. "a\r\n"
  // becomes "a" and "", so expected line counts are one higher than the lines seen.
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2) {
    lines.push_back(text.substr(from, at - from));
  }
  lines.push_back(text.substr(from));
  return lines;
}

// ---------------------------------------------------------------------------
// Base64 encoding

TEST(Base64EncodeTest, Rfc4648VectorsEachEndWithOneLineBreak) {
  const struct {
    const char* plain;
    const char* encoded;
  } cases[] = {
      {"", "\r\n"},           {"f", "Zg==\r\n"},         {"fo", "Zm8=\r\n"},
      {"foo", "Zm9v\r\n"},    {"foob", "Zm9vYg==\r\n"},  {"fooba", "Zm9vYmE=\r\n"},
      {"foobar", "Zm9vYmFy\r\n"},
  };
  // Each vector runs in one call and again byte by byte, so the padding must follow from the total
  // length and not from the size of the last piece.
  for (const auto& c : cases) {
    EXPECT_EQ(c.encoded, EncodeBase64(c.plain)) << c.plain;
    EXPECT_EQ(c.encoded, EncodeBase64(c.plain, 1)) << c.plain;
  }
}

// "abc" encodes to "YWJj", but only "YWJ" comes out at first. Phase 3 records that the last six
// bits are still held, and the finish writes them as "j" before the line break. A caller that
// leaves out the finish loses a character even when the length is a multiple of 3.
TEST(Base64EncodeTest, FourthCharacterWaitsForMoreInputOrTheFinish) {
  Base64EncodeState state{};
  unsigned char out[24];
  ASSERT_EQ(3, Base64Encode(Bytes("abc"), 3, out, 24, &state));
  EXPECT_EQ("YWJ", std::string(reinterpret_cast<char*>(out), 3));
  EXPECT_EQ(3, state.phase);
  ASSERT_EQ(3, Base64EncodeFinish(&state, out, 24));
  EXPECT_EQ("j\r\n", std::string(reinterpret_cast<char*>(out), 3));
}

// A line of 72 characters carries 54 bytes, as 54 / 3 * 4 = 72. Exactly 54 bytes must end with one
// CR LF, not with a full line's break followed by the closing one. The 55th byte, 'x', starts a
// second line as "eA==".
TEST(Base64EncodeTest, LinesHoldSeventyTwoCharacters) {
  const std::string line54 = EncodeBase64(std::string(54, 'x'));
  ASSERT_EQ(74u, line54.size());
  EXPECT_EQ("\r\n", line54.substr(72));

  const std::vector<std::string> lines55 = Lines(EncodeBase64(std::string(55, 'x')));
  ASSERT_EQ(3u, lines55.size());
  EXPECT_EQ(72u, lines55[0].size());
  EXPECT_EQ("eA==", lines55[1]);
  EXPECT_EQ("", lines55[2]);

  // A long stream: full lines of 72, a shorter last one, one final CR LF.
  const std::vector<std::string> lines = Lines(EncodeBase64(RandomBytes(10000, 1), 16));
  ASSERT_EQ(187u, lines.size());  // ceil(10000 / 54) lines and the empty rest
  // The bound leaves out the last two entries: the short line, which holds the 10 bytes left after
  // 185 * 54 = 9990, and the empty rest.
  for (size_t i = 0; i + 2 < lines.size(); ++i) EXPECT_EQ(72u, lines[i].size()) << i;
  EXPECT_EQ("", lines.back());
}

TEST(Base64EncodeTest, OutputDoesNotDependOnHowInputIsSplit) {
  const std::string input = RandomBytes(300, 2);
  const std::string whole = EncodeBase64(input);
  for (size_t cut = 0; cut <= input.size(); ++cut) ASSERT_EQ(whole, EncodeBase64Cut(input, {cut})) << cut;
  // The small pieces fall at different points within a group of three bytes, while 53, 54 and 55
  // drift around the end of a line, so both the phase and the column have to carry over.
  for (size_t piece : {1, 2, 3, 5, 16, 53, 54, 55}) EXPECT_EQ(whole, EncodeBase64(input, piece)) << piece;
}

// The rule checked is room >= length + length / 3, and it is applied before anything is written.
// As the refused call leaves the state alone, the same input can be offered again with 16 bytes of
// room; it then writes 15, the sixteenth character being held.
TEST(Base64EncodeTest, RefusesTooLittleRoomAndChangesNothing) {
  Base64EncodeState state{};
  unsigned char out[32] = {};
  // 12 bytes need at least 12 + 4.
  EXPECT_EQ(-1, Base64Encode(Bytes("abcdefghijkl"), 12, out, 15, &state));
  EXPECT_EQ(0, state.phase);
  EXPECT_EQ(0, state.column);
  EXPECT_EQ(0, out[0]);
  EXPECT_EQ(15, Base64Encode(Bytes("abcdefghijkl"), 12, out, 16, &state));
  // Only the held character and CR LF are still due, three bytes, yet room for 4 is refused: the
  // finish asks for more room than it may use.
  EXPECT_EQ(-1, Base64EncodeFinish(&state, out, 4));
}

// ---------------------------------------------------------------------------
// Base64 decoding

TEST(Base64DecodeTest, Rfc4648VectorsAndLineBreaks) {
  const struct {
    const char* encoded;
    const char* plain;
  } cases[] = {
      {"", ""},           {"Zg==", "f"},           {"Zm8=", "fo"},       {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"},
      {"QUJD\r\nRA==", "ABCD"},  // CR LF skipped, the pad ends the call
      {"QUJD RA==", "ABCD"},     // a blank between quanta is skipped
      {"QU\r\nJD", "ABC"},       // CR LF also inside a quantum
      {"QQ==QUJD", "A"},         // nothing after the pad is looked at
      {"QU JD", "!"},            // a blank inside a quantum fails the call
  };
  // The strict decoder gets each text in one call. In "Zg==" the two sextets 25 and 32 make the
  // byte 0x66, 'f', and the four bits left over are dropped at the pad.
  for (const auto& c : cases) {
    EXPECT_EQ(c.plain, DecodeWhole<Base64DecodeState>(Base64Decode, c.encoded)) << c.encoded;
  }
}

// "QU" supplies twelve bits: the byte 'A' and four bits that stay in the state at phase 2. The
// call fails at '*', so its result does not count 'A', but those four bits join "JD" to give 'B'
// and 'C'. To resume, the caller has to pass the text after the bad byte.
TEST(Base64DecodeTest, FailureKeepsThePhaseSoTheStreamCanGoOn) {
  Base64DecodeState state{};
  unsigned char out[8];
  EXPECT_EQ(-1, Base64Decode(Bytes("QU*JD"), 5, out, 8, &state));
  EXPECT_EQ(2, state.phase);
  ASSERT_EQ(2, Base64Decode(Bytes("JD"), 2, out, 8, &state));
  EXPECT_EQ("BC", std::string(reinterpret_cast<char*>(out), 2));
}

// "foobar" would need six bytes. A full buffer ends the call with the count written so far, not
// with -1, and the third byte of the buffer stays zero.
TEST(Base64DecodeTest, StopsWhenTheOutputIsFull) {
  Base64DecodeState state{};
  unsigned char out[8] = {};
  EXPECT_EQ(2, Base64Decode(Bytes("Zm9vYmFy"), 8, out, 2, &state));
  EXPECT_EQ("fo", std::string(reinterpret_cast<char*>(out), 2));
  EXPECT_EQ(0, out[2]);
}

// 120 bytes fill whole quanta and need no pad, while 121 end in "==". The cuts therefore also fall
// inside CR LF and between the two pad characters.
TEST(Base64DecodeTest, SplitStreamsDecodeAsOne) {
  ExpectSplitInvariant<Base64DecodeState>(Base64Decode, EncodeBase64(RandomBytes(120, 3)));
  ExpectSplitInvariant<Base64DecodeState>(Base64Decode, EncodeBase64(RandomBytes(121, 4)));
}

TEST(Base64DecodeTest, EncodeThenDecodeRoundTrips) {
  // Every length up to 130 is tried, which covers all remainders of 3 and the line ends at 54 and
  // 108; after that steps of 37 sample longer inputs. The length is also the seed.
  for (size_t length = 0; length < 400; length += (length < 130 ? 1 : 37)) {
    const std::string input = RandomBytes(length, static_cast<unsigned>(length));
    const std::string encoded = EncodeBase64(input, 16);
    EXPECT_EQ(input, DecodeWhole<Base64DecodeState>(Base64Decode, encoded)) << length;
    EXPECT_EQ(input, DecodeBytewise<Base64DecodeState>(Base64Decode, encoded)) << length;
    EXPECT_EQ(input, DecodeWhole<Base64DecodeState>(Base64DecodeLenient, encoded)) << length;
  }
}

// A pad ends the quantum at whatever phase it is met, and the next character starts a new one.
// "QQ=QUJD" gives 'A' and then "ABC"; without the restart the four bits left from "QQ" would shift
// all that follows.
TEST(Base64DecodeLenientTest, SkipsStrayBytesAndRestartsAfterPadding) {
  const struct {
    const char* encoded;
    const char* plain;
  } cases[] = {
      {"QU JD", "ABC"},         {"Q*U\x80J-D", "ABC"},  {"QQ==QUJD", "AABC"},
      {"QQ=QUJD", "AABC"},      {"QUI=QUJD", "ABABC"},  {"Q=QUJD", "ABC"},  // a lone sextet holds no byte
      {"==QUJD==", "ABC"},      {"Zm9vYmFy", "foobar"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.plain, DecodeWhole<Base64DecodeState>(Base64DecodeLenient, c.encoded)) << c.encoded;
  }
}

TEST(Base64DecodeLenientTest, NoisyStreamsDecodeTheSameHoweverSplit) {
  // Two encoded streams back to back with stray bytes sprinkled in.
  std::string noisy = EncodeBase64("first stream!") + EncodeBase64(RandomBytes(40, 5));
  // The text grows by one with each insertion, but the position moves by 11, so the loop ends.
  // Position 3 gets '*', position 14 the byte 0x9F, and so on in turn.
  for (size_t at = 3; at < noisy.size(); at += 11) noisy.insert(at, 1, (at & 1) != 0 ? '*' : '\x9f');
  ExpectSplitInvariant<Base64DecodeState>(Base64DecodeLenient, noisy);
  // Thirteen bytes leave a remainder of 1, so the first stream ends in "==" and the second is
  // reached only by restarting after the padding.
  EXPECT_EQ("first stream!", DecodeWhole<Base64DecodeState>(Base64DecodeLenient, noisy).substr(0, 13));
}

// ---------------------------------------------------------------------------
// Vector paths: where the processor runs them, they give what the plain
// paths give, byte for byte, whatever the input and however it is cut.

// Runs `work` once with the vector paths allowed and once without.
template <typename Work>
void ExpectSameWithAndWithoutVectors(Work work) {
  // `work` runs twice, so it must build its own codec state and give the same result on each run.
  // The switch stays in force after the call, so it is set back to true before the comparison;
  // otherwise later tests would run without vectors.
  const auto withVectors = work();
  platform::AllowVectorPaths(false);
  const auto plain = work();
  platform::AllowVectorPaths(true);
  EXPECT_TRUE(withVectors == plain);
}

TEST(Base64VectorPathTest, EncodingMatchesThePlainPath) {
  // The lengths lie close around 24 and 28 bytes and around one and two lines of 54, where
  // leftovers begin and line breaks fall. The two long ones keep a block loop running over many
  // lines.
  for (size_t length : {0u, 23u, 24u, 27u, 28u, 29u, 53u, 54u, 55u, 107u, 108u, 109u, 300u, 2900u, 100000u}) {
    const std::string input = RandomBytes(length, static_cast<unsigned>(length) + 11);
    for (size_t piece : {0u, 1u, 16u, 25u, 1000u}) {
      if (piece == 0 && length > 2900) continue;  // one call's output must fit the runner's buffer
      SCOPED_TRACE(std::to_string(length) + " bytes in pieces of " + std::to_string(piece));
      ExpectSameWithAndWithoutVectors([&] { return EncodeBase64(input, piece); });
    }
  }
}

TEST(Base64VectorPathTest, DecodingMatchesThePlainPathOnCleanAndNoisyText) {
  // The fixed seed makes every run insert the same strays at the same places.
  std::mt19937 random(77);
  const std::string clean = EncodeBase64(RandomBytes(20000, 12), 1000);
  std::string unbroken;  // no line breaks: long runs of whole blocks
  for (char c : clean) {
    if (c != '\r' && c != '\n') unbroken += c;
  }
  std::vector<std::string> texts = {clean, unbroken};
  for (int variant = 0; variant < 40; ++variant) {
    std::string noisy = variant % 2 == 0 ? clean : unbroken;
    const int strays = 1 + static_cast<int>(random() % 20);
    for (int k = 0; k < strays; ++k) {
      noisy.insert(random() % noisy.size(), 1, static_cast<char>(random() & 0xFF));  // any byte, '=' included
    }
    texts.push_back(noisy);
  }
  for (const std::string& text : texts) {
    // The cuts must ascend. The middle piece is a single byte, so the long piece after it usually
    // starts partway through a quantum, and a block path has to cope with bits already held.
    const std::vector<size_t> cuts = {text.size() / 3, text.size() / 3 + 1, text.size() / 2 + 5};
    // When a stray fails the strict decoder, a whole call shrinks to "!". The cut run still
    // compares the pieces that did decode, and how decoding goes on after a failure.
    for (auto decode : {Base64Decode, Base64DecodeLenient}) {
      ExpectSameWithAndWithoutVectors([&] { return DecodeWhole<Base64DecodeState>(decode, text); });
      ExpectSameWithAndWithoutVectors([&] { return DecodeCut<Base64DecodeState>(decode, text, cuts); });
    }
  }
}

// The whole text decodes to 3000 bytes, so every capacity here ends the call early. A block store
// may write a full register although fewer of its bytes count; the 64 filler bytes after the room
// would then differ from those of the plain path. The count is compared too, since both paths must
// stop at the same byte.
TEST(Base64VectorPathTest, DecodingIntoTightRoomStopsWhereThePlainPathStops) {
  const std::string text = EncodeBase64(RandomBytes(3000, 13));
  for (int capacity : {0, 1, 23, 24, 31, 32, 33, 100, 2000}) {
    ExpectSameWithAndWithoutVectors([&] {
      Base64DecodeState state{};
      std::vector<unsigned char> out(static_cast<size_t>(capacity) + 64, 0xEE);
      const int count = Base64Decode(Bytes(text), static_cast<int>(text.size()), out.data(), capacity, &state);
      // The bytes past the room stay untouched too.
      return std::make_pair(count, std::string(out.begin(), out.end()));
    });
  }
}

// ---------------------------------------------------------------------------
// Quoted-printable decoding

TEST(QuotedPrintableDecodeTest, Vectors) {
  const struct {
    const char* encoded;
    const char* plain;
  } cases[] = {
      {"a=3Db=3db", "a=b=b"},     // both cases of hex digits
      {"a=\r\nb", "ab"},          // soft line break with CR LF
      {"a=\nbx", "abx"},          // "=" LF is a whole soft line break
      {"=\n\n", "\n"},
      {"a=\rbc", "abc"},          // after "=" CR a byte other than LF is text
      {"a=\r=41", "aA"},
      {"line  \r\nnext", "line  \r\nnext"},  // blanks and hard breaks stay
      {"\xE9t\xE9", "\xE9t\xE9"},            // 8-bit bytes pass
      {"a=G1", "!"},                         // a malformed escape fails the call
      {"a=4G", "!"},
      {"a=4", "a"},                          // an escape cut off waits for more
  };
  // No finish follows, so "a=4" gives just "a": the "=4" stays in the state and is neither an
  // error nor output.
  for (const auto& c : cases) {
    EXPECT_EQ(c.plain, DecodeWhole<QuotedPrintableDecodeState>(QuotedPrintableDecode, c.encoded))
        << c.encoded;
  }
}

// Unlike the strict Base64 decoder, which keeps its phase on failure, this one drops the broken
// escape. The next call on the same state starts with plain text.
TEST(QuotedPrintableDecodeTest, MalformedEscapeResetsThePhase) {
  QuotedPrintableDecodeState state{};
  unsigned char out[8];
  EXPECT_EQ(-1, QuotedPrintableDecode(Bytes("a=G1"), 4, out, 8, &state));
  EXPECT_EQ(0, state.phase);
}

TEST(QuotedPrintableDecodeTest, EscapesAndSoftBreaksSplitAcrossCalls) {
  const struct {
    const char* first;
    const char* second;
    const char* plain;
  } cases[] = {
      {"a=3", "Db", "a=b"},  {"a=", "3Db", "a=b"},   {"a=\r", "\nb", "ab"},
      {"a=\r", "xb", "axb"}, {"a=\n", "bx", "abx"},  {"a=\r\n", "b", "ab"},
  };
  // The state has to tell "=", "=3" and "=\r" apart. After "=\r" an LF in the next call still
  // belongs to the soft break and is swallowed, while 'x' is text; after "=\n" nothing is pending.
  for (const auto& c : cases) {
    const std::string input = std::string(c.first) + c.second;
    EXPECT_EQ(c.plain, DecodeCut<QuotedPrintableDecodeState>(QuotedPrintableDecode, input,
                                                             {std::string(c.first).size()}))
        << c.first << "|" << c.second;
  }
  ExpectSplitInvariant<QuotedPrintableDecodeState>(
      QuotedPrintableDecode, "soft=\r\nbreak=\nhere=\r=3D=3d=E9 and  \r\ntext=\r\n");
}

// The two letters fill the room, so the call stops ahead of "=41" and returns 2.
TEST(QuotedPrintableDecodeTest, StopsWhenTheOutputIsFull) {
  QuotedPrintableDecodeState state{};
  unsigned char out[8] = {};
  EXPECT_EQ(2, QuotedPrintableDecode(Bytes("ab=41cd"), 7, out, 2, &state));
  EXPECT_EQ(0, out[2]);
}

// The byte that breaks an escape is looked at afresh, as it may start another. In "=4=41" the
// second '=' turns "=4" into literal text and then opens "=41", which gives "=4A".
TEST(QuotedPrintableDecodeLenientTest, KeepsMalformedEscapesLiterally) {
  const struct {
    const char* encoded;
    const char* plain;
  } cases[] = {
      {"a=G1b", "a=G1b"}, {"a=4Gb", "a=4Gb"}, {"==41", "=A"},   {"=4=41", "=4A"},
      {"= b", "= b"},     {"a=3Db", "a=b"},   {"a=\nbx", "abx"}, {"a=\r\nb", "ab"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.plain, DecodeWhole<QuotedPrintableDecodeState>(QuotedPrintableDecodeLenient, c.encoded))
        << c.encoded;
  }
  // The text ends in an unfinished "=4". Neither the whole nor the split runs call the finish, so
  // both leave it out and still agree.
  ExpectSplitInvariant<QuotedPrintableDecodeState>(QuotedPrintableDecodeLenient,
                                                   "x=G1=4Z==41=\r\ny=\nz=\rw=4");
}

// At the end of input "=4" can no longer become an escape and is written as it stands, while "="
// and "=\r" count as soft line breaks and give nothing. The phase returns to 0, so the state can
// take a new stream.
TEST(QuotedPrintableDecodeLenientTest, FinishWritesAnEscapeCutOffAtTheEnd) {
  const struct {
    const char* encoded;
    const char* tail;
  } cases[] = {{"a=4", "=4"}, {"a=", ""}, {"a=\r", ""}, {"a", ""}};
  for (const auto& c : cases) {
    QuotedPrintableDecodeState state{};
    unsigned char out[8];
    const int length = static_cast<int>(std::string(c.encoded).size());
    ASSERT_EQ(1, QuotedPrintableDecodeLenient(Bytes(c.encoded), length, out, 8, &state));
    const int count = QuotedPrintableDecodeLenientFinish(&state, out, 8);
    ASSERT_GE(count, 0);
    EXPECT_EQ(c.tail, std::string(reinterpret_cast<char*>(out), static_cast<size_t>(count))) << c.encoded;
    EXPECT_EQ(0, state.phase);
  }
  QuotedPrintableDecodeState state{};
  unsigned char out[2];
  // Nothing is pending here, yet room for one byte is refused: the check does not depend on what
  // would be written.
  EXPECT_EQ(-1, QuotedPrintableDecodeLenientFinish(&state, out, 1));
}

TEST(QuotedPrintableDecodeLenientTest, NeverSplitsALiteralAtTheEndOfRoom) {
  QuotedPrintableDecodeState state{};
  unsigned char out[8] = {};
  // "=4" and then a non-hex byte needs two bytes at once; with one left the
  // call stops before it.
  EXPECT_EQ(1, QuotedPrintableDecodeLenient(Bytes("a=4Z"), 4, out, 2, &state));
  EXPECT_EQ(2, state.phase);
  // The 'Z' was not taken by the first call, so it is passed again. The held "=4" comes out in
  // front of it, three bytes from one byte of input.
  EXPECT_EQ(3, QuotedPrintableDecodeLenient(Bytes("Z"), 1, out, 8, &state));
  EXPECT_EQ("=4Z", std::string(reinterpret_cast<char*>(out), 3));
}

// ---------------------------------------------------------------------------
// Quoted-printable encoding

TEST(QuotedPrintableEncodeTest, Vectors) {
  const struct {
    const char* plain;
    const char* encoded;
  } cases[] = {
      {"a \r\n", "a=20=0D=0A"},  // the blank before CR is escaped
      {"a b\r\n", "a b=0D=0A"},
      {"x ", "x "},              // a final blank stays
      {"a\t\r", "a=09=0D"},
      {"A@B", "A=40B"},
      {"~", "~"},
      {"\t", "=09"},
      {"!\"#$@[\\]^_`{|}=", "=21=22=23=24=40=5B=5C=5D=5E=5F=60=7B=7C=7D=3D"},
      {"%&'()*+,-./:;<>?", "%&'()*+,-./:;<>?"},
      {"\x7F\x80\xFF\x01", "=7F=80=FF=01"},
      {"", ""},
  };
  // CR and LF are escaped like other control bytes, so a bare CR LF in the output can only be part
  // of a soft line break. The line tests rely on this when they split at CR LF.
  for (const auto& c : cases) EXPECT_EQ(c.encoded, EncodeQuotedPrintable(c.plain)) << c.plain;
}

// 200 letters break into 73 + 73 + 54. Stopping short of 76 leaves space for escapes: a line at 72
// characters can take one more, reaching 75, and the "=" of the soft break makes 76.
TEST(QuotedPrintableEncodeTest, SoftLineBreaksKeepLinesToSeventySixCharacters) {
  const std::vector<std::string> lines = Lines(EncodeQuotedPrintable(std::string(200, 'a')));
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(std::string(73, 'a') + "=", lines[0]);
  EXPECT_EQ(std::string(73, 'a') + "=", lines[1]);
  EXPECT_EQ(std::string(54, 'a'), lines[2]);

  for (const std::string& line : Lines(EncodeQuotedPrintable(RandomBytes(5000, 6)))) {
    EXPECT_LE(line.size(), 76u);
  }
}

// The strict decoder is used on purpose here: a malformed escape would show as "!", where the
// lenient one would pass it through as text.
TEST(QuotedPrintableEncodeTest, DecodingTheEncodingGivesTheInput) {
  for (size_t length : {1, 2, 75, 76, 77, 1000, 4096}) {
    const std::string input = RandomBytes(length, static_cast<unsigned>(length) + 100);
    const std::string encoded = EncodeQuotedPrintable(input);
    EXPECT_EQ(input, DecodeWhole<QuotedPrintableDecodeState>(QuotedPrintableDecode, encoded)) << length;
  }
}

TEST(QuotedPrintableEncodeTest, RefusesTooLittleRoomAndNeverWritesPastIt) {
  unsigned char out[64];
  // The room check is length + length / 3, here 6 + 2 = 8, so 7 is refused outright.
  EXPECT_EQ(-1, QuotedPrintableEncode(Bytes("abcdef"), 6, out, 7));
  // Enough by the rule (6 + 2) but not for six escapes: it stops cleanly.
  std::fill(std::begin(out), std::end(out), 0xAA);
  const int count = QuotedPrintableEncode(Bytes("======"), 6, out, 8);
  // Two escapes take six bytes and a third would need nine, so it is left out whole. The count
  // does not reveal that four input bytes remain, which is why callers need room for the worst
  // case.
  EXPECT_EQ(6, count);
  EXPECT_EQ("=3D=3D", std::string(reinterpret_cast<char*>(out), 6));
  EXPECT_EQ(0xAA, out[8]);
}

// ---------------------------------------------------------------------------
// Arguments no caller should pass still give -1 or 0, never a crash.

TEST(CodecArgumentsTest, HugeNegativeAndNullArgumentsFailCleanly) {
  unsigned char in[4] = {'Q', 'U', 'J', 'D'};
  unsigned char out[8];
  Base64EncodeState encode{};
  Base64DecodeState decode{};
  QuotedPrintableDecodeState qp{};

  // INT_MAX + INT_MAX / 3 does not fit 32 bits: the check must not wrap.
  EXPECT_EQ(-1, Base64Encode(in, INT_MAX, out, INT_MAX, &encode));
  // The sum is 2863311529. Wrapped to 32 bits it would be negative, and any room would then seem
  // enough.
  EXPECT_EQ(-1, QuotedPrintableEncode(in, INT_MAX, out, INT_MAX));
  EXPECT_EQ(-1, Base64Encode(in, INT_MAX - 2, out, 8, &encode));
  EXPECT_EQ(-1, Base64Encode(in, 4, out, -1, &encode));
  EXPECT_EQ(-1, QuotedPrintableEncode(in, 4, out, INT_MIN));
  EXPECT_EQ(-1, Base64EncodeFinish(&encode, out, -5));

  // No input, or no room: nothing happens.
  EXPECT_EQ(0, Base64Encode(in, -4, out, 8, &encode));
  EXPECT_EQ(0, QuotedPrintableEncode(in, -4, out, 8));
  EXPECT_EQ(0, Base64Decode(in, -1, out, 8, &decode));
  // The length claims far more than the four bytes of `in`, so these calls have to return on the
  // missing room before they read any input.
  EXPECT_EQ(0, Base64Decode(in, INT_MAX, out, 0, &decode));
  EXPECT_EQ(0, Base64DecodeLenient(in, INT_MAX, out, -1, &decode));
  EXPECT_EQ(0, QuotedPrintableDecode(in, INT_MIN, out, 8, &qp));
  EXPECT_EQ(0, QuotedPrintableDecodeLenient(in, INT_MAX, out, INT_MIN, &qp));

  // Null buffers or states.
  EXPECT_EQ(-1, Base64Encode(nullptr, 4, out, 8, &encode));
  EXPECT_EQ(-1, Base64Encode(in, 4, nullptr, 8, &encode));
  EXPECT_EQ(-1, Base64Encode(in, 4, out, 8, nullptr));
  EXPECT_EQ(-1, Base64EncodeFinish(nullptr, out, 8));
  EXPECT_EQ(-1, Base64EncodeFinish(&encode, nullptr, 8));
  EXPECT_EQ(-1, Base64Decode(nullptr, 4, out, 8, &decode));
  EXPECT_EQ(-1, Base64Decode(in, 4, nullptr, 8, &decode));
  EXPECT_EQ(-1, Base64DecodeLenient(in, 4, out, 8, nullptr));
  EXPECT_EQ(-1, QuotedPrintableDecode(nullptr, 4, out, 8, &qp));
  EXPECT_EQ(-1, QuotedPrintableDecodeLenient(in, 4, nullptr, 8, &qp));
  EXPECT_EQ(-1, QuotedPrintableDecode(in, 4, out, 8, nullptr));
  EXPECT_EQ(-1, QuotedPrintableDecodeLenientFinish(nullptr, out, 8));
  EXPECT_EQ(-1, QuotedPrintableEncode(nullptr, 4, out, 8));
  EXPECT_EQ(-1, QuotedPrintableEncode(in, 4, nullptr, 8));
  // Null pointers are accepted when there is nothing to read or write, in contrast to the calls
  // above with a length of 4. An empty container whose data pointer is null can thus be passed on
  // as it is.
  EXPECT_EQ(0, Base64Decode(nullptr, 0, nullptr, 0, &decode));
  EXPECT_EQ(0, QuotedPrintableEncode(nullptr, 0, nullptr, 0));
}

}  // namespace
}  // namespace ornamail
