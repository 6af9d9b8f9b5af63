/*
 * Checks how the name of an attached file is found in a message part and how the part's content is
 * decoded and written to disk. Each case builds a new part with AddPart, which becomes the current
 * one, and then asks for its name or extracts it. A path given by the caller is used as it is;
 * without one, the name found in the part is reduced to its last component and lands in the
 * current directory. Tests of that second way therefore first change into the fixture's temporary
 * directory, whose listing then shows what was created.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "attach/attach_fixture.h"
#include "ornamail.h"
#include "platform/platform.h"

namespace ornamail_test {
namespace {

struct HeaderLine {
  const char* name;
  const char* value;
};

// Parts pile up in the one message of the fixture. This does no harm between cases because the
// calls under test work on the current part, which is the one added last.
class ExtractTest : public AttachTest {
 protected:
  // Adds a part with the given headers and text; it becomes current.
  void AddPart(const std::vector<HeaderLine>& headers, const std::string& text) {
    // A failed ASSERT leaves only this helper, not the test that called it; the test then goes on
    // with an incomplete part.
    ASSERT_NE(-1, MimeCreateMessagePart(h));
    for (const HeaderLine& header : headers) {
      ASSERT_EQ(1, MimeSetMessageHeaderA(h, header.name, header.value)) << header.name;
    }
    // An empty text is not stored at all, so such a part has headers but no content. The failure
    // case "no text" relies on this.
    if (!text.empty()) {
      ASSERT_GT(MimeSetMessageTextA(h, -1, text.c_str()), 0);
    }
  }

  // The attached name of the current part, or "<none>" with the error.
  std::string Name(int size = 256) {
    std::vector<char> buffer(static_cast<size_t>(size) + 1, 'Z');
    // The error number becomes part of the returned string, so one comparison checks both that no
    // name was found and which error was set.
    if (MimeGetAttachedFileNameA(h, buffer.data(), size) != 1) return "<none " + std::to_string(MimeGetLastError()) + ">";
    return buffer.data();
  }

  unsigned LastError() { return MimeGetLastError(); }
};

// In uuencoded data the first character of a line gives its byte count plus 32: '#' is 35 and
// announces 3 bytes, while the blank before "end" is 32 and announces none, which closes the data.
constexpr char kUuencodedAbc[] = "begin 644 abc.txt\r\n#86)C\r\n \r\nend\r\n";

std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// ---------------------------------------------------------------------------
// Names

TEST_F(ExtractTest, NameSourcesInTheirOrder) {
  struct NameCase {
    const char* label;
    std::vector<HeaderLine> headers;
    std::string text;
    std::string name;
  };
  // The order is the filename of an attachment disposition, the name of the content type, then a
  // begin line in the text. The begin line counts only if an X-Attachments or X-MS-Attachment
  // header is present, and the name is taken from that line, not from the header: value "x" with
  // "begin 644 late.txt" gives "late.txt". Directories are still kept at this stage; extraction
  // removes them.
  const NameCase cases[] = {
      {"disposition", {{"Content-Disposition", "attachment; filename=\"report.pdf\""}}, "", "report.pdf"},
      {"disposition case", {{"Content-Disposition", "ATTACHMENT;FILENAME=r.pdf"}}, "", "r.pdf"},
      {"inline passed over",
       {{"Content-Disposition", "inline; filename=\"x.pdf\""}, {"Content-Type", "application/pdf; name=\"y.pdf\""}},
       "",
       "y.pdf"},
      {"disposition before type",
       {{"Content-Type", "application/pdf; name=\"y.pdf\""}, {"Content-Disposition", "attachment; filename=x.pdf"}},
       "",
       "x.pdf"},
      {"encoded word", {{"Content-Disposition", "attachment; filename=\"=?iso-8859-1?Q?r=E9sum=E9.pdf?=\""}}, "",
       "r\xe9sum\xe9.pdf"},
      {"type before begin line",
       {{"Content-Type", "text/plain; name=t.txt"}, {"X-Attachments", "u.txt"}},
       "begin 644 u.txt\r\n",
       "t.txt"},
      {"begin line", {{"X-Attachments", "notes.txt"}}, "begin 644 notes.txt\r\n", "notes.txt"},
      {"ms begin line", {{"X-MS-Attachment", "notes.txt 0 00-00-1980 00:00"}}, "Hi\r\nbegin 600 b.bin\r\n", "b.bin"},
      {"begin line with tab", {{"X-Attachments", "x"}}, "begin 644\tt.txt\r\n", "t.txt"},
      {"line 64", {{"X-Attachments", "x"}}, Lines(63) + "begin 644 late.txt\r\n", "late.txt"},
      {"directories kept", {{"Content-Disposition", "attachment; filename=\"..\\..\\evil.txt\""}}, "",
       "..\\..\\evil.txt"},
      {"escaped quotes", {{"Content-Disposition", "attachment; filename=\"b\\\"; filename=\\\"other.exe\""}}, "",
       "b\"; filename=\"other.exe"},
      // The extended forms, with charset and language, escapes and
      // sections in any order, win over a plain parameter of the same name.
      {"extended", {{"Content-Disposition", "attachment; filename*=iso-8859-1''Gr%FC%DFe.png"}}, "",
       "Gr\xfc\xdf" "e.png"},
      {"continued",
       {{"Content-Disposition", "attachment; filename*1*=%DF%65.png; filename*0*=iso-8859-1'de'Gr%FC"}}, "",
       "Gr\xfc\xdf" "e.png"},
      {"extended wins", {{"Content-Disposition", "attachment; filename=\"old.png\"; filename*=utf-8''new.png"}}, "",
       "new.png"},
      {"extended type name", {{"Content-Type", "image/png; name*=utf-8''%C3%A9.png"}}, "", "\xc3\xa9.png"},
      {"extended text is not decoded again", {{"Content-Type", "image/png; name*=''=?x?Q?a?=.png"}}, "",
       "=?x?Q?a?=.png"},
  };
  for (const NameCase& c : cases) {
    AddPart(c.headers, c.text);
    EXPECT_EQ(c.name, Name()) << c.label;
  }
}

TEST_F(ExtractTest, TextsThatNameNothing) {
  struct MissCase {
    const char* label;
    std::vector<HeaderLine> headers;
    std::string text;
  };
  // The first case has a proper begin line but no header that marks an attachment. The malformed
  // ones show that "begin" must be in lower case and be followed by three digits and a blank or
  // tab.
  const MissCase cases[] = {
      {"no headers", {}, "begin 644 a.txt\r\n"},
      {"line 65", {{"X-Attachments", "x"}}, Lines(64) + "begin 644 late.txt\r\n"},
      {"two digits", {{"X-Attachments", "x"}}, "begin 64 x.txt\r\n"},
      {"capital", {{"X-Attachments", "x"}}, "Begin 644 x.txt\r\n"},
      {"no blank after mode", {{"X-Attachments", "x"}}, "begin 6444x.txt\r\n"},
      {"type without name", {{"Content-Type", "application/pdf"}}, ""},
  };
  for (const MissCase& c : cases) {
    AddPart(c.headers, c.text);
    EXPECT_EQ("<none 26317>", Name()) << c.label;
  }
}

TEST_F(ExtractTest, ShortBufferGetsTheNameCutWithoutWritingPastIt) {
  AddPart({{"X-Attachments", "x"}}, "begin 644 notes.txt\r\n");
  // A size of 4 leaves room for three characters and the terminator.
  EXPECT_EQ("not", Name(4));
  AddPart({{"Content-Disposition", "attachment; filename=\"report.pdf\""}}, "");
  char buffer[8];
  // The call is told of only 4 of the 8 bytes; the filler shows whether it writes to the rest.
  std::memset(buffer, 'Z', sizeof buffer);
  ASSERT_EQ(1, MimeGetAttachedFileNameA(h, buffer, 4));
  EXPECT_STREQ("rep", buffer);
  EXPECT_EQ(std::string(4, 'Z'), std::string(buffer + 4, 4));
  // A decoded name longer than the buffer is cut, not dropped.
  AddPart({{"Content-Type", "application/pdf; name=\"=?iso-8859-1?Q?r=E9sum=E9.pdf?=\""}}, "");
  // The cut is made after decoding. Cutting the raw "=?iso-8859-1?..." first would leave nothing
  // that could be decoded.
  EXPECT_EQ("r\xe9s", Name(4));
  EXPECT_EQ("", Name(1));
}

TEST_F(ExtractTest, NameErrors) {
  AddPart({{"Content-Disposition", "attachment; filename=a.txt"}}, "");
  char buffer[16];
  EXPECT_EQ(0, MimeGetAttachedFileNameA(h, nullptr, 16));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_PARAMETER), LastError());
  EXPECT_EQ(0, MimeGetAttachedFileNameA(h, buffer, 0));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_PARAMETER), LastError());
  EXPECT_EQ(0, MimeGetAttachedFileNameA(h + 1, buffer, 16));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_HANDLE), LastError());
  while (MimeGetMessagePartCount(h) > 0) MimeDeleteMessagePart(h, 0);
  // With no part left the query reports a missing name, whereas an extraction in the same state
  // reports an invalid part.
  EXPECT_EQ(0, MimeGetAttachedFileNameA(h, buffer, 16));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_FILE_NAME), LastError());
}

// A source that cannot be read for lack of memory ends the search: a name
// from a later source would be the wrong one.
TEST_F(ExtractTest, ANameThatCannotBeReadIsNotReplacedByAnother) {
  // The type's name would be the next choice, so "wrong.bin" appears if the failed read of the
  // disposition is taken for an absent one.
  AddPart({{"Content-Type", "application/octet-stream; name=\"wrong.bin\""},
           {"Content-Disposition", "attachment; filename=\"right.bin\""},
           {"Content-Transfer-Encoding", "base64"}},
          "QUJD\r\n");
  // Without a target the extraction writes to the current directory; only from here can the empty
  // listing prove that no file was made.
  ScopedCurrentDirectory here(files.path());
  ornamail::platform::ArmFault(ornamail::platform::FaultKind::kAllocation, 1, false);  // reading the disposition
  char buffer[64];
  EXPECT_EQ(0, MimeGetAttachedFileNameA(h, buffer, sizeof buffer));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_OUT_OF_MEMORY), LastError());
  // Armed anew, because the extraction looks up the name by itself and must stop at the same
  // point.
  ornamail::platform::ArmFault(ornamail::platform::FaultKind::kAllocation, 1, false);
  EXPECT_EQ(0, MimeExtractFileA(h, nullptr));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_OUT_OF_MEMORY), LastError());
  // Count 0 disarms the fault before the listing and the last extraction, which shows that the
  // same part yields the right name once memory is available.
  ornamail::platform::ArmFault(ornamail::platform::FaultKind::kAllocation, 0, false);
  EXPECT_TRUE(files.Entries().empty());
  ASSERT_EQ(1, MimeExtractFileA(h, nullptr));
  EXPECT_EQ("ABC", ReadFile(files.File("right.bin")));
}

TEST_F(ExtractTest, WideNameIsCutToTheCallersBuffer) {
  AddPart({{"Content-Disposition", "attachment; filename=\"caf\xe9.txt\""}}, "");
  MIMEWCHAR buffer[64];
  ASSERT_EQ(1, MimeGetAttachedFileNameW(h, buffer, 64));
  EXPECT_EQ("caf\xe9.txt", Narrow(buffer));
  MIMEWCHAR small[4] = {'Z', 'Z', 'Z', 'Z'};
  // The size passed is one less than the array, so the last element must keep its 'Z'.
  ASSERT_EQ(1, MimeGetAttachedFileNameW(h, small, 3));
  EXPECT_EQ("ca", Narrow(small));
  EXPECT_EQ('Z', small[3]);
  EXPECT_EQ(0, MimeGetAttachedFileNameW(h, nullptr, 8));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_PARAMETER), LastError());
}

// ---------------------------------------------------------------------------
// Extraction

TEST_F(ExtractTest, EachEncodingIsDecodedIntoTheGivenPath) {
  struct DecodeCase {
    const char* label;
    std::vector<HeaderLine> headers;
    std::string text;
    std::string bytes;
  };
  // A quoted-printable text part is decoded when its text is set, so extraction finds "a=b" ready.
  // An application part stays encoded until extraction, where "=3D" turns into "=" and the "=" at
  // the line end joins the lines: "a=3Db=", then "c", gives "a=bc". Encodings that need no
  // decoding, and unknown ones, are copied byte for byte. The base64 bytes carry their length
  // because they begin with a zero byte.
  const DecodeCase cases[] = {
      {"base64", {{"Content-Transfer-Encoding", "base64"}}, "AAEC/w==\r\n", std::string("\0\1\2\xff", 4)},
      {"uuencode", {{"Content-Transfer-Encoding", "x-uuencode"}}, kUuencodedAbc, "abc"},
      {"qp text decoded on storing", {{"Content-Transfer-Encoding", "quoted-printable"}}, "a=3Db", "a=b"},
      {"qp application",
       {{"Content-Type", "application/octet-stream"}, {"Content-Transfer-Encoding", "quoted-printable"}},
       "a=3Db=\r\nc",
       "a=bc"},
      {"7bit as stored", {}, "plain\r\ntext", "plain\r\ntext"},
      {"8bit as stored", {{"Content-Transfer-Encoding", "8bit"}}, "caf\xe9", "caf\xe9"},
      {"binary as stored", {{"Content-Transfer-Encoding", "binary"}}, "AAEC/w==", "AAEC/w=="},
      {"unknown as stored", {{"Content-Transfer-Encoding", "x-private"}}, "AAEC", "AAEC"},
  };
  // All cases share this path, so each must fully replace the file of the one before.
  const std::string target = files.File("out");
  for (const DecodeCase& c : cases) {
    AddPart(c.headers, c.text);
    const int length = MimeGetContentLength(h);
    ASSERT_EQ(1, MimeExtractFileA(h, target.c_str())) << c.label;
    EXPECT_TRUE(ReadFile(target) == c.bytes) << c.label;
    EXPECT_EQ(length, MimeGetContentLength(h)) << c.label;  // the part is not changed
  }
}

TEST_F(ExtractTest, QuotedPrintableTextPartIsCopiedAsStored) {
  // "=b" is no valid escape and survives the storing step. Extraction must not try to decode the
  // text a second time.
  AddPart({{"Content-Transfer-Encoding", "quoted-printable"}}, "a=b");  // stays undecoded
  ASSERT_EQ("a=b", Text(h));
  ASSERT_EQ(1, MimeExtractFileA(h, files.File("out").c_str()));
  EXPECT_EQ("a=b", ReadFile(files.File("out")));
}

TEST_F(ExtractTest, SevenBitAttachmentWithABeginLineIsUudecoded) {
  // The note before the begin line must be skipped in the decoded file, but kept when the whole
  // text is copied as stored.
  const std::string text = std::string("A short note.\r\n\r\n") + kUuencodedAbc;
  AddPart({{"X-Attachments", "abc.txt"}}, text);
  ASSERT_EQ(1, MimeExtractFileA(h, files.File("out").c_str()));
  EXPECT_EQ("abc", ReadFile(files.File("out")));
  AddPart({}, text);  // no attachment flag: written as stored
  ASSERT_EQ(1, MimeExtractFileA(h, files.File("out").c_str()));
  EXPECT_EQ(text, ReadFile(files.File("out")));
}

TEST_F(ExtractTest, NameFromTheMessageLandsInTheCurrentDirectory) {
  ScopedCurrentDirectory here(files.path());
  struct TargetCase {
    std::vector<HeaderLine> headers;
    std::string text;
    const char* file;
    std::string bytes;
  };
  // Both kinds of slash and a drive prefix end the directory part, on every platform:
  // "..\..\evil.txt" becomes "evil.txt" and "C:temp.txt" becomes "temp.txt". Control bytes are
  // each replaced by an underscore after decoding, so "a", CR, LF, "B" becomes "a__B".
  const TargetCase cases[] = {
      {{{"Content-Disposition", "attachment; filename=\"..\\..\\evil.txt\""},
        {"Content-Transfer-Encoding", "base64"}},
       "ZXZpbA==\r\n", "evil.txt", "evil"},
      {{{"Content-Disposition", "attachment; filename=\"/etc/cron.d/job\""}}, "plain", "job", "plain"},
      {{{"Content-Type", "text/plain; name=\"C:temp.txt\""}}, "drive", "temp.txt", "drive"},
      {{{"X-Attachments", "x"}}, "begin 644 ../../up/abc.txt\r\n#86)C\r\n \r\nend\r\n", "abc.txt", "abc"},
      // Control bytes of a decoded name never reach the file system.
      {{{"Content-Disposition", "attachment; filename=\"=?iso-8859-1?Q?a=0D=0AB?=\""}}, "crlf", "a__B", "crlf"},
      {{{"Content-Type", "text/plain; name=\"=?iso-8859-1?Q?=1B[1m=7F.txt?=\""},
        {"Content-Transfer-Encoding", "base64"}},
       "ZXNj\r\n", "_[1m_.txt", "esc"},
      // The extended form marks a 7bit part as an attachment, too.
      {{{"Content-Disposition", "attachment; filename*0=\"long \"; filename*1*=name%2Etxt"}}, "x", "long name.txt",
       "x"},
  };
  for (const TargetCase& c : cases) {
    AddPart(c.headers, c.text);
    ASSERT_EQ(1, MimeExtractFileA(h, nullptr)) << c.file;
    EXPECT_EQ(c.bytes, ReadFile(c.file)) << c.file;
  }
  // The complete listing is compared, so a file under any additional or unreduced name fails the
  // test as well.
  EXPECT_EQ((std::vector<std::string>{"_[1m_.txt", "a__B", "abc.txt", "evil.txt", "job", "long name.txt", "temp.txt"}),
            files.Entries());
}

// The caller's own target is not the message's to change.
TEST_F(ExtractTest, ATargetGivenByTheCallerIsUsedAsGiven) {
  AddPart({{"Content-Disposition", "attachment; filename=\"safe.txt\""}, {"Content-Transfer-Encoding", "base64"}},
          "Z2l2ZW4=\r\n");
  const std::string name = FileNameOnlyACallerGives();
  ASSERT_EQ(1, MimeExtractFileA(h, files.File(name).c_str()));
  EXPECT_EQ("given", ReadFile(files.File(name)));
  // The target's name is the only entry: the "safe.txt" of the part must not be created beside it.
  EXPECT_EQ((std::vector<std::string>{name}), files.Entries());
}

TEST_F(ExtractTest, NamesThatAreNoFileOfTheirOwnAreRefused) {
  ScopedCurrentDirectory here(files.path());
  // Once directories and drive are removed, nothing usable remains: "dir/.." leaves "..", while
  // "x/" and "C:" leave an empty name.
  const char* names[] = {"..", ".", "", "dir/..", "..\\..", "x/", "C:"};
  for (const char* name : names) {
    // Decoded and stored content are written in different ways, and both must refuse the name.
    for (const char* encoding : {"base64", "7bit"}) {
      const std::string disposition = std::string("attachment; filename=\"") + name + "\"";
      AddPart({{"Content-Disposition", disposition.c_str()}, {"Content-Transfer-Encoding", encoding}}, "ZXZpbA==");
      // An empty target counts as none, just like a null pointer, so the name comes from the part.
      EXPECT_EQ(0, MimeExtractFileA(h, "")) << name << " " << encoding;
      EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_FILE_NAME), LastError()) << name << " " << encoding;
    }
  }
  // The same rule holds for a name that comes from a begin line.
  AddPart({{"X-Attachments", "x"}}, "begin 644 ..\r\n#86)C\r\n \r\nend\r\n");
  EXPECT_EQ(0, MimeExtractFileA(h, nullptr));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_FILE_NAME), LastError());
  EXPECT_TRUE(files.Entries().empty());
}

TEST_F(ExtractTest, UuencodedTextEnds) {
  const std::string target = files.File("out");
  // The final "end" needs no line break.
  AddPart({{"Content-Transfer-Encoding", "x-uuencode"}}, "begin 644 a\r\n#86)C\r\n \r\nend");
  EXPECT_EQ(1, MimeExtractFileA(h, target.c_str()));
  EXPECT_EQ("abc", ReadFile(target));
  // Without the end line the data is there, but the call fails.
  AddPart({{"Content-Transfer-Encoding", "x-uuencode"}}, "begin 644 a\r\n#86)C\r\n \r\n");
  // A missing end line is noticed only after the data has been written. Callers must therefore
  // expect a file at the target even though the call returns 0.
  EXPECT_EQ(0, MimeExtractFileA(h, target.c_str()));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_DECODE_ATTACHMENT), LastError());
  EXPECT_EQ("abc", ReadFile(target));
  // Without a begin line no target is made.
  AddPart({{"Content-Transfer-Encoding", "x-uuencode"}}, "#86)C\r\n \r\nend\r\n");
  // A fresh path is needed here, because the shared target already exists from the steps above.
  EXPECT_EQ(0, MimeExtractFileA(h, files.File("never").c_str()));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_DECODE_ATTACHMENT), LastError());
  EXPECT_FALSE(FileExists(files.File("never")));
}

TEST_F(ExtractTest, ExistingTargetIsOverwritten) {
  // The old content is longer than the new, so a file opened without being emptied would keep a
  // tail of it. The second extraction repeats the check for content that is copied as stored.
  const std::string target = MakeFile("out", "a much longer old content");
  AddPart({{"Content-Transfer-Encoding", "base64"}}, "bmV3\r\n");
  ASSERT_EQ(1, MimeExtractFileA(h, target.c_str()));
  EXPECT_EQ("new", ReadFile(target));
  AddPart({}, "7bit");
  ASSERT_EQ(1, MimeExtractFileA(h, target.c_str()));
  EXPECT_EQ("7bit", ReadFile(target));
}

TEST_F(ExtractTest, ExtractionFailures) {
  ScopedCurrentDirectory here(files.path());
  // The part has a name but no content, and a target is given, so only the missing text can make
  // the call fail.
  AddPart({{"Content-Disposition", "attachment; filename=a.txt"}}, "");
  EXPECT_EQ(0, MimeExtractFileA(h, "out"));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_DECODE_ATTACHMENT), LastError()) << "no text";

  AddPart({}, "unflagged");
  EXPECT_EQ(0, MimeExtractFileA(h, nullptr));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_FILE_NAME), LastError()) << "7bit, no flag";
  AddPart({{"Content-Transfer-Encoding", "base64"}}, "bmV3\r\n");
  EXPECT_EQ(0, MimeExtractFileA(h, ""));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_FILE_NAME), LastError()) << "base64, no name";
  EXPECT_TRUE(files.Entries().empty());

  // The base64 part from above is still the current one. A target that cannot be opened gives a
  // decoding error for encoded content, but a file name error for content copied as stored.
  EXPECT_EQ(0, MimeExtractFileA(h, "no-such-dir/out"));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_DECODE_ATTACHMENT), LastError()) << "encoded target";
  AddPart({}, "plain");
  EXPECT_EQ(0, MimeExtractFileA(h, "no-such-dir/out"));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_FILE_NAME), LastError()) << "unencoded target";

  AddPart({{"Content-Transfer-Encoding", "base64"}}, "bmV3\r\n");
  {
    // Decoding goes through a temporary file, so a temporary directory that does not exist makes
    // it fail even with a good target. The inner block limits the change to this one call.
    ScopedTempDirectory nowhere(files.File("no-such-directory"));
    EXPECT_EQ(0, MimeExtractFileA(h, "out"));
    EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_DECODE_ATTACHMENT), LastError()) << "no temporary file";
  }

  EXPECT_EQ(0, MimeExtractFileA(h + 1, "out"));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_HANDLE), LastError());
  while (MimeGetMessagePartCount(h) > 0) MimeDeleteMessagePart(h, 0);
  // The part is checked before anything else is tried, so no file appears although the target
  // itself is usable.
  EXPECT_EQ(0, MimeExtractFileA(h, "out"));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_PART), LastError());
  EXPECT_FALSE(FileExists("out"));
}

// A W target reaches the file system by its own characters; with no
// target, the W form names the file by the characters of the part's name,
// read in the charset its source names.
TEST_F(ExtractTest, WideTargetsAndNamesKeepTheirCharacters) {
  AddPart({{"Content-Transfer-Encoding", "base64"}}, "bmV3\r\n");
  // The names go from a Latin-1 letter through Cyrillic to a character outside the 16-bit range,
  // which takes two units where wide characters have 16 bits.
  for (const char16_t* name : {u"caf\u00e9.bin", u"\u041f\u0440\u0438\u0432\u0435\u0442.bin", u"\U0001F600.bin"}) {
    const WideString target = Wide(files.path()) + Wide(u"/") + Wide(name);
    ASSERT_EQ(1, MimeExtractFileW(h, target.c_str()));
    // The substitute text keeps a missing file apart from an empty one and shows up in the failure
    // message.
    EXPECT_EQ("new", ReadWideFile(name).value_or("<missing>"));
  }
  // The UTF-8 and the KOI8-R case spell the same Cyrillic name with different bytes, so they agree
  // only if the charset given in the header is used. The last case shows that directories are
  // dropped in the W form, too.
  struct NamedCase {
    const char* disposition;
    const char16_t* name;
  } const named[] = {
      {"attachment; filename*=utf-8''%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82.txt", u"\u041f\u0440\u0438\u0432\u0435\u0442.txt"},
      {"attachment; filename=\"=?utf-8?B?8J+YgC50eHQ=?=\"", u"\U0001F600.txt"},
      {"attachment; filename*=koi8-r''%F0%D2%C9%D7%C5%D4.txt", u"\u041f\u0440\u0438\u0432\u0435\u0442.txt"},
      {"attachment; filename*=iso-8859-1''Gr%FC%DFe.txt", u"Gr\u00fc\u00dfe.txt"},
      {"attachment; filename=../../w.txt", u"w.txt"},
  };
  // Needed from here on because a null target writes to the current directory; the targets above
  // were full paths.
  ScopedCurrentDirectory here(files.path());
  for (const NamedCase& c : named) {
    SCOPED_TRACE(c.disposition);
    AddPart({{"Content-Disposition", c.disposition}}, "wide");
    MIMEWCHAR found[64];
    ASSERT_EQ(1, MimeGetAttachedFileNameW(h, found, 64));
    ASSERT_EQ(1, MimeExtractFileW(h, nullptr));
    EXPECT_EQ("wide", ReadWideFile(c.name).value_or("<missing>"));
  }
}

// A character without its own ANSI form never becomes a look-alike
// separator: "sub" + FULLWIDTH SOLIDUS + "x.bin" names no file in "sub".
TEST_F(ExtractTest, WideTargetGainsNoSeparatorFromLookAlikes) {
  AddPart({{"Content-Transfer-Encoding", "base64"}}, "bmV3\r\n");
  // Must exist beforehand: were a look-alike turned into a separator, the file could then really
  // be created inside it and be noticed below.
  std::filesystem::create_directory(files.File("sub"));
  // FULLWIDTH SOLIDUS, DIVISION SLASH and FULLWIDTH REVERSE SOLIDUS, characters that a lossy
  // conversion may turn into "/" or "\".
  for (const char16_t* lookalike : {u"\uFF0F", u"\u2215", u"\uFF3C"}) {
    const WideString target = Wide(files.File("sub")) + Wide(lookalike) + Wide("x.bin");
    // The result is left unchecked on purpose: the call may make a file beside "sub" or fail, as
    // long as nothing lands inside the directory.
    MimeExtractFileW(h, target.c_str());
  }
  EXPECT_TRUE(std::filesystem::is_empty(files.File("sub")));
}

}  // namespace
}  // namespace ornamail_test
