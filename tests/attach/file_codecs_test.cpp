/*
 * Runs the base64, quoted-printable and uuencode drivers on real files and checks the bytes
 * written, the result codes and which files exist afterwards. A test usually writes its input into
 * the scratch directory, hands paths to a driver and reads the output back; the drivers for memory
 * blocks are held against the file drivers. The fixture must enter the scratch directory before
 * anything is uudecoded, since a begin line's name lands in the current directory. Tests of short
 * memory share one platform-wide countdown that makes a chosen allocation fail, so it goes back to
 * 0 after use.
 */
#include "attach/file_codecs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "attach/path_names.h"
#include "platform/platform.h"
#include "support/platform_expectations.h"
#include "support/test_support.h"

namespace ornamail {
namespace {

using ornamail_test::AllByteValues;
using ornamail_test::FileExists;
using ornamail_test::RandomBytes;
using ornamail_test::ReadFile;
using ornamail_test::ScopedTempDirectory;
using ornamail_test::ScratchDir;
using ornamail_test::WriteFile;

// Each test works in a scratch directory that is also the current directory
// and the temporary directory, so names taken from messages land there, and
// a test can check that nothing was left behind.
class FileCodecsTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp also keeps gtest from running the test body, so without a scratch
  // directory no decoded file can land in the directory the tests were started from.
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    here_.emplace(dir_.path());
    tempDirectory_.emplace(temp_.path());
  }
  // Undone in the reverse order of SetUp, and before the ScratchDir members are destroyed, so the
  // process no longer stands in a directory when it goes away. Clearing the countdown keeps an
  // injected failure from reaching the next test if this one returned early.
  void TearDown() override {
    tempDirectory_.reset();
    here_.reset();
    platform::SetAllocationFailureCountdown(0);
  }

  std::string Path(const std::string& name) const { return dir_.File(name); }
  // Returns the path so that the call can stand inside a driver call: the temporary string lives
  // until the full expression ends, so its c_str() holds for the whole call.
  std::string Write(const std::string& name, const std::string& bytes) const {
    WriteFile(Path(name), bytes);
    return Path(name);
  }
  // Uudecodes `text` into the target named by the begin line.
  int UudecodeText(const std::string& text, const char* target = "") const {
    return UudecodeFile(Write("input.uu", text).c_str(), target);
  }

  ScratchDir dir_;
  ScratchDir temp_;

 private:
  std::optional<ornamail_test::ScopedCurrentDirectory> here_;
  std::optional<ScopedTempDirectory> tempDirectory_;
};

// ---------------------------------------------------------------------------
// Uuencoding layout

// "Cat" is the four characters 0V%T; 45 bytes make one full line (length
// character M).
const std::string kCats = [] {
  std::string s;
  for (int i = 0; i < 15; ++i) s += "Cat";
  return s;
}();
// 'M' is 77, that is 32 plus the 45 bytes of the line. Each group adds 32 to its four six-bit
// values: C, a, t are 43 61 74 in hex, which split into 16, 54, 5 and 52, giving 48, 86, 37 and
// 84, the characters 0V%T.
const std::string kCatsLine = [] {
  std::string s = "M";
  for (int i = 0; i < 15; ++i) s += "0V%T";
  return s;
}();

TEST_F(FileCodecsTest, UuencodesAFullLine) {
  const std::string source = Write("cats", kCats);
  ASSERT_EQ(kDriverSucceeded, UuencodeFile(source.c_str(), Path("out").c_str()));
  EXPECT_EQ("begin 644 " + source + "\r\n" + kCatsLine + "\r\n \r\nend\r\n", ReadFile(Path("out")));
}

TEST_F(FileCodecsTest, UuencodesAShortLastLineCompletedWithZeroBits) {
  const std::string source = Write("cats", kCats + "C");
  ASSERT_EQ(kDriverSucceeded, UuencodeFile(source.c_str(), Path("out").c_str()));
  // The short line's length character is '!', 32 + 1. The byte 43 hex gives the values 16 and,
  // with four zero bits added, 48, hence 0 and P; the two values without data are written as
  // blanks.
  EXPECT_EQ("begin 644 " + source + "\r\n" + kCatsLine + "\r\n!0P  \r\n \r\nend\r\n",
            ReadFile(Path("out")));
}

