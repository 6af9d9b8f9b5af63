// Import and export: the exact layout export writes (header order, trace
// fields, folding, delimiters, quoted-printable bodies), round trips,
// import from files and the clipboard, the failure rows, and a pass over
// the corpus of real messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/message_store.h"
#include "core/text_util.h"
#include "io/import_export.h"
#include "platform/platform.h"
#include "support/message_dump.h"
#include "support/test_support.h"

namespace {

using ornamail::MessagePart;
using ornamail::MessageRecord;
using ornamail_test::ClipboardText;
using ornamail_test::CorpusAvailable;
using ornamail_test::ScopedTempDirectory;
using ornamail_test::CorpusFiles;
using ornamail_test::DumpMessage;
using ornamail_test::ExportText;
using ornamail_test::FileExists;
using ornamail_test::Header;
using ornamail_test::ImportText;
using ornamail_test::MessageTest;
using ornamail_test::ParseWhole;
using ornamail_test::PartText;
using ornamail_test::PutOnClipboard;
using ornamail_test::ReadFile;
using ornamail_test::ScopedEnvironment;
using ornamail_test::ScratchDir;
using ornamail_test::StoredValue;
using ornamail_test::Wide;
using ornamail_test::WideString;
using ornamail_test::WriteFile;

MessageRecord* Record(MessageHandle h) { return ornamail::ValidateHandle(h); }
unsigned LastError() { return MimeGetLastError(); }

const std::string kDefaultFields =
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=us-ascii\r\n"
    "Content-Transfer-Encoding: 7bit\r\n";
const std::string kPartDefaults =
    "Content-Type: text/plain; charset=us-ascii\r\n"
    "Content-Transfer-Encoding: 7bit\r\n";

void SetText(MessageHandle h, int part, const char* text) {
  ASSERT_NE(-1, MimeSetMessagePart(h, part));
  ASSERT_LT(0, MimeSetMessageTextA(h, -1, text));
}

// Replaces the stored value of a field directly, as if it had reached the
// list without being encoded.
void SetStoredValue(MessageHandle h, int part, const char* name, const char* value) {
  for (ornamail::HeaderField* f = Record(h)->parts[part]->headerHead; f != nullptr; f = f->next) {
    if (f->name == nullptr || !ornamail::EqualsIgnoreCase(f->name, name)) continue;
    if (f->displayValue != f->value) ornamail::platform::Free(f->displayValue);
    ornamail::platform::Free(f->value);
    f->value = ornamail::CopyString(value);
    f->displayValue = nullptr;
    return;
  }
  FAIL() << "no field " << name;
}

// ---------------------------------------------------------------------------
// Layout

TEST_F(MessageTest, ASimpleMessageIsWrittenInTheHeaderWriteOrder) {
  ScratchDir dir;
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", "Greeting"));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "To", "b@example.com"));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "From", "a@example.com"));
  SetText(h, 0, "Hi\r\n");
  EXPECT_EQ("From: a@example.com\r\nTo: b@example.com\r\nSubject: Greeting\r\n" + kDefaultFields + "\r\nHi\r\n",
            ExportText(h, dir));
}

TEST_F(MessageTest, OtherFieldsComeFirstAndTraceFieldsAreLeftOutOnPartZeroOnly) {
  ScratchDir dir;
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", "multipart/mixed; boundary=B"));
  for (const char* name : {"Received", "Status", "X-Mailer", "Return-Path", "X-Custom", "X400-Received", "From"}) {
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, name, name));
  }
  ASSERT_EQ(1, MimeCreateMessagePart(h));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Received", "in part one"));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Return-Path", "p1"));
  EXPECT_EQ(
      "X-Custom: X-Custom\r\n"
      "X-Mailer: X-Mailer\r\n"
      "From: From\r\n"
      "MIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=B\r\n"
      "Content-Transfer-Encoding: 7bit\r\n"
      "Status: Status\r\n"
      "\r\n"
      "\r\n--B\r\n" +
          kPartDefaults +
          "Received: in part one\r\n"
          "Return-Path: p1\r\n"
          "\r\n"
          "\r\n--B--\r\n",
      ExportText(h, dir));
}

TEST_F(MessageTest, LongValuesAreFoldedAtWhiteSpacePastSeventyTwoBytes) {
  ScratchDir dir;
  const std::string nineByteWords = [] {
    std::string v;
    for (int i = 0; i < 10; ++i) v += std::string(9, static_cast<char>('a' + i)) + " ";
    return v;  // 100 bytes, the last a blank
  }();
  const std::string a72(72, 'a');
  struct Case {
    std::string value;
    std::string written;  // the Subject line(s) export writes
  };
  const Case cases[] = {
      {std::string(71, 'x'), std::string(71, 'x') + "\r\n"},
      {std::string(71, 'x') + " y", std::string(71, 'x') + " y\r\n"},
      {std::string(72, 'x'), std::string(72, 'x') + "\r\n"},
      {std::string(300, 'x'), std::string(300, 'x') + "\r\n"},
      {nineByteWords, nineByteWords.substr(0, 79) + "\r\n " + nineByteWords.substr(80) + "\r\n"},
      {a72 + "  " + "bbb", a72 + " \r\n bbb\r\n"},
      {std::string(80, 'x') + " \t ", std::string(80, 'x') + "\r\n"},
      {std::string(73, 'x') + " " + std::string(73, 'y') + " z",
       std::string(73, 'x') + "\r\n " + std::string(73, 'y') + "\r\n z\r\n"},
      // Never inside a double-quoted string, where a fold would read back
      // as one blank; after it, folding goes on.
      {"\"" + a72 + "  b\" c", "\"" + a72 + "  b\"\r\n c\r\n"},
      {"\"a\\\" " + a72 + " b\" c", "\"a\\\" " + a72 + " b\"\r\n c\r\n"},
      {"\"" + a72 + " unclosed", "\"" + a72 + " unclosed\r\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", c.value.c_str()));
    EXPECT_EQ("Subject: " + c.written + kDefaultFields + "\r\n", ExportText(h, dir)) << c.value;
  }
}

TEST_F(MessageTest, LineBreaksInValuesAreAlwaysWrittenAsOneFold) {
  ScratchDir dir;
  struct Case {
    const char* stored;
    const char* written;
  };
  const Case cases[] = {
      {"x\r\nBcc: evil@example.com", "x\r\n Bcc: evil@example.com\r\n"},
      {"a \t\r\n\t b", "a\r\n b\r\n"},
      {"a\nb\rc", "a\r\n b\r\n c\r\n"},
      {"tail\r\n", "tail\r\n"},
      {"\r\nlead", "\r\n lead\r\n"},
      {"\"in\r\nquotes\"", "\"in\r\n quotes\"\r\n"},
  };
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", "placeholder"));
  for (const Case& c : cases) {
    SetStoredValue(h, 0, "Subject", c.stored);
    EXPECT_EQ(std::string("Subject: ") + c.written + kDefaultFields + "\r\n", ExportText(h, dir)) << c.stored;
  }
  // Whichever way the value reached the list, it comes back as one field.
  MessageHandle other = MimeCreateMessage();
  for (bool direct : {false, true}) {
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", "x\r\nBcc: evil@example.com"));
    if (direct) SetStoredValue(h, 0, "Subject", "x\r\nBcc: evil@example.com");
    ASSERT_EQ(1, MimeExportMessageA(h, dir.File("injected").c_str()));
    ASSERT_EQ(1, MimeImportMessageA(other, dir.File("injected").c_str()));
    EXPECT_EQ("x Bcc: evil@example.com", Header(other, "Subject")) << direct;
    EXPECT_EQ(nullptr, MimeGetMessageHeaderA(other, "Bcc")) << direct;
  }
  MimeDeleteMessage(other);
}

TEST_F(MessageTest, MultipartPartsFollowTheirDelimiters) {
  ScratchDir dir;
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", "multipart/mixed; boundary=B"));
  SetText(h, 0, "preamble\r\n");
  ASSERT_EQ(1, MimeCreateMessagePart(h));
  SetText(h, 1, "one");
  ASSERT_EQ(2, MimeCreateMessagePart(h));
  SetText(h, 2, "two\r\n");
  EXPECT_EQ("MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=B\r\nContent-Transfer-Encoding: 7bit\r\n"
            "\r\npreamble\r\n"
            "\r\n--B\r\n" + kPartDefaults + "\r\none"
            "\r\n--B\r\n" + kPartDefaults + "\r\ntwo\r\n"
            "\r\n--B--\r\n",
            ExportText(h, dir));
  // Parts exist but part 0 is not multipart: only part 0 is written.
  ASSERT_NE(-1, MimeSetMessagePart(h, 0));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", "text/plain"));
  EXPECT_EQ("MIME-Version: 1.0\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\npreamble\r\n",
            ExportText(h, dir));
}

TEST_F(MessageTest, NestedLevelsAreClosedInnermostFirst) {
  ScratchDir dir;
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", "multipart/mixed; boundary=A"));
  ASSERT_EQ(1, MimeCreateMessagePart(h));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", "multipart/alternative; boundary=B"));
  ASSERT_EQ(2, MimeCreateMessagePart(h));
  SetText(h, 2, "two");
  ASSERT_EQ(3, MimeCreateMessagePart(h));
  SetText(h, 3, "three");
  const std::string written = ExportText(h, dir);
  const std::string part1 = "Content-Type: multipart/alternative; boundary=B\r\nContent-Transfer-Encoding: 7bit\r\n";
  EXPECT_EQ("MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=A\r\nContent-Transfer-Encoding: 7bit\r\n"
            "\r\n"
            "\r\n--A\r\n" + part1 + "\r\n"
            "\r\n--B\r\n" + kPartDefaults + "\r\ntwo"
            "\r\n--B\r\n" + kPartDefaults + "\r\nthree"
            "\r\n--B--\r\n"
            "\r\n--A--\r\n",
            written);
}