TEST_F(FileCodecsTest, UuencodesZeroValuesAsBlanks) {
  const std::string source = Write("zeros", std::string(3, '\0'));
  ASSERT_EQ(kDriverSucceeded, UuencodeFile(source.c_str(), Path("out").c_str()));
  EXPECT_EQ("begin 644 " + source + "\r\n#    \r\n \r\nend\r\n", ReadFile(Path("out")));
}

TEST_F(FileCodecsTest, UuencodesAnEmptyFile) {
  const std::string source = Write("empty", "");
  ASSERT_EQ(kDriverSucceeded, UuencodeFile(source.c_str(), Path("out").c_str()));
  EXPECT_EQ("begin 644 " + source + "\r\n \r\nend\r\n", ReadFile(Path("out")));
}

TEST_F(FileCodecsTest, BeginLineNamesTheTextAfterTheLastBackslash) {
  // On Linux the backslash is an ordinary file name byte; on Windows it
  // separates the directory "sub" from the name. Either way the file exists.
  std::filesystem::create_directory(Path("sub"));
  const std::string source = Write("sub\\a.txt", "x");
  ASSERT_EQ(kDriverSucceeded, UuencodeFile(source.c_str(), Path("out").c_str()));
  EXPECT_EQ(0u, ReadFile(Path("out")).rfind("begin 644 a.txt\r\n", 0));
  // Slashes alone are no separator for this name: the path stays whole.
  const std::string slashed = Write("a.txt", "x");
  ASSERT_EQ(kDriverSucceeded, UuencodeFile(slashed.c_str(), Path("out").c_str()));
  EXPECT_EQ(0u, ReadFile(Path("out")).rfind("begin 644 " + slashed + "\r\n", 0));
}

// The begin line is one line that the uudecoder reads whole, whatever the
// file is called: line breaks in the name become '_', and a path too long
// for the decoder's line is cut.
TEST_F(FileCodecsTest, ABeginLineNameNeverBreaksTheEncoding) {
  if (!ornamail_test::FileNamesMayHoldAnyByte()) GTEST_SKIP() << "no such file names here";
  // Six directories of 200 characters make a path of more than 1200, built one level at a time
  // because create_directory makes only the last component.
  std::string deep = dir_.path();
  for (int level = 0; level < 6; ++level) {
    deep += "/" + std::string(200, static_cast<char>('a' + level));
    std::filesystem::create_directory(deep);
  }
  const std::string bytes = RandomBytes(5000, 7);
  for (const std::string& source : {Write("line\nbreak\r.bin", bytes), deep + "/long.bin"}) {
    WriteFile(source, bytes);
    ASSERT_EQ(kDriverSucceeded, UuencodeFile(source.c_str(), Path("out.uu").c_str()));
    const std::string encoded = ReadFile(Path("out.uu"));
    // Cut at the first CR LF, so a lone CR or LF copied from the name would still be inside and
    // fail the next check.
    const std::string beginLine = encoded.substr(0, encoded.find("\r\n"));
    EXPECT_EQ(std::string::npos, beginLine.find_first_of("\r\n"));
    EXPECT_LE(beginLine.size(), static_cast<size_t>(kUudecodeLineSize - 1));
    ASSERT_EQ(kDriverSucceeded, UudecodeFile(Path("out.uu").c_str(), Path("back").c_str()));
    EXPECT_TRUE(bytes == ReadFile(Path("back"))) << source.substr(0, 40);
  }
  ASSERT_EQ(kDriverSucceeded, UuencodeFile(Path("line\nbreak\r.bin").c_str(), Path("out.uu").c_str()));
  EXPECT_EQ(0u, ReadFile(Path("out.uu")).rfind("begin 644 " + dir_.path() + "/line_break_.bin\r\n", 0));
}

// ---------------------------------------------------------------------------
// Base64 layout and round trips

TEST_F(FileCodecsTest, Base64EncodesEmptyFileAsOneLineBreak) {
  ASSERT_EQ(kDriverSucceeded, Base64EncodeFile(Write("empty", "").c_str(), Path("out").c_str()));
  EXPECT_EQ("\r\n", ReadFile(Path("out")));
}