TEST_F(MessageTest, PartsAreWrittenUnderTheBoundaryTheyWereCreatedWith) {
  ScratchDir dir;
  // A nested multipart B is closed and another, C, opens at the same depth:
  // C's push takes the slot that held B.
  const std::string text =
      "Content-Type: multipart/mixed; boundary=A\r\n\r\n"
      "--A\r\nContent-Type: multipart/alternative; boundary=B\r\n\r\n"
      "--B\r\n\r\nb1\r\n--B\r\n\r\nb2\r\n--B--\r\n"
      "--A\r\nContent-Type: multipart/related; boundary=C\r\n\r\n"
      "--C\r\n\r\nc1\r\n--C--\r\n"
      "--A--\r\n";
  ASSERT_EQ(1, ImportText(h, dir, text));
  ASSERT_EQ(6, MimeGetMessagePartCount(h));
  ASSERT_STREQ("C", Record(h)->boundaries[1]);
  const std::string written = ExportText(h, dir);
  EXPECT_EQ("MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=A\r\nContent-Transfer-Encoding: 7bit\r\n"
            "\r\n"
            "\r\n--A\r\nContent-Type: multipart/alternative; boundary=B\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
            "\r\n--B\r\n" + kPartDefaults + "\r\nb1"
            "\r\n--B\r\n" + kPartDefaults + "\r\nb2"
            "\r\n--B--\r\n"
            "\r\n--A\r\nContent-Type: multipart/related; boundary=C\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
            "\r\n--C\r\n" + kPartDefaults + "\r\nc1"
            "\r\n--C--\r\n"
            "\r\n--A--\r\n",
            written);
  // Read back, the structure is the same.
  MessageHandle again = MimeCreateMessage();
  ASSERT_EQ(1, ImportText(again, dir, written, "again.eml"));
  ASSERT_EQ(6, MimeGetMessagePartCount(again));
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Record(h)->parts[i]->boundaryLevel, Record(again)->parts[i]->boundaryLevel) << i;
  }
  EXPECT_EQ("c1", PartText(again, 5));
  MimeDeleteMessage(again);
}

// Every multipart part written declares the boundary of the delimiter lines
// under it, also when a later Content-Type line replaced the one whose
// boundary the parser used: the message reads back with the same parts,
// and is written the same way again.
TEST_F(MessageTest, ExportWritesTheDelimitersOfTheDeclaredBoundary) {
  ScratchDir dir;
  const std::string texts[] = {
      "Content-Type: multipart/mixed; boundary=X\r\nContent-Type: text/plain\r\n\r\n"
      "--X\r\n\r\nbody\r\n--X--\r\n",
      // A nested multipart without parts of its own is closed after its
      // body, or its boundary would take in the delimiters after it.
      "Content-Type: multipart/mixed; boundary=A\r\n\r\n--A\r\n"
      "Content-Type: multipart/alternative; boundary=B\r\n\r\ninner text\r\n--A--\r\nepilogue\r\n",
      // A quoted boundary holding two blanks, in a line long enough to fold.
      "Content-Type: multipart/mixed; charset=us-ascii; boundary=\"0123456789 abcdefghijklmnopqrstuvwxyz:=?  \"\r\n\r\n"
      "--0123456789 abcdefghijklmnopqrstuvwxyz:=?  \r\n\r\none\r\n"
      "--0123456789 abcdefghijklmnopqrstuvwxyz:=?  --\r\n",
      // A boundary of 8-bit bytes is written as it stands: as encoded
      // words it would no longer name its delimiter lines.
      "Content-Type: multipart/mixed; boundary=\"" + std::string(42, '\xfe') + "\"\r\n\r\n--" + std::string(42, '\xfe') +
          "\r\n\r\none\r\n--" + std::string(42, '\xfe') + "\r\n\r\ntwo\r\n--" + std::string(42, '\xfe') + "--\r\n",
  };
  for (const std::string& text : texts) {
    ASSERT_EQ(1, ImportText(h, dir, text));
    const std::string first = ExportText(h, dir, "first.eml");
    MessageHandle copy = MimeCreateMessage();
    ASSERT_EQ(1, ImportText(copy, dir, first, "copy.eml"));
    EXPECT_EQ(MimeGetMessagePartCount(h), MimeGetMessagePartCount(copy)) << first;
    for (int i = 0; i < MimeGetMessagePartCount(h); ++i) EXPECT_EQ(PartText(h, i), PartText(copy, i)) << first;
    EXPECT_EQ(first, ExportText(copy, dir, "second.eml"));
    MimeDeleteMessage(copy);
  }
}

TEST_F(MessageTest, QuotedPrintableTextBodiesAreWrittenEncoded) {
  ScratchDir dir;
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Transfer-Encoding", "quoted-printable"));
  SetText(h, 0, "a=b");
  EXPECT_EQ("MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n\r\na=3Db",
            ExportText(h, dir));
  ASSERT_EQ(1, MimeResetMessage(h));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", "multipart/mixed; boundary=B"));
  ASSERT_EQ(1, MimeCreateMessagePart(h));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Transfer-Encoding", "quoted-printable"));
  SetText(h, 1, "a=b");
  ASSERT_EQ(2, MimeCreateMessagePart(h));  // not text: written as stored
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", "application/octet-stream"));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Transfer-Encoding", "quoted-printable"));
  SetText(h, 2, "a=b");
  const std::string written = ExportText(h, dir);
  EXPECT_NE(std::string::npos, written.find("quoted-printable\r\n\r\na=3Db\r\n--B\r\n"));
  EXPECT_NE(std::string::npos, written.find("quoted-printable\r\n\r\na=b\r\n--B--\r\n"));
}

TEST_F(MessageTest, ExportChangesNothingInTheMessage) {
  ScratchDir dir;
  ASSERT_EQ(1, ParseWhole(h, "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\n\r\nx\r\n--B\r\n\r\ny\r\n"));
  ASSERT_NE(-1, MimeSetMessagePart(h, 1));
  const std::string before = DumpMessage(h);
  ASSERT_NE("<failed>", ExportText(h, dir));
  EXPECT_EQ(before, DumpMessage(h));
}

// ---------------------------------------------------------------------------
// Round trips

// Field names and readable values of part `index`, sorted for part 0
// (export reorders it) and without its trace fields.
std::vector<std::string> FieldsOf(MessageHandle h, int index) {
  std::vector<std::string> fields;
  int previous = MimeSetMessagePart(h, index);
  char name[256];
  static char value[1 << 16];
  for (int more = MimeGetFirstMessageHeaderA(h, name, sizeof(name), value, sizeof(value)); more == 1;
       more = MimeGetNextMessageHeaderA(h, name, sizeof(name), value, sizeof(value))) {
    if (index == 0 && (ornamail::EqualsIgnoreCase(name, "Received") || ornamail::EqualsIgnoreCase(name, "Return-Path") ||
                       ornamail::EqualsIgnoreCase(name, "X400-Received"))) {
      continue;
    }
    fields.push_back(std::string(name) + ": " + value);
  }
  MimeSetMessagePart(h, previous);
  if (index == 0) std::sort(fields.begin(), fields.end());
  return fields;
}

TEST_F(MessageTest, AComposedMessageComesBackFromItsExport) {
  ScratchDir dir;
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "From", "Ann <ann@example.com>"));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", "Caf\xe9 au lait, a subject long enough to be folded when written out"));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "X-Custom", "custom"));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", "multipart/mixed; boundary=\"=_outer\""));
  SetText(h, 0, "This is a multi-part message.\r\n");
  ASSERT_EQ(1, MimeCreateMessagePart(h));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", "text/plain; charset=iso-8859-1"));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Transfer-Encoding", "quoted-printable"));
  const std::string longLine = "caf\xe9 = " + std::string(3000, 'w') + " end";
  SetText(h, 1, (longLine + "\r\nsecond line\r\n").c_str());
  ASSERT_EQ(2, MimeCreateMessagePart(h));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", "application/octet-stream; name=\"a.bin\""));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Transfer-Encoding", "base64"));
  SetText(h, 2, "AAECAwQFBgcICQoLDA0ODw==\r\n");
  ASSERT_EQ(1, MimeExportMessageA(h, dir.File("composed.eml").c_str()));

  MessageHandle copy = MimeCreateMessage();
  ASSERT_EQ(1, MimeImportMessageA(copy, dir.File("composed.eml").c_str()));
  ASSERT_EQ(3, MimeGetMessagePartCount(copy));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(FieldsOf(h, i), FieldsOf(copy, i)) << i;
    // The line break before each delimiter belongs to the delimiter, so
    // every text comes back byte for byte.
    EXPECT_EQ(PartText(h, i), PartText(copy, i)) << i;
    EXPECT_EQ(Record(h)->parts[i]->boundaryLevel, Record(copy)->parts[i]->boundaryLevel) << i;
  }
  MimeDeleteMessage(copy);
}

// The layout written for a received message reads back as the same
// message, so exporting it again gives the same bytes: texts ending with
// and without a line break, an empty part, an epilogue, a quoted-printable
// body (written as one line with its line breaks escaped).
TEST_F(MessageTest, ExportingAnImportAgainGivesTheSameBytes) {
  ScratchDir dir;
  ASSERT_EQ(1, ImportText(h, dir,
                          "Subject: s\r\nContent-Type: multipart/mixed; boundary=B\r\n\r\npre\r\n"
                          "--B\r\n\r\none\r\n--B\r\nX-Part: two\r\n\r\ntwo\r\n\r\n--B\r\n\r\n--B\r\n"
                          "Content-Transfer-Encoding: quoted-printable\r\n\r\nq=3D1\r\nsoft=\r\nbreak\r\n"
                          "--B--\r\nepilogue\r\n"));
  ASSERT_EQ(5, MimeGetMessagePartCount(h));
  const char* texts[] = {"pre\r\nepilogue\r\n", "one", "two\r\n", "", "q=1\r\nsoftbreak"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(texts[i], PartText(h, i)) << i;
  const std::string first = ExportText(h, dir, "first.eml");
  MessageHandle copy = MimeCreateMessage();
  ASSERT_EQ(1, MimeImportMessageA(copy, dir.File("first.eml").c_str()));
  EXPECT_EQ(DumpMessage(h), DumpMessage(copy));
  EXPECT_EQ(first, ExportText(copy, dir, "second.eml"));
  MimeDeleteMessage(copy);
}

// ---------------------------------------------------------------------------
// Import

TEST_F(MessageTest, AnEmptyFileImportsAsAResetMessage) {
  ScratchDir dir;
  MessageHandle fresh = MimeCreateMessage();
  const std::string expected = DumpMessage(fresh);
  MimeDeleteMessage(fresh);
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", "gone"));
  ASSERT_EQ(1, ImportText(h, dir, ""));
  EXPECT_EQ(expected, DumpMessage(h));
}

TEST_F(MessageTest, ImportRefusesWhatIsNotARegularFileAndResetsFirst) {
  ScratchDir dir;
  for (std::string path : {dir.path(), dir.File("missing.eml"), std::string("/dev/null")}) {
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", "gone"));
    EXPECT_EQ(0, MimeImportMessageA(h, path.c_str())) << path;
    EXPECT_EQ(unsigned(MIME_ERROR_IMPORT_MESSAGE), LastError()) << path;
    EXPECT_EQ("", Header(h, "Subject")) << path;
    EXPECT_EQ(1, MimeGetMessagePartCount(h));
  }
  EXPECT_EQ(0, MimeImportMessageA(h + 1, dir.File("missing.eml").c_str()));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HANDLE), LastError());
}