TEST_F(FileCodecsTest, Base64EncodesInLinesOfSeventyTwo) {
  // 109 bytes are two lines of 54 and one byte over. 54 bytes make 72 characters, and the last x,
  // 78 hex, gives the values 30 and 0, written eA and padded with ==.
  ASSERT_EQ(kDriverSucceeded, Base64EncodeFile(Write("in", std::string(109, 'x')).c_str(), Path("out").c_str()));
  std::string line;  // 54 bytes "xxx...": 18 times "eHh4"
  for (int i = 0; i < 18; ++i) line += "eHh4";
  EXPECT_EQ(line + "\r\n" + line + "\r\neA==\r\n", ReadFile(Path("out")));
}

struct RoundTrip {
  const char* name;
  int (*encode)(const platform::Path&, const platform::Path&);
  int (*decode)(const platform::Path&, const platform::Path&);
};

const RoundTrip kRoundTrips[] = {
    {"base64", Base64EncodeFile, Base64DecodeFile},
    {"uuencode", UuencodeFile, UudecodeFile},
};

TEST_F(FileCodecsTest, EncodeThenDecodeGivesTheFileBack) {
  // The large content is 5242887 bytes, which leaves 27 for the last line at 45 bytes a line and
  // also at 54, so it ends in a short line in both encodings.
  const std::string contents[] = {AllByteValues(), RandomBytes(5 * 1024 * 1024 + 7, 1), "x"};
  for (const RoundTrip& trip : kRoundTrips) {
    for (const std::string& content : contents) {
      SCOPED_TRACE(std::string(trip.name) + " of " + std::to_string(content.size()) + " bytes");
      const std::string source = Write("original", content);
      ASSERT_EQ(kDriverSucceeded, trip.encode(source.c_str(), Path("encoded").c_str()));
      ASSERT_EQ(kDriverSucceeded, trip.decode(Path("encoded").c_str(), Path("decoded").c_str()));
      // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
      EXPECT_TRUE(ReadFile(Path("decoded")) == content);
    }
  }
  EXPECT_TRUE(temp_.Entries().empty());  // the drivers make no temporary files
}

// ---------------------------------------------------------------------------
// Lenient base64 and quoted-printable decoding of files

TEST_F(FileCodecsTest, Base64DecodingSkipsStrayBytesWithoutLosingTheirChunk) {
  // 3000 bytes encode to 4112 characters, 56 lines with their breaks, so all the insert positions
  // lie inside the text. They ascend, so a later insertion leaves the earlier stray bytes where
  // they are; odd positions get '*', even ones A0 hex.
  const std::string content = RandomBytes(3000, 2);
  ASSERT_EQ(kDriverSucceeded, Base64EncodeFile(Write("in", content).c_str(), Path("b64").c_str()));
  std::string text = ReadFile(Path("b64"));
  // Stray bytes inside quanta, in several 512-byte chunks.
  for (size_t at : {5u, 700u, 1501u, 2222u, 3333u}) text.insert(at, 1, (at & 1) != 0 ? '*' : '\xA0');
  ASSERT_EQ(kDriverSucceeded, Base64DecodeFile(Write("noisy", text).c_str(), Path("out").c_str()));
  EXPECT_TRUE(ReadFile(Path("out")) == content);
}

TEST_F(FileCodecsTest, Base64DecodingGoesOnAfterPaddingWhereverTheChunksFall) {
  // Streams of one and two bytes back to back: padding inside the text.
  std::string text;
  std::string expected;
  // Pieces of one and two bytes alternate, encoded as two characters and == or three and =. With
  // its CR LF each takes 6 bytes, so 300 of them make 1800 and cross several 512-byte chunks.
  for (int i = 0; i < 300; ++i) {
    const std::string piece = RandomBytes(1 + i % 2, static_cast<unsigned>(i));
    ASSERT_EQ(kDriverSucceeded, Base64EncodeFile(Write("piece", piece).c_str(), Path("b64").c_str()));
    text += ReadFile(Path("b64"));
    expected += piece;
  }
  // Each leading LF is skipped by the decoder but moves the text one byte against the chunks. Six
  // shifts already put a boundary at every place in a 6-byte piece.
  for (size_t shift = 0; shift < 8; ++shift) {
    const std::string shifted = std::string(shift, '\n') + text;
    ASSERT_EQ(kDriverSucceeded, Base64DecodeFile(Write("in", shifted).c_str(), Path("out").c_str()));
    EXPECT_TRUE(ReadFile(Path("out")) == expected) << "shifted by " << shift;
  }
}