#if defined(__linux__)
TEST_F(MessageTest, AFileThatFailsToReadIsNotReportedAsImported) {
  // A regular file by its status whose first read fails.
  EXPECT_EQ(0, MimeImportMessageA(h, "/proc/self/mem"));
  EXPECT_EQ(unsigned(MIME_ERROR_IMPORT_MESSAGE), LastError());
}
#endif

TEST_F(MessageTest, ZeroBytesInAFileAreSkippedAndNothingAfterThemIsLost) {
  ScratchDir dir;
  std::string text = std::string("Subject: a\0b\r\n\r\nbo\0dy\r\n", 23) + std::string(2000, 'z') + "\r\n";
  ASSERT_EQ(1, ImportText(h, dir, text));
  EXPECT_EQ("ab", StoredValue(h, 0, "Subject"));
  EXPECT_EQ("body\r\n" + std::string(2000, 'z') + "\r\n", PartText(h, 0));
}

TEST_F(MessageTest, ALastLineWithoutLineEndIsStoredWithoutOne) {
  ScratchDir dir;
  ASSERT_EQ(1, ImportText(h, dir, "Subject: s\r\n\r\nno line end"));
  EXPECT_EQ("no line end", PartText(h, 0));
  // A quoted-printable body as export writes it: its line breaks escaped,
  // no line break of its own at the end.
  ASSERT_EQ(1, ImportText(h, dir, "Content-Transfer-Encoding: quoted-printable\r\n\r\na=0D=0Ab=0D=0A"));
  EXPECT_EQ("a\r\nb\r\n", PartText(h, 0));
  ASSERT_EQ(1, ImportText(h, dir, "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\n\r\nx\r\n--B--"));
  EXPECT_EQ(2, MimeGetMessagePartCount(h));
  EXPECT_EQ("x", PartText(h, 1));
  for (const char* text : {"Subject: s\r\n\r\nBody\r\n", "Subject: s\n\nBody\n"}) {
    ASSERT_EQ(1, ImportText(h, dir, text));
    EXPECT_EQ("Body\r\n", PartText(h, 0)) << text;
  }
  ASSERT_EQ(1, ImportText(h, dir, "Subject: s\r\n" + std::string(5000, 'x')));  // a long last line
  EXPECT_EQ("s " + std::string(5000, 'x'), StoredValue(h, 0, "Subject"));
}

TEST(ImportGrowthStepTest, AboutASixteenthOfTheSourceInWholeKilobytes) {
  const std::pair<int64_t, int32_t> rows[] = {
      {0, 1024},          {15357, 1024},     {15358, 2048},      {16382, 2048},
      {32766, 3072},      {1000000, 63488},  {1031165, 64512},   {1031166, 65536},
      {1048576, 65536},   {int64_t(1) << 40, 65536},
  };
  for (const auto& row : rows) EXPECT_EQ(row.second, ornamail::ImportTextGrowthStep(row.first)) << row.first;
}

TEST_F(MessageTest, ImportSetsTheGrowthStepFromTheFileSize) {
  ScratchDir dir;
  const std::string text = "Subject: s\r\n\r\n" + std::string(40000, 'x');
  ASSERT_EQ(1, ImportText(h, dir, text));
  EXPECT_EQ(ornamail::ImportTextGrowthStep(static_cast<int64_t>(text.size())), Record(h)->textGrowthStep);
  EXPECT_EQ(3072, Record(h)->textGrowthStep);
}

TEST_F(MessageTest, TheParsersFailureEndsTheImportWithItsError) {
  ScratchDir dir;
  ASSERT_EQ(0, ImportText(h, dir, "Subject: kept\r\n: no name\r\nTo: never\r\n"));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HEADER), LastError());
  EXPECT_EQ("kept", StoredValue(h, 0, "Subject"));
  EXPECT_EQ("<none>", StoredValue(h, 0, "To"));
}

// The dump with each part's text capacity and the message's growth state,
// all of which an import into a used message must set as a new one would.
std::string DumpWithCapacities(MessageHandle h) {
  std::string out = DumpMessage(h);
  const MessageRecord* m = Record(h);
  out += "growth " + std::to_string(m->textGrowthStep) + " " + std::to_string(m->textGrowthCount) + "\n";
  for (int i = 0; i < m->partCount; ++i) out += "capacity " + std::to_string(m->parts[i]->textCapacity) + "\n";
  return out;
}

TEST_F(MessageTest, ImportingIntoAUsedMessageGivesWhatANewMessageGets) {
  ScratchDir dir;
  const std::string big = "Content-Type: multipart/mixed; boundary=B\r\n\r\npreamble\r\n--B\r\n\r\n" +
                          std::string(300000, 'a') + "\r\n--B\r\n\r\nsmall\r\n--B--\r\n";
  const std::string manyParts = "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\n\r\none\r\n--B\r\n"
                                "Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                                "a=3Db\r\n--B\r\n\r\n" + std::string(70000, 'c') + "\r\n--B\r\n\r\nfour\r\n--B--\r\n";
  const std::string texts[] = {big, "Subject: small\r\n\r\nx\r\n", manyParts, big, "Subject: kept\r\n: bad\r\n", big, ""};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    const int imported = ImportText(h, dir, text);
    const MessageHandle fresh = MimeCreateMessage();
    EXPECT_EQ(ImportText(fresh, dir, text), imported);
    EXPECT_EQ(DumpWithCapacities(fresh), DumpWithCapacities(h));
    MimeDeleteMessage(fresh);
    for (ornamail::platform::MemoryBlock* spare : Record(h)->spareTextBlocks) EXPECT_EQ(nullptr, spare);
  }
}

TEST_F(MessageTest, TheCurrentPartAfterImportIsWhatTheParserLeft) {
  ScratchDir dir;
  ASSERT_EQ(1, ImportText(h, dir, "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\n\r\nx\r\n--B\r\n\r\ny\r\n"));
  EXPECT_EQ(2, MimeGetMessagePart(h));
  ASSERT_EQ(1, ImportText(h, dir, "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\n\r\nx\r\n--B--\r\n"));
  EXPECT_EQ(0, MimeGetMessagePart(h));
}

// W file names reach the file by their own characters, whatever the ANSI
// code page holds.
TEST_F(MessageTest, WideFormsTakeWideFileNames) {
  ScratchDir dir;
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", "wide"));
  for (const std::u16string name : {u"caf\u00e9.eml", u"\u041f\u0440\u0438\u0432\u0435\u0442.eml", u"\U0001F600.eml"}) {
    const WideString path = Wide(dir.path()) + Wide(u"/") + Wide(name.c_str());
    ASSERT_EQ(1, MimeExportMessageW(h, path.c_str()));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path()) / std::filesystem::path(name)));
    MessageHandle other = MimeCreateMessage();
    ASSERT_EQ(1, MimeImportMessageW(other, path.c_str()));
    EXPECT_EQ("wide", Header(other, "Subject"));
    MimeDeleteMessage(other);
  }
}

// ---------------------------------------------------------------------------
// Export failures

TEST_F(MessageTest, ExportFailureRows) {
  ScratchDir dir;
  const std::string target = dir.File("target.eml");
  EXPECT_EQ(0, MimeExportMessageA(h + 1, target.c_str()));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HANDLE), LastError());
  EXPECT_EQ(0, MimeExportMessageA(h, dir.File("no/such/dir.eml").c_str()));
  EXPECT_EQ(unsigned(MIME_ERROR_EXPORT_MESSAGE), LastError());
  EXPECT_EQ(0, MimeExportMessageA(h, dir.path().c_str()));
  EXPECT_EQ(unsigned(MIME_ERROR_EXPORT_MESSAGE), LastError());
  ASSERT_EQ(1, MimeDeleteMessagePart(h, 0));
  EXPECT_EQ(0, MimeExportMessageA(h, target.c_str()));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_PART), LastError());
  EXPECT_FALSE(FileExists(target));
}

TEST_F(MessageTest, AMultipartMessageWithoutItsBoundaryTouchesNoFile) {
  ScratchDir dir;
  ScratchDir temp;
  ScopedTempDirectory tmpdir(temp.path());
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", "multipart/mixed"));
  ASSERT_EQ(nullptr, Record(h)->boundaries[0]);
  for (const char* name : {"named", ""}) {
    const std::string path = *name != 0 ? dir.File(name) : std::string();
    EXPECT_EQ(0, MimeExportMessageA(h, path.c_str())) << name;
    EXPECT_EQ(unsigned(MIME_ERROR_INVALID_BOUNDARY), LastError()) << name;
  }
  EXPECT_TRUE(dir.Entries().empty());
  EXPECT_TRUE(temp.Entries().empty());
}

TEST_F(MessageTest, ADelimiterWithoutABoundaryFailsBeforeAnyFileIsMade) {
  ScratchDir dir;
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", "multipart/mixed; boundary=A"));
  ASSERT_EQ(1, MimeCreateMessagePart(h));
  MessagePart* part = Record(h)->parts[1];
  ornamail::platform::Free(part->creationBoundary);
  part->creationBoundary = nullptr;
  part->boundaryLevel = 3;  // a level whose slot holds nothing
  EXPECT_EQ(0, MimeExportMessageA(h, dir.File("x.eml").c_str()));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_BOUNDARY), LastError());
  part->boundaryLevel = 4000;  // outside the slots
  EXPECT_EQ(0, MimeExportMessageA(h, dir.File("x.eml").c_str()));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_BOUNDARY), LastError());
  EXPECT_TRUE(dir.Entries().empty());
  part->boundaryLevel = 0;  // falls back to the slot's boundary
  EXPECT_NE(std::string::npos, ExportText(h, dir).find("\r\n--A\r\n"));
}