TEST_F(FileCodecsTest, QuotedPrintableDecodingKeepsMalformedEscapes) {
  // An = without two hex digits stays as it is, except before a line break, where it joins the
  // lines, and as the very last byte, where it is dropped. In the boundary rows the number of x
  // bytes places the =: after 511 it is the last byte of a 512-byte chunk and its digits come in
  // the next, after 510 the chunk ends one byte later. In the row of 1024 = signs only the last
  // one takes 41, giving A and leaving 1023.
  const struct {
    std::string encoded;
    std::string plain;
  } cases[] = {
      {"a=3Db=\r\nc=\nd", "a=bcd"},
      {"bad =G1 and =4Z stay", "bad =G1 and =4Z stay"},
      {"cut off at the end=4", "cut off at the end=4"},
      {"soft break at the end=", "soft break at the end"},
      // The same escapes across the 512-byte chunk boundaries.
      {std::string(510, 'x') + "=\r\ny", std::string(510, 'x') + "y"},
      {std::string(511, 'x') + "=\r\ny", std::string(511, 'x') + "y"},
      {std::string(511, 'x') + "=3Dy", std::string(511, 'x') + "=y"},
      {std::string(510, 'x') + "=4Zy", std::string(510, 'x') + "=4Zy"},
      {std::string(511, 'x') + "=4Zy", std::string(511, 'x') + "=4Zy"},
      {std::string(1024, '=') + "41", std::string(1023, '=') + "A"},
      // And across the boundaries of larger reads.
      {std::string(32767, 'x') + "=3Dy", std::string(32767, 'x') + "=y"},
      {std::string(32766, 'x') + "=4Zy", std::string(32766, 'x') + "=4Zy"},
      {std::string(32767, 'x') + "=\r\ny", std::string(32767, 'x') + "y"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(kDriverSucceeded, QuotedPrintableDecodeFile(Write("in", c.encoded).c_str(), Path("out").c_str()));
    EXPECT_EQ(c.plain, ReadFile(Path("out"))) << c.encoded.substr(0, 40);
  }
}

// ---------------------------------------------------------------------------
// Uudecoding

const std::string kCatsUu = "begin 644 cats.txt\r\n" + kCatsLine + "\r\n!0P  \r\n \r\nend\r\n";

TEST_F(FileCodecsTest, UudecodeNeedsTheEndLineButNotItsLineBreak) {
  // The short line stays decodable with its trailing blanks stripped, and with backquotes, which
  // count as zero like blanks. The end word must be in lower case.
  const struct {
    std::string text;
    int result;
  } cases[] = {
      {kCatsUu, kDriverSucceeded},
      {kCatsUu.substr(0, kCatsUu.size() - 2), kDriverSucceeded},  // "end" without CR LF
      {"notes first\nbegin 644 cats.txt\n" + kCatsLine + "\n!0P  \n \nend\n", kDriverSucceeded},
      {"begin 644 cats.txt\r\n" + kCatsLine + "\r\n!0P\r\n\r\nend", kDriverSucceeded},  // blanks stripped
      {"begin 644 cats.txt\r\n" + kCatsLine + "\r\n!0P``\r\n`\r\nend\r\n", kDriverSucceeded},
      {"begin 644 cats.txt\r\n" + kCatsLine + "\r\n!0P  \r\n \r\nEND\r\n", kDriverFailed},
      {"begin 644 cats.txt\r\n" + kCatsLine + "\r\n!0P  \r\n \r\n", kDriverFailed},  // no end line
  };
  for (const auto& c : cases) {
    // Without the removal, the file from the previous case would satisfy the content check below.
    std::filesystem::remove(Path("cats.txt"));
    EXPECT_EQ(c.result, UudecodeText(c.text)) << c.text;
    EXPECT_EQ(kCats + "C", ReadFile(Path("cats.txt"))) << c.text;  // all data, also on failure
  }
}

TEST_F(FileCodecsTest, UudecodeKeepsWhatItDecodedWhenTheInputBreaksOff) {
  EXPECT_EQ(kDriverFailed, UudecodeText("begin 644 cats.txt\r\n" + kCatsLine + "\r\n"));
  EXPECT_EQ(kCats, ReadFile(Path("cats.txt")));
}

TEST_F(FileCodecsTest, UudecodeWithoutBeginLineCreatesNothing) {
  EXPECT_EQ(kDriverFailed, UudecodeText("Begin 644 x.bin\r\nbegin644 y.bin\r\n \r\nend\r\n"));
  EXPECT_EQ((std::vector<std::string>{"input.uu"}), dir_.Entries());
}

TEST_F(FileCodecsTest, UudecodeUsesAGivenTargetName) {
  ASSERT_EQ(kDriverSucceeded, UudecodeText(kCatsUu, Path("chosen").c_str()));
  EXPECT_EQ(kCats + "C", ReadFile(Path("chosen")));
  EXPECT_FALSE(FileExists(Path("cats.txt")));
}

TEST_F(FileCodecsTest, UudecodeWritesOnlyIntoTheCurrentDirectory) {
  // Whatever stands before the last slash, backslash or drive colon is dropped, so C:evil.txt and
  // /etc/evil.txt both become evil.txt, and control bytes turn into '_'. The last name is split
  // into two literals because \x01b would be read as one hex escape.
  const struct {
    const char* beginLine;
    const char* created;
  } cases[] = {
      {"begin 600 x.bin", "x.bin"},
      {"begin   644\tspaced name.txt", "spaced name.txt"},
      {"begin 644 ../../evil.txt", "evil.txt"},
      {"begin 644 ..\\..\\evil.txt", "evil.txt"},
      {"begin 644 C:\\Windows\\evil.txt", "evil.txt"},
      {"begin 644 C:evil.txt", "evil.txt"},
      {"begin 644 /etc/evil.txt", "evil.txt"},
      {"begin 644 a\x01" "b\x7f", "a_b_"},
  };
  for (const auto& c : cases) {
    // Several cases create the same evil.txt, so each one starts without it.
    std::filesystem::remove(Path(c.created));
    ASSERT_EQ(kDriverSucceeded, UudecodeText(std::string(c.beginLine) + "\r\n#0V%T\r\n \r\nend\r\n"))
        << c.beginLine;
    EXPECT_EQ("Cat", ReadFile(Path(c.created))) << c.beginLine;
  }
  EXPECT_FALSE(FileExists(dir_.path() + "/../evil.txt"));
}

TEST_F(FileCodecsTest, UudecodeRefusesNamesThatNameNoFile) {
  // Once directory and drive are cut off, nothing, a dot or two dots remain, none of which can
  // name a file. The refusal has its own result code, apart from kDriverFailed, and comes before
  // anything is created.
  for (const char* name : {"", ".", "..", "dir/..", "C:", "dir\\", "a/."}) {
    EXPECT_EQ(kUudecodeNameRefused, UudecodeText(std::string("begin 644 ") + name + "\r\n#0V%T\r\n \r\nend\r\n"))
        << name;
  }
  EXPECT_EQ((std::vector<std::string>{"input.uu"}), dir_.Entries());
}

// ---------------------------------------------------------------------------
// Encoding into memory and decoding from memory

// The bytes an encoder into memory gives for the file at `path`, told that
// the file has `claimedSize` bytes.
using BlockEncoder = int (*)(const platform::Path&, int64_t, platform::MemoryBlock**, int64_t*);

// The uuencoder into memory with the begin line's name the file encoder
// takes from the path.
int UuencodeToBlockByPath(const platform::Path& path, int64_t size, platform::MemoryBlock** block, int64_t* length) {
  // A null path is passed on with a null name, so the name is never looked for in a null text and
  // the encoder itself has to refuse it.
  return UuencodeFileToBlock(path, path.text != nullptr ? UuencodeNameOfPath(path.text) : nullptr, size, block, length);
}

std::string EncodeToBlock(BlockEncoder encode,
                          const std::string& path, int64_t claimedSize) {
  // The caller gets a copy, and the block is unlocked and freed here. A null block ends the helper
  // with a text that no encoding equals, so the comparison in the test fails instead of a null
  // block being locked.
  platform::MemoryBlock* block = nullptr;
  int64_t length = -1;
  EXPECT_EQ(kDriverSucceeded, encode(path.c_str(), claimedSize, &block, &length));
  if (block == nullptr) return "<no block>";
  EXPECT_EQ(static_cast<size_t>(length), platform::BlockSize(block)) << "the block holds the encoded bytes alone";
  const unsigned char* bytes = platform::BlockLock(block);
  std::string encoded(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
  platform::BlockUnlock(block);
  platform::BlockFree(block);
  return encoded;
}

TEST_F(FileCodecsTest, EncodingIntoMemoryGivesTheBytesOfTheFileEncoders) {
  const struct {
    const char* name;
    int (*toFile)(const platform::Path&, const platform::Path&);
    BlockEncoder toBlock;
  } encoders[] = {{"base64", Base64EncodeFile, Base64EncodeFileToBlock}, {"uuencode", UuencodeFile, UuencodeToBlockByPath}};
  std::vector<std::string> contents;
  // Sizes 0 to 120 reach both sides of the full lines, 45 and 90 bytes for uuencode, 54 and 108
  // for base64, and every remainder of three.
  for (size_t size = 0; size <= 120; ++size) contents.push_back(RandomBytes(size, static_cast<unsigned>(size)));
  contents.push_back(RandomBytes(3 * 1024 * 1024 + 1, 9));
  for (const auto& encoder : encoders) {
    for (const std::string& content : contents) {
      SCOPED_TRACE(std::string(encoder.name) + " of " + std::to_string(content.size()) + " bytes");
      const std::string source = Write("original", content);
      ASSERT_EQ(kDriverSucceeded, encoder.toFile(source.c_str(), Path("encoded").c_str()));
      const std::string expected = ReadFile(Path("encoded"));
      const int64_t size = static_cast<int64_t>(content.size());
      EXPECT_TRUE(EncodeToBlock(encoder.toBlock, source, size) == expected);
      // A file that is not the size it was said to be is encoded whole all the same.
      EXPECT_TRUE(EncodeToBlock(encoder.toBlock, source, size / 2) == expected);
      EXPECT_TRUE(EncodeToBlock(encoder.toBlock, source, size * 3 + 100) == expected);
    }
  }
}

TEST_F(FileCodecsTest, DecodingFromMemoryGivesTheBytesOfTheFileDecoders) {
  const std::string data = RandomBytes(100 * 1000, 4);
  ASSERT_EQ(kDriverSucceeded, Base64EncodeFile(Write("data", data).c_str(), Path("b64").c_str()));
  ASSERT_EQ(kDriverSucceeded, UuencodeFile(Path("data").c_str(), Path("uu").c_str()));
  const std::string base64 = ReadFile(Path("b64"));
  // The noisy text holds ABC, D and ABC again once the two stray bytes are skipped. Its literal is
  // split after A0 hex because the next character, A, is a hex digit too. Taking 5 characters off
  // kCatsUu removes exactly end and its CR LF.
  const struct {
    const char* name;
    int (*fromFile)(const platform::Path&, const platform::Path&);
    int (*fromMemory)(const unsigned char*, size_t, const platform::Path&);
    std::string text;
  } cases[] = {
      {"base64", Base64DecodeFile, Base64DecodeToFile, base64},
      {"noisy base64", Base64DecodeFile, Base64DecodeToFile, "QU*JD\r\nR\xA0" "A==QUJD"},
      {"quoted-printable", QuotedPrintableDecodeFile, QuotedPrintableDecodeToFile, "a=3Db=\r\nc =G1 end=4"},
      {"uuencode", UudecodeFile, UudecodeToFile, ReadFile(Path("uu"))},
      {"uuencode without its end line", UudecodeFile, UudecodeToFile, kCatsUu.substr(0, kCatsUu.size() - 5)},
      {"no begin line", UudecodeFile, UudecodeToFile, "nothing here\r\n"},
      {"empty", Base64DecodeFile, Base64DecodeToFile, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int fromFile = c.fromFile(Write("in", c.text).c_str(), Path("from-file").c_str());
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(c.text.data());
    EXPECT_EQ(fromFile, c.fromMemory(bytes, c.text.size(), Path("from-memory").c_str()));
    EXPECT_EQ(FileExists(Path("from-file")), FileExists(Path("from-memory")));
    if (FileExists(Path("from-file"))) {
      EXPECT_TRUE(ReadFile(Path("from-file")) == ReadFile(Path("from-memory")));
    }
    // Otherwise a case that creates nothing would find the files of an earlier one.
    std::filesystem::remove(Path("from-file"));
    std::filesystem::remove(Path("from-memory"));
  }
  EXPECT_TRUE(temp_.Entries().empty());
}

TEST_F(FileCodecsTest, MemoryDriversFailCleanly) {
  const std::string source = Write("in", "data");
  platform::MemoryBlock* block = nullptr;
  int64_t length = 0;
  for (BlockEncoder encode : {Base64EncodeFileToBlock, UuencodeToBlockByPath}) {
    EXPECT_EQ(kDriverFailed, encode(Path("missing").c_str(), 4, &block, &length));
    EXPECT_EQ(kDriverFailed, encode(nullptr, 4, &block, &length));
    EXPECT_EQ(kDriverFailed, encode(dir_.path().c_str(), 4, &block, &length)) << "a directory does not read";
    // The countdown names the allocation that fails: the first is for the working buffers, the
    // second for the block, and with a claimed size of 0 the third is for growing it. It is set
    // again before each call, so counting starts afresh.
    platform::SetAllocationFailureCountdown(1);
    EXPECT_EQ(kDriverFailed, encode(source.c_str(), 4, &block, &length)) << "no buffers";
    platform::SetAllocationFailureCountdown(2);
    EXPECT_EQ(kDriverNoBlock, encode(source.c_str(), 4, &block, &length)) << "no block";
    platform::SetAllocationFailureCountdown(3);
    EXPECT_EQ(kDriverNoBlock, encode(source.c_str(), 0, &block, &length)) << "the block cannot grow";
    platform::SetAllocationFailureCountdown(0);
  }
  EXPECT_EQ(nullptr, block);
  const unsigned char text[] = "bmV3\r\n";
  for (auto decode : {Base64DecodeToFile, QuotedPrintableDecodeToFile, UudecodeToFile}) {
    EXPECT_EQ(kDriverFailed, decode(text, 6, Path("no-such-dir/out").c_str()));
    EXPECT_EQ(kDriverFailed, decode(nullptr, 6, Path("out").c_str()));
    platform::SetAllocationFailureCountdown(1);
    EXPECT_EQ(kDriverFailed, decode(text, 6, Path("out").c_str()));
    platform::SetAllocationFailureCountdown(0);
    EXPECT_FALSE(FileExists(Path("out")));
  }
}

// ---------------------------------------------------------------------------
// Failures of files and memory

TEST_F(FileCodecsTest, MissingSourceOrUncreatableTargetFails) {
  const std::string source = Write("in", "data");
  const std::string missing = Path("missing");
  const std::string uncreatable = Path("no-such-dir/out");
  // UudecodeFile is left out here: the source has no begin line, so it would fail before the
  // target mattered. It gets a valid input further down.
  for (auto driver : {Base64EncodeFile, UuencodeFile, Base64DecodeFile, QuotedPrintableDecodeFile}) {
    EXPECT_EQ(kDriverFailed, driver(missing.c_str(), Path("out").c_str()));
    EXPECT_FALSE(FileExists(Path("out")));
    EXPECT_EQ(kDriverFailed, driver(source.c_str(), uncreatable.c_str()));
    EXPECT_EQ(kDriverFailed, driver(nullptr, Path("out").c_str()));
    EXPECT_EQ(kDriverFailed, driver(source.c_str(), nullptr));
  }
  EXPECT_EQ(kDriverFailed, UudecodeFile(missing.c_str(), ""));
  EXPECT_EQ(kDriverFailed, UudecodeFile(nullptr, ""));
  Write("in.uu", kCatsUu);
  EXPECT_EQ(kDriverFailed, UudecodeFile(Path("in.uu").c_str(), uncreatable.c_str()));
}

TEST_F(FileCodecsTest, ReadAndWriteErrorsAreFailures) {
  // Reading a directory fails; /dev/full takes no bytes.
  const std::string source = Write("in", kCatsUu);
  for (auto driver : {Base64EncodeFile, UuencodeFile, Base64DecodeFile, QuotedPrintableDecodeFile, UudecodeFile}) {
    EXPECT_EQ(kDriverFailed, driver(dir_.path().c_str(), Path("out").c_str()));
    if (FileExists("/dev/full")) {
      EXPECT_EQ(kDriverFailed, driver(source.c_str(), "/dev/full"));
    }
  }
}

TEST_F(FileCodecsTest, ShortMemoryFailsBeforeTheTargetIsCreated) {
  const std::string source = Write("in", kCatsUu);
  for (auto driver : {Base64EncodeFile, UuencodeFile, Base64DecodeFile, QuotedPrintableDecodeFile, UudecodeFile}) {
    // The first allocation fails, so a driver that opened its target before getting its buffers
    // would leave an empty file behind.
    platform::SetAllocationFailureCountdown(1);
    EXPECT_EQ(kDriverFailed, driver(source.c_str(), Path("out").c_str()));
    platform::SetAllocationFailureCountdown(0);
    EXPECT_FALSE(FileExists(Path("out")));
  }
}

// ---------------------------------------------------------------------------
// ReadTextLine

// Every line ReadTextLine gives for `text`, read through a window of
// `window` bytes with a line buffer of `size`; "<null>" ends the list.
std::vector<std::string> ReadLines(const std::string& path, size_t window, int size) {
  platform::File* file = platform::FileOpenRead(path.c_str());
  EXPECT_NE(nullptr, file);
  // The reader works on this buffer through a bare pointer, so it has to live as long as the
  // reader. In the line buffer, a size of 8 leaves room for 7 characters and the terminating zero.
  std::vector<unsigned char> windowBuffer(window);
  std::vector<char> line(static_cast<size_t>(size));
  FileReader reader(file, windowBuffer.data(), window);
  std::vector<std::string> lines;
  int64_t offset = 0;
  while (ReadTextLine(&reader, line.data(), size, &offset) != nullptr) lines.push_back(line.data());
  lines.push_back("<null>");
  platform::FileClose(file);
  return lines;
}

TEST_F(FileCodecsTest, ReadTextLineSplitsAtEachKindOfLineBreak) {
  using Lines = std::vector<std::string>;
  // After four the first CR ends the line, and the CR LF behind it makes an empty one; two LFs
  // after five do the same. The text after the last break still counts as a line.
  const std::string path = Write("lines", "one\r\ntwo\nthree\rfour\r\r\nfive\n\nlast");
  const Lines expected = {"one", "two", "three", "four", "", "five", "", "last", "<null>"};
  EXPECT_EQ(expected, ReadLines(path, 64 * 1024, kUudecodeLineSize));
  // The text has 32 bytes, so a window of 9 is filled at least four times, and the longest line,
  // five characters, still fits a buffer of 8.
  EXPECT_EQ(expected, ReadLines(path, 9, 8));  // refilled over and over
  EXPECT_EQ((Lines{"<null>"}), ReadLines(Write("empty", ""), 16, 8));
}

TEST_F(FileCodecsTest, ReadTextLineTakesLinesUpToItsBuffer) {
  using Lines = std::vector<std::string>;
  const std::string longest(kUudecodeLineSize - 1, 'x');
  // The CR of a longest line is the last byte that fits; its LF still goes.
  EXPECT_EQ((Lines{longest, "next", "<null>"}),
            ReadLines(Write("a", longest + "\r\nnext"), 64 * 1024, kUudecodeLineSize));
  EXPECT_EQ((Lines{longest, "<null>"}), ReadLines(Write("b", longest), 64 * 1024, kUudecodeLineSize));
  // One character too many gives null, just as the end of the input does, and no shortened line
  // comes back. The second file shows the same without a line break.
  EXPECT_EQ((Lines{"<null>"}), ReadLines(Write("c", longest + "x\r\n"), 64 * 1024, kUudecodeLineSize));
  EXPECT_EQ((Lines{"<null>"}), ReadLines(Write("d", longest + "x"), 64 * 1024, kUudecodeLineSize));
}

}  // namespace
}  // namespace ornamail