#if defined(__linux__)
TEST_F(MessageTest, AWriteErrorFailsTheExport) {
  SetText(h, 0, "body\r\n");
  EXPECT_EQ(0, MimeExportMessageA(h, "/dev/full"));
  EXPECT_EQ(unsigned(MIME_ERROR_EXPORT_MESSAGE), LastError());
  // Also when the body is larger than the export buffer.
  SetText(h, 0, std::string(200000, 'b').c_str());
  EXPECT_EQ(0, MimeExportMessageA(h, "/dev/full"));
  EXPECT_EQ(unsigned(MIME_ERROR_EXPORT_MESSAGE), LastError());
}
#endif

TEST_F(MessageTest, ExportWithoutMemoryFailsCleanlyAndLeavesNoTemporaryFile) {
  ScratchDir dir;
  ScratchDir temp;
  ScopedTempDirectory tmpdir(temp.path());
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Transfer-Encoding", "quoted-printable"));
  SetText(h, 0, "a=b\r\n");
  for (const std::string& target : {dir.File("m.eml"), std::string()}) {
    int failures = 0;
    for (int countdown = 1; countdown < 6; ++countdown) {
      ornamail::platform::SetAllocationFailureCountdown(countdown);
      int result = MimeExportMessageA(h, target.c_str());
      unsigned error = LastError();
      ornamail::platform::SetAllocationFailureCountdown(0);
      if (result == 0) {
        ++failures;
        EXPECT_EQ(unsigned(MIME_ERROR_OUT_OF_MEMORY), error) << target << " " << countdown;
      }
      EXPECT_TRUE(temp.Entries().empty()) << countdown;
    }
    EXPECT_GT(failures, 0) << target;
  }
}

// ---------------------------------------------------------------------------
// The clipboard

TEST_F(MessageTest, ExportToTheClipboardAndImportFromIt) {
  ScratchDir dir;
  ScratchDir temp;
  ScopedTempDirectory tmpdir(temp.path());
  ASSERT_EQ(1, ParseWhole(h, "Subject: via clipboard\r\nContent-Type: multipart/mixed; boundary=B\r\n\r\n"
                             "--B\r\n\r\npart one\r\n--B--\r\n"));
  const std::string expected = ExportText(h, dir);
  ASSERT_EQ(1, MimeExportMessageA(h, nullptr));
  std::pair<std::string, size_t> clip = ClipboardText();
  EXPECT_EQ(expected, clip.first);
  EXPECT_EQ(expected.size() + 1, clip.second);  // the text ends with a zero byte
  EXPECT_TRUE(temp.Entries().empty());          // no temporary file is left

  MessageHandle other = MimeCreateMessage();
  ASSERT_EQ(1, MimeImportMessageA(other, ""));
  EXPECT_EQ("via clipboard", Header(other, "Subject"));
  ASSERT_EQ(2, MimeGetMessagePartCount(other));
  EXPECT_EQ("part one", PartText(other, 1));
  EXPECT_EQ(clip, ClipboardText());  // import leaves the clipboard as it was
  ASSERT_EQ(1, MimeImportMessageW(other, nullptr));
  EXPECT_EQ(2, MimeGetMessagePartCount(other));
  MimeDeleteMessage(other);
}

TEST_F(MessageTest, ClipboardTextEndsAtItsFirstZeroByte) {
  const char text[] = "Subject: before\r\n\r\nkept\r\n\0lost\r\n";
  PutOnClipboard(std::string(text, sizeof(text) - 1));
  ASSERT_EQ(1, MimeImportMessageA(h, nullptr));
  EXPECT_EQ("kept\r\n", PartText(h, 0));
  PutOnClipboard(std::string(5000, 'q'));  // one long line, fed in pieces
  ASSERT_EQ(1, MimeImportMessageA(h, nullptr));
  EXPECT_EQ("7bit " + std::string(5000, 'q'), StoredValue(h, 0, "Content-Transfer-Encoding"));
}

TEST_F(MessageTest, ABusyOrEmptyClipboardFailsClearly) {
  ScratchDir temp;
  ScopedTempDirectory tmpdir(temp.path());
  ASSERT_TRUE(ornamail::platform::ClipboardOpen());  // someone else holds it
  EXPECT_EQ(0, MimeExportMessageA(h, nullptr));
  EXPECT_EQ(unsigned(MIME_ERROR_CLIPBOARD), LastError());
  EXPECT_EQ(0, MimeImportMessageA(h, nullptr));
  EXPECT_EQ(unsigned(MIME_ERROR_CLIPBOARD), LastError());
  EXPECT_TRUE(ornamail::platform::ClipboardEmpty());
  ornamail::platform::ClipboardClose();
  EXPECT_TRUE(temp.Entries().empty());
  EXPECT_EQ(0, MimeImportMessageA(h, nullptr));
  EXPECT_EQ(unsigned(MIME_ERROR_IMPORT_MESSAGE), LastError());
}

TEST_F(MessageTest, ExportToTheClipboardNeedsATemporaryDirectory) {
  ScratchDir temp;
  ScopedTempDirectory tmpdir(temp.File("missing"));
  EXPECT_EQ(0, MimeExportMessageA(h, nullptr));
  EXPECT_EQ(unsigned(MIME_ERROR_EXPORT_MESSAGE), LastError());
}

// ---------------------------------------------------------------------------
// The corpus

// Part levels of a message, one number per part.
std::vector<int> LevelsOf(MessageHandle h) {
  std::vector<int> levels;
  MessageRecord* m = Record(h);
  for (int i = 0; i < m->partCount; ++i) levels.push_back(m->parts[i]->boundaryLevel);
  return levels;
}

// A value with every run of white space made one blank, as folding and
// unfolding leave it.
std::string Unfolded(const std::string& value) {
  std::string out;
  for (unsigned char c : value) {
    if (ornamail::IsWhiteSpace(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += static_cast<char>(c);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The stored fields of part `index` (the wire form, white space runs made
// one blank), sorted for part 0 (export reorders it) and without its trace
// fields.
std::vector<std::string> StoredFieldsOf(MessageHandle h, int index) {
  std::vector<std::string> fields;
  for (ornamail::HeaderField* f = Record(h)->parts[index]->headerHead; f != nullptr; f = f->next) {
    if (f->name == nullptr) continue;
    if (index == 0 && (ornamail::EqualsIgnoreCase(f->name, "Received") || ornamail::EqualsIgnoreCase(f->name, "Return-Path") ||
                       ornamail::EqualsIgnoreCase(f->name, "X400-Received"))) {
      continue;
    }
    fields.push_back(std::string(f->name) + ": " + Unfolded(f->value));
  }
  if (index == 0) std::sort(fields.begin(), fields.end());
  return fields;
}

// Checks that part `index` of `copy` has the text of `original`'s, and
// every field of it with the same stored value (a field deleted from a part
// comes back with its default, so `copy` may have more).
void ExpectSamePart(MessageHandle original, MessageHandle copy, int index, const std::string& file) {
  const std::vector<std::string> theirs = StoredFieldsOf(copy, index);
  for (const std::string& field : StoredFieldsOf(original, index)) {
    EXPECT_NE(theirs.end(), std::find(theirs.begin(), theirs.end(), field)) << file << " part " << index << ": " << field;
  }
  EXPECT_EQ(PartText(original, index), PartText(copy, index)) << file << " part " << index;
}

// Malformed messages that the layout cannot carry:
//  - 020 and 021: in a nested part, a later non-multipart Content-Type
//    replaces a multipart one whose boundary was pushed already, so the
//    parts opened under it have no container that declares it, and their
//    delimiters read back as text;
//  - thirdparty 004: an empty Content-Transfer-Encoding line removes a
//    part's default field, which the part gets again when it is read back.
const char* const kUnstableCorpusMessages[] = {"mp-malformed/020.eml", "mp-malformed/021.eml", "mp-thirdparty/004.eml"};

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), std::string::npos, tail) == 0;
}

bool IsKnownUnstable(const std::string& file) {
  for (const char* name : kUnstableCorpusMessages) {
    if (EndsWith(file, name)) return true;
  }
  return false;
}

// Every real message imports or fails with a clear code. What imports and
// exports is stable on its second cycle: the re-import of its export has
// the same parts, texts and fields, and exporting it again gives the same
// bytes. The messages that are not are exactly the known ones.
using CorpusTest = MessageTest;

TEST_F(CorpusTest, EveryMessageIsStableOnItsSecondCycle) {
  if (!CorpusAvailable()) GTEST_SKIP() << "no corpus";
  ScratchDir dir;
  MessageHandle copy = MimeCreateMessage();
  int imported = 0;
  std::vector<std::string> unstable;
  std::vector<std::string> notExported;
  const std::string first = dir.File("first.eml");
  const std::string second = dir.File("second.eml");
  for (const char* folder : {"m4j", "mk-messages", "mp-legacy", "mp-malformed", "mp-rfc", "mp-thirdparty", "bench"}) {
    for (const std::string& file : CorpusFiles(folder)) {
      if (MimeImportMessageA(h, file.c_str()) == 0) {
        unsigned error = LastError();
        EXPECT_TRUE(error == MIME_ERROR_PARSE_MESSAGE || error == MIME_ERROR_INVALID_HEADER ||
                    error == MIME_ERROR_INVALID_PART)
            << file << " " << error;
        continue;
      }
      ++imported;
      if (MimeExportMessageA(h, first.c_str()) == 0) {
        EXPECT_EQ(unsigned(MIME_ERROR_INVALID_BOUNDARY), LastError()) << file;
        notExported.push_back(file.substr(file.find(folder)));
        continue;
      }
      ASSERT_EQ(1, MimeImportMessageA(copy, first.c_str())) << file << " " << LastError();
      ASSERT_EQ(1, MimeExportMessageA(copy, second.c_str())) << file;
      const bool stable = LevelsOf(h) == LevelsOf(copy) && ReadFile(first) == ReadFile(second);
      if (!stable) unstable.push_back(file.substr(file.find(folder)));
      if (!stable || IsKnownUnstable(file)) continue;
      for (int i = 0; i < MimeGetMessagePartCount(h); ++i) ExpectSamePart(h, copy, i, file);
    }
  }
  EXPECT_GT(imported, 200);
  EXPECT_EQ(std::vector<std::string>(std::begin(kUnstableCorpusMessages), std::end(kUnstableCorpusMessages)), unstable);
  // Boundaries of 128 bytes or more are never pushed, so these cannot be
  // exported: their multipart part 0 has no boundary.
  EXPECT_EQ(3u, notExported.size()) << ::testing::PrintToString(notExported);
  MimeDeleteMessage(copy);
}

}  // namespace
