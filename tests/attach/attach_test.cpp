/*
 * Drives the attach functions through the exported C interface, on a fresh message for each test,
 * and checks the resulting parts, headers and error codes. A first attachment turns part 0 into a
 * multipart container, moves the old body to part 1 and adds the file as part 2; later ones add
 * one part each. The new part becomes the current one, so checks that follow an attach read it
 * directly, and checks of other parts must select them first. Files are built in the fixture's own
 * directory, and its TearDown also fails a test that leaves a temporary file, which matters most
 * for the failure cases at the end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>

#include "attach/attach_fixture.h"
#include "core/message_store.h"
#include "headers/header_list.h"
#include "ornamail.h"
#include "platform/platform.h"
#include "support/message_dump.h"
#include "support/platform_expectations.h"

namespace ornamail_test {
namespace {

// The exact text part 0 must hold once it is a container, its line end included. It replaces the
// old body there and is stored once, however many files follow.
constexpr char kPreamble[] = "This is a multi-part message in MIME format.\r\n";

// The helper relies on the attach leaving the new part current: the extraction names no part. It
// uses EXPECT rather than ASSERT because a fatal assertion cannot be used in a function that
// returns a value.
class AttachFileTest : public AttachTest {
 protected:
  unsigned LastError() { return MimeGetLastError(); }

  // Attaches, then extracts the new part into a file and returns its bytes.
  std::string AttachAndExtract(const std::string& path, unsigned option) {
    EXPECT_EQ(1, MimeAttachFileExA(h, path.c_str(), option)) << path << " option " << option;
    // One target name serves every call, so an extraction has to replace the earlier file
    // completely. After the 20 bytes of notes.txt, the 18 bytes of bare.txt would show any
    // leftover tail.
    const std::string target = files.File("extracted");
    EXPECT_EQ(1, MimeExtractFileA(h, target.c_str())) << path << " option " << option;
    return ReadFile(target);
  }
};

// The extension in the name steers the content type and so the default encoding; the bytes are a
// std::string so that they may hold zero bytes.
struct RoundTripFile {
  const char* name;
  std::string bytes;
};

// The message is not reset between rounds, so the attachments pile up to 18 and each extraction
// must still pick the newest. The inputs cover a text with no line end, a single byte above 127, a
// size that is no multiple of 1024 (5242887 bytes), and a line of three million characters without
// a break.
TEST_F(AttachFileTest, EveryOptionRoundTripsTextBinaryAndLargeFilesExactly) {
  const RoundTripFile inputs[] = {
      {"notes.txt", "line one\r\nline two\r\n"},
      {"bare.txt", "no line end at all"},
      {"all.bin", AllByteValues()},
      {"one.bin", "\xff"},
      {"large.bin", RandomBytes(5 * 1024 * 1024 + 7, 1)},
      {"large.txt", std::string(3 * 1024 * 1024, 'x') + "\r\n"},
  };
  for (const RoundTripFile& input : inputs) {
    const std::string path = MakeFile(input.name, input.bytes);
    for (unsigned option : {0u, 1u, 2u}) {
      // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of file content,
      // which EXPECT_EQ would do.
      EXPECT_TRUE(AttachAndExtract(path, option) == input.bytes) << input.name << " option " << option;
    }
  }
}

// Written out and read back, every attachment extracts to its own bytes: a
// 7bit text part gains no line break from the delimiter after it.
TEST_F(AttachFileTest, AttachmentsOfAnExportedMessageExtractExactly) {
  // The line end before a delimiter belongs to the delimiter, not to the part. bare.txt must come
  // back without it, and blank.txt, whose whole content is one line end, must keep its own.
  const RoundTripFile inputs[] = {
      {"notes.txt", "line one\r\nline two\r\n"},
      {"bare.txt", "no line end at all"},
      {"blank.txt", "\r\n"},
      {"all.bin", AllByteValues()},
  };
  for (unsigned option : {0u, 1u, 2u}) {
    // Without the reset the attachments of the previous option would stay in the message, and the
    // part count and the indexes below would no longer match.
    ASSERT_EQ(1, MimeResetMessage(h));
    for (const RoundTripFile& input : inputs) {
      ASSERT_EQ(1, MimeAttachFileExA(h, MakeFile(input.name, input.bytes).c_str(), option)) << input.name;
    }
    const std::string message = files.File("message.eml");
    ASSERT_EQ(1, MimeExportMessageA(h, message.c_str()));
    MessageHandle copy = MimeCreateMessage();
    ASSERT_EQ(1, MimeImportMessageA(copy, message.c_str()));
    // Two parts come before the attachments, the container and the empty first body, so four files
    // make six parts. The first attachment therefore has index 2.
    ASSERT_EQ(2 + static_cast<int>(sizeof inputs / sizeof inputs[0]), MimeGetMessagePartCount(copy));
    int index = 2;
    for (const RoundTripFile& input : inputs) {
      ASSERT_NE(-1, MimeSetMessagePart(copy, index++));
      const std::string target = files.File("extracted");
      ASSERT_EQ(1, MimeExtractFileA(copy, target.c_str())) << input.name;
      EXPECT_TRUE(ReadFile(target) == input.bytes) << input.name << " option " << option;
    }
    MimeDeleteMessage(copy);
  }
}

// Follows one body through the change. Its text and description must arrive in part 1 unchanged,
// while the attachment in part 2 gets headers of its own, with no charset in its type.
TEST_F(AttachFileTest, FirstAttachmentTurnsTheMessageIntoMultipartMixed) {
  MimeSetMessageTextA(h, -1, "Hello\r\n");
  const std::string path = MakeFile("ten.txt", "0123456789");
  ASSERT_EQ(1, MimeAttachFileA(h, path.c_str()));
  EXPECT_EQ(3, MimeGetMessagePartCount(h));
  EXPECT_EQ(2, MimeGetMessagePart(h));

  MimeSetMessagePart(h, 0);
  // The header is copied into a string here, because it is compared further down with the boundary
  // that part 2 reports.
  const std::string type = Header(h, "Content-Type");
  EXPECT_EQ(0u, type.find("multipart/mixed; boundary=\"")) << type;
  EXPECT_EQ(kPreamble, Text(h));

  MimeSetMessagePart(h, 1);
  EXPECT_EQ("Hello\r\n", Text(h));
  EXPECT_EQ("text/plain; charset=us-ascii", Header(h, "Content-Type"));
  EXPECT_EQ("7bit", Header(h, "Content-Transfer-Encoding"));

  MimeSetMessagePart(h, 2);
  const char* boundary = MimeGetMessageBoundaryA(h);
  ASSERT_NE(nullptr, boundary);
  EXPECT_EQ("multipart/mixed; boundary=\"" + std::string(boundary) + "\"", type);
  EXPECT_EQ("0123456789", Text(h));
  EXPECT_EQ("text/plain", Header(h, "Content-Type"));
  EXPECT_EQ("7bit", Header(h, "Content-Transfer-Encoding"));
  EXPECT_EQ("attachment; filename=\"ten.txt\"", Header(h, "Content-Disposition"));
  // The length is that of the stored text; for 7bit this equals the file's ten bytes, while an
  // encoded part counts its encoded form.
  EXPECT_EQ("10", Header(h, "Content-Length"));
}

TEST_F(AttachFileTest, PartsOfTheNewContainerAreDelimitedByItsOwnBoundary) {
  // A boundary left over from an earlier multipart type still holds its
  // slot; the container's new boundary goes above it, and every part of the
  // container must be delimited by that new boundary.
  MimeSetMessageHeaderA(h, "Content-Type", "multipart/mixed; boundary=\"stale\"");
  MimeSetMessageHeaderA(h, "Content-Type", "text/plain");
  MimeSetMessageTextA(h, -1, "Hello\r\n");
  ASSERT_EQ(1, MimeAttachFileA(h, MakeFile("ten.txt", "0123456789").c_str()));
  MimeSetMessagePart(h, 0);
  const std::string type = Header(h, "Content-Type");
  const std::string prefix = "multipart/mixed; boundary=\"";
  ASSERT_EQ(0u, type.find(prefix)) << type;
  // Cuts out what stands between the prefix and the closing quote, so the quote must be the last
  // character. The prefix has 27 characters: a header of 33 leaves 33 - 27 - 1 = 5 for the
  // boundary.
  const std::string boundary = type.substr(prefix.size(), type.size() - prefix.size() - 1);
  for (int part : {1, 2}) {
    MimeSetMessagePart(h, part);
    const char* delimiter = MimeGetMessageBoundaryA(h);
    ASSERT_NE(nullptr, delimiter) << part;
    EXPECT_EQ(boundary, delimiter) << part;
  }
  const std::string exported = files.File("out.eml");
  ASSERT_EQ(1, MimeExportMessageA(h, exported.c_str()));
  const std::string text = ReadFile(exported);
  // The closing delimiter ends the range searched for the stale boundary, so everything export
  // writes up to the end of the container is covered.
  const size_t end = text.find("\r\n--" + boundary + "--\r\n");
  ASSERT_NE(std::string::npos, end) << text;
  EXPECT_EQ(std::string::npos, text.substr(0, end).find("--stale")) << text;
  EXPECT_NE(std::string::npos, text.find("\r\n--" + boundary + "\r\nContent-Type: text/plain\r\n")) << text;
}

// The body that moves into part 1 keeps the description it had in part 0,
// and the container itself is 7bit: a quoted-printable Latin-1 text,
// stored decoded, is written encoded and labelled as before; a base64
// image extracts as the image.
TEST_F(AttachFileTest, TheMovedBodyKeepsItsContentTypeAndTransferEncoding) {
  struct BodyCase {
    const char* type;
    const char* encoding;
    const char* text;       // set on part 0
    std::string body;       // part 1's text, or its extracted bytes for base64
    std::string exported;   // the body as export writes it
  };
  // The literal is split after \xdf because the e that follows is a hex digit and would be read as
  // part of the escape. The quoted-printable text decodes to seven bytes; export writes its line
  // end as =0D=0A, and the line break after that belongs to the delimiter.
  const BodyCase cases[] = {
      {"text/plain; charset=iso-8859-1", "quoted-printable", "Gr=FC=DFe=0D=0A", "Gr\xfc\xdf" "e\r\n",
       "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n"
       "\r\nGr=FC=DFe=0D=0A\r\n--"},
      {"image/gif", "base64", "R0lGODlh\r\n", "GIF89a",
       "Content-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\n\r\nR0lGODlh\r\n\r\n--"},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(1, MimeResetMessage(h));
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", c.type));
    // The encoding has to be set before the text: quoted-printable is decoded while the text is
    // stored, so a header set later would leave the escapes in the body as plain characters.
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Transfer-Encoding", c.encoding));
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, "X-Other", "stays on part 0"));
    ASSERT_GT(MimeSetMessageTextA(h, -1, c.text), 0);
    ASSERT_EQ(1, MimeAttachFileA(h, MakeFile("ten.txt", "0123456789").c_str()));
    MimeSetMessagePart(h, 0);
    EXPECT_EQ("7bit", Header(h, "Content-Transfer-Encoding"));
    EXPECT_EQ("stays on part 0", Header(h, "X-Other"));
    MimeSetMessagePart(h, 1);
    EXPECT_EQ(c.type, Header(h, "Content-Type"));
    EXPECT_EQ(c.encoding, Header(h, "Content-Transfer-Encoding"));
    // Only the headers that describe the body move with it. A header of the message itself stays
    // on part 0 and must not be duplicated, and Header gives an empty string for one that is
    // absent.
    EXPECT_EQ("", Header(h, "X-Other"));
    const std::string target = files.File("body");
    ASSERT_EQ(1, MimeExtractFileA(h, target.c_str()));
    EXPECT_EQ(c.body, ReadFile(target));
    const std::string exported = files.File("out.eml");
    ASSERT_EQ(1, MimeExportMessageA(h, exported.c_str()));
    const std::string text = ReadFile(exported);
    EXPECT_NE(std::string::npos, text.find(c.exported)) << text;
    // Neither 8-bit letter may appear raw anywhere in the exported file, not only outside the
    // expected block.
    EXPECT_EQ(std::string::npos, text.find_first_of("\xfc\xdf")) << text;
  }
}

// A message without any text still gets its part 1, of length 0, so that attachments start at
// index 2 whether or not there was a body.
TEST_F(AttachFileTest, FreshMessageGivesAnEmptyFirstBodyPart) {
  ASSERT_EQ(1, MimeAttachFileA(h, MakeFile("ten.txt", "0123456789").c_str()));
  MimeSetMessagePart(h, 1);
  EXPECT_EQ(0, MimeGetContentLength(h));
  MimeSetMessagePart(h, 0);
  EXPECT_EQ(kPreamble, Text(h));
}

// Ten bytes make three full groups and one byte over, so four groups of four characters, the last
// padded with ==. With the line end that is 16 + 2 = 18, and both length readings must give this
// encoded size.
TEST_F(AttachFileTest, Base64PartHoldsTheEncodedBytesAndTheirLength) {
  ASSERT_EQ(1, MimeAttachFileExA(h, MakeFile("ten.txt", "0123456789").c_str(), MIME_ATTACH_BASE64));
  EXPECT_EQ("base64", Header(h, "Content-Transfer-Encoding"));
  EXPECT_EQ("text/plain", Header(h, "Content-Type"));
  EXPECT_EQ("MDEyMzQ1Njc4OQ==\r\n", Text(h));
  EXPECT_EQ("18", Header(h, "Content-Length"));
  EXPECT_EQ(18, MimeGetContentLength(h));
}

TEST_F(AttachFileTest, UuencodedPartLayout) {
  // 46 bytes fill one uuencoded line of 45 and leave a single byte for a second, padded one.
  const std::string path = MakeFile("d.gif", std::string(46, 'A'));
  ASSERT_EQ(1, MimeAttachFileExA(h, path.c_str(), MIME_ATTACH_UUENCODE));
  EXPECT_EQ("image/gif", Header(h, "Content-Type"));
  EXPECT_EQ("x-uuencode", Header(h, "Content-Transfer-Encoding"));
  EXPECT_EQ("attachment; filename=\"d.gif\"", Header(h, "Content-Disposition"));
  // "AAA" is 0x41 0x41 0x41: the sextets 16, 20, 5, 1, written as 0, 4, %, !.
  std::string groups;
  for (int i = 0; i < 15; ++i) groups += "04%!";
  // A line starts with its byte count plus 32: 45 gives M, 1 gives !, and the closing empty line
  // starts with a space for 0. The lone 0x41 padded with zero bits has the sextets 16, 16, 0, 0,
  // written as 0, 0 and two spaces. The begin line carries the path as the caller gave it.
  const std::string expected = "begin 644 " + path + "\r\n" + "M" + groups + "\r\n" + "!00  \r\n" + " \r\nend\r\n";
  EXPECT_EQ(expected, Text(h));
  EXPECT_EQ(std::to_string(expected.size()), Header(h, "Content-Length"));
}

// The counts go from 1 to 3 to 4: only the first attachment creates the container and the body
// part.
TEST_F(AttachFileTest, FurtherAttachmentsAddOnePartEach) {
  const std::string path = MakeFile("a.gif", "GIF89a");
  ASSERT_EQ(1, MimeAttachFileA(h, path.c_str()));
  ASSERT_EQ(1, MimeAttachFileA(h, path.c_str()));
  EXPECT_EQ(4, MimeGetMessagePartCount(h));
  EXPECT_EQ(3, MimeGetMessagePart(h));
  EXPECT_EQ("image/gif", Header(h, "Content-Type"));
  MimeSetMessagePart(h, 0);
  EXPECT_EQ(kPreamble, Text(h));
}

// 65537 is 0x10001 and acts as 1, 0x10000 acts as 0, and 0xFFFF0002 acts as 2. Low halves other
// than 1 and 2, such as 3 and 7, behave like 0: 7bit for the text file and base64 for the others.
// The bytes are the same throughout, so the difference comes from the name.
TEST_F(AttachFileTest, OptionsUseOnlyTheirLow16Bits) {
  struct OptionCase {
    const char* name;
    unsigned option;
    const char* encoding;
  };
  const OptionCase cases[] = {
      {"a.txt", 0, "7bit"},          {"a.txt", 1, "base64"},         {"a.txt", 2, "x-uuencode"},
      {"a.txt", 3, "7bit"},          {"a.txt", 65537, "base64"},     {"a.txt", 0x10000, "7bit"},
      {"a.txt", 0xFFFF0002u, "x-uuencode"}, {"a.gif", 0, "base64"}, {"a.gif", 1, "base64"},
      {"a.gif", 2, "x-uuencode"},    {"a.gif", 7, "base64"},         {"a.wav", 0, "base64"},
      {"a.avi", 2, "x-uuencode"},    {"a.pdf", 0, "base64"},
  };
  for (const OptionCase& c : cases) {
    ASSERT_EQ(1, MimeAttachFileExA(h, MakeFile(c.name, "data").c_str(), c.option)) << c.name << " " << c.option;
    EXPECT_EQ(c.encoding, Header(h, "Content-Transfer-Encoding")) << c.name << " " << c.option;
  }
}

TEST_F(AttachFileTest, DispositionNameIsThePathAfterItsLastBackslashElseSlash) {
  std::filesystem::create_directory(files.File("docs"));
  struct NameCase {
    const char* relative;
    const char* name;
  };
  const NameCase cases[] = {
      {"docs/a.gif", "a.gif"},
      {"C:a.gif", "C:a.gif"},            // the drive stays
      {"docs/x\\y.gif", "y.gif"},       // a backslash wins over slashes
      {"plain.gif", "plain.gif"},
  };
  // The table's paths are relative and must reach the attach call unaltered, so the test runs
  // inside its own directory. MakeFile would hand back a path with that directory in front.
  ScopedCurrentDirectory here(files.path());
  // On Windows the backslash separates a directory of its own.
  std::filesystem::create_directories(files.File("docs/x"));
  for (const NameCase& c : cases) {
    WriteFile(c.relative, "GIF89a");
    ASSERT_EQ(1, MimeAttachFileA(h, c.relative)) << c.relative;
    EXPECT_EQ(std::string("attachment; filename=\"") + c.name + "\"", Header(h, "Content-Disposition"));
    EXPECT_EQ("image/gif", Header(h, "Content-Type")) << c.relative;
  }
}

// Names are written so that every reader finds them whole: an ASCII name
// as a quoted string (its quotes and backslashes escaped, so it cannot
// smuggle a second parameter), a Latin-1 name also in the Content-Type as
// encoded words and in the disposition in the extended form, continued
// when long. Each reads back whole, also after export and import, and
// extraction without a target uses it.
TEST_F(AttachFileTest, NamesAreWrittenSoThatEveryReaderFindsThemWhole) {
  ScopedCurrentDirectory here(files.path());
  // The 95 characters of this name need splitting in both forms. The first encoded word ends after
  // 25 of the 60 y, which makes it exactly 75 characters long; the first extended piece ends after
  // 19, which fills its line to 78 with the semicolon.
  const std::string longName = std::string(30, 'x') + "\xe9" + std::string(60, 'y') + ".png";
  struct NameCase {
    std::string name;
    std::string contentType;  // stored
    std::string disposition;  // stored
  };
  // In the encoded word an underscore stands for a space, so the one in the name is written =5F,
  // while the extended form keeps it as it is. The first name would add a second filename
  // parameter if its quotes were stored bare.
  const NameCase cases[] = {
      {"b\"; filename=\"other.exe", "application/octet-stream",
       "attachment; filename=\"b\\\"; filename=\\\"other.exe\""},
      {"quote\".exe\"", "text/plain", "attachment; filename=\"quote\\\".exe\\\"\""},
      {"Bild_Gr\xfc\xdf" "e.png", "image/png; name=\"=?iso-8859-1?Q?Bild=5FGr=FC=DFe.png?=\"",
       "attachment; filename*=iso-8859-1''Bild_Gr%FC%DFe.png"},
      {longName, "image/png; name=\"=?iso-8859-1?Q?" + std::string(30, 'x') + "=E9" + std::string(25, 'y') + "?= =?iso-8859-1?Q?" +
                     std::string(35, 'y') + ".png?=\"",
       "attachment;\r\n filename*0*=iso-8859-1''" + std::string(30, 'x') + "%E9" + std::string(19, 'y') +
           ";\r\n filename*1*=" + std::string(41, 'y') + ".png"},
  };
  for (const NameCase& c : cases) {
    // Names with a quote are tried only where the file system accepts them; the Latin-1 names run
    // everywhere.
    if (c.name.find('"') != std::string::npos && !FileNamesMayHoldQuotes()) continue;
    ASSERT_EQ(1, MimeResetMessage(h));
    ASSERT_EQ(1, MimeAttachFileA(h, MakeFile(c.name, "GIF89a-not-really").c_str())) << c.name;
    ornamail::MessageRecord* m = ornamail::ValidateHandle(h);
    // The stored values are read from the record itself, since the exported header call returns
    // the name already decoded and would hide how it is written.
    ornamail::MessagePart* part = m->parts[2];
    EXPECT_EQ(c.contentType, ornamail::FindHeader(part, "Content-Type")->value) << c.name;
    EXPECT_EQ(c.disposition, ornamail::FindHeader(part, "Content-Disposition")->value) << c.name;
    const std::string message = files.File("message.eml");
    ASSERT_EQ(1, MimeExportMessageA(h, message.c_str()));
    MessageHandle copy = MimeCreateMessage();
    ASSERT_EQ(1, MimeImportMessageA(copy, message.c_str()));
    // The loop also leaves part 2 current in the copy, which the extraction below depends on.
    for (MessageHandle read : {h, copy}) {
      ASSERT_NE(-1, MimeSetMessagePart(read, 2));
      char name[256];
      ASSERT_EQ(1, MimeGetAttachedFileNameA(read, name, sizeof name));
      EXPECT_EQ(c.name, name);
    }
    // The attached original has the same name in the same directory. It must go first, or the
    // comparison could pass on the old file even if the extraction had written nothing there.
    std::remove(c.name.c_str());
    ASSERT_EQ(1, MimeExtractFileA(copy, nullptr)) << c.name;
    EXPECT_EQ("GIF89a-not-really", ReadFile(c.name));
    MimeDeleteMessage(copy);
  }
}

// Each row is decided one step later than the row before, down to the content. a.mine is text but
// follows the message's own registration, a.gif takes the registry's type over the image/gif it
// otherwise gets, a.pdf has neither, and the last two have no extension, so their bytes decide.
TEST_F(AttachFileTest, ContentTypeComesFromRegistrationsRegistryTableAndContent) {
  registry.Register(".reg", "image/x-registry");
  registry.Register(".gif", "image/x-registry");
  ASSERT_EQ(1, MimeSetFileContentTypeA(h, 1, "x-mine", "mine"));
  struct TypeCase {
    const char* name;
    std::string bytes;
    const char* type;
    const char* encoding;
  };
  // The explicit length 2 is needed for the blob, because a string built from the bare literal
  // would end at its first zero byte and be empty.
  const TypeCase cases[] = {
      {"a.mine", "text only", "application/x-mine", "base64"},
      {"a.gif", "GIF89a", "image/x-registry", "base64"},
      {"a.pdf", "%PDF", "application/pdf", "base64"},
      {"README", "plain words\r\n", "text/plain", "7bit"},
      {"blob", std::string("\0\1", 2), "application/octet-stream", "base64"},
  };
  for (const TypeCase& c : cases) {
    ASSERT_EQ(1, MimeAttachFileA(h, MakeFile(c.name, c.bytes).c_str())) << c.name;
    EXPECT_EQ(c.type, Header(h, "Content-Type")) << c.name;
    EXPECT_EQ(c.encoding, Header(h, "Content-Transfer-Encoding")) << c.name;
  }
}

// A W path reaches the file by its own characters, whatever the ANSI code
// page holds. The part is labelled with the file's name in ANSI when the
// ANSI code page holds it, as an A caller's name, else in UTF-8, and the
// begin line of a uuencoded file carries the name the same way.
TEST_F(AttachFileTest, WidePathsReachTheFileAndLabelItsName) {
  // The first name fits the ANSI code page and is labelled as Latin-1; the other two are not held
  // by it and become UTF-8. The Cyrillic name grows to 40 characters when escaped, which would
  // make a header line of 90, so the parameter moves to a line of its own as a single piece
  // numbered 0.
  struct Case {
    const char16_t* name;
    std::string nameBytes;
    const char* storedDisposition;
    const char* storedType;
  } const cases[] = {
      {u"caf\u00e9.txt", "caf\xe9.txt", "attachment; filename*=iso-8859-1''caf%E9.txt",
       "text/plain; name=\"=?iso-8859-1?Q?caf=E9.txt?=\""},
      {u"\u041f\u0440\u0438\u0432\u0435\u0442.txt", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.txt",
       "attachment;\r\n filename*0*=utf-8''%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82.txt",
       "text/plain; name=\"=?utf-8?Q?=D0=9F=D1=80=D0=B8=D0=B2=D0=B5=D1=82.txt?=\""},
      {u"\U0001F600.txt", "\xf0\x9f\x98\x80.txt", "attachment; filename*=utf-8''%F0%9F%98%80.txt",
       "text/plain; name=\"=?utf-8?Q?=F0=9F=98=80.txt?=\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nameBytes);
    const WideString path = MakeWideFile(c.name, "0123456789");
    ASSERT_EQ(1, MimeAttachFileW(h, path.c_str()));
    // Header returns the decoded name in quotes, whereas StoredValue shows the encoded form, so
    // both sides of the conversion are checked on the same part.
    EXPECT_EQ("attachment; filename=\"" + c.nameBytes + "\"", Header(h, "Content-Disposition"));
    EXPECT_EQ(c.storedDisposition, StoredValue(h, MimeGetMessagePart(h), "Content-Disposition"));
    EXPECT_EQ(c.storedType, StoredValue(h, MimeGetMessagePart(h), "Content-Type"));
    EXPECT_EQ("7bit", Header(h, "Content-Transfer-Encoding"));
    EXPECT_EQ("0123456789", Text(h));
    // The size passed for this buffer counts wide characters, not bytes.
    MIMEWCHAR name[64];
    ASSERT_EQ(1, MimeGetAttachedFileNameW(h, name, 64));
    EXPECT_EQ(Wide(c.name), WideString(name));

    ASSERT_EQ(1, MimeAttachFileExW(h, path.c_str(), MIME_ATTACH_UUENCODE));
    const std::string text = Text(h);
    EXPECT_EQ(0u, text.find("begin 644 ")) << text;
    // Only the end of the begin line is checked, as the directory part of the path stands before
    // the name.
    EXPECT_NE(std::string::npos, text.find(c.nameBytes + "\r\n")) << text;
  }
  // The wide call cuts the option to 16 bits as well: 65537 again means base64.
  ASSERT_EQ(1, MimeAttachFileExW(h, MakeWideFile(u"x.bin", "abc").c_str(), 65537));
  EXPECT_EQ("base64", Header(h, "Content-Transfer-Encoding"));
  EXPECT_EQ(0, MimeAttachFileW(h, nullptr));
  EXPECT_EQ(0, MimeAttachFileW(h, Wide(files.File("missing.txt")).c_str()));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_FILE_NAME), MimeGetLastError());
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(AttachFileTest, RefusedFilesLeaveTheMessageAlone) {
  // These registrations give files the main types message, multipart and chemical, which are
  // refused as unknown under whatever option the row asks for. An empty file, a missing one and a
  // directory fail earlier, as invalid names.
  registry.Register(".eml", "message/rfc822");
  registry.Register(".bundle", "multipart/x-bundle");
  registry.Register(".pdb", "chemical/x-pdb");
  registry.Forget(".wrl");
  std::filesystem::create_directory(files.File("folder.txt"));
  struct RefusalCase {
    std::string path;
    unsigned option;
    int error;
  };
  const RefusalCase cases[] = {
      {MakeFile("empty.txt", ""), 1, MIME_ERROR_INVALID_FILE_NAME},
      {MakeFile("empty.gif", ""), 0, MIME_ERROR_INVALID_FILE_NAME},
      {files.File("missing.txt"), 0, MIME_ERROR_INVALID_FILE_NAME},
      {files.File("folder.txt"), 0, MIME_ERROR_INVALID_FILE_NAME},
      {MakeFile("mail.eml", "From: a\r\n"), 1, MIME_ERROR_UNKNOWN_FILE_TYPE},
      {MakeFile("parts.bundle", "--x\r\n"), 2, MIME_ERROR_UNKNOWN_FILE_TYPE},
      {MakeFile("protein.pdb", "ATOM"), 0, MIME_ERROR_UNKNOWN_FILE_TYPE},
      {MakeFile("scene.wrl", "#VRML"), 0, MIME_ERROR_UNKNOWN_FILE_TYPE},
  };
  for (const RefusalCase& c : cases) {
    EXPECT_EQ(0, MimeAttachFileExA(h, c.path.c_str(), c.option)) << c.path;
    EXPECT_EQ(static_cast<unsigned>(c.error), LastError()) << c.path;
    EXPECT_EQ(1, MimeGetMessagePartCount(h)) << c.path;
  }
}

TEST_F(AttachFileTest, HandlePathPartAndBoundaryFailures) {
  const std::string path = MakeFile("a.txt", "text");
  EXPECT_EQ(0, MimeAttachFileA(h + 1, path.c_str()));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_HANDLE), LastError());

  // 777 is a marker: a null path fails without setting a code, so the earlier value must still be
  // there.
  MimeSetLastError(777);
  EXPECT_EQ(0, MimeAttachFileA(h, nullptr));
  EXPECT_EQ(777u, LastError());

  // A multipart type without a boundary leaves nothing to delimit new parts with, so the attach is
  // refused instead of the header being rewritten.
  MimeSetMessageHeaderA(h, "Content-Type", "multipart/mixed");  // no boundary
  EXPECT_EQ(0, MimeAttachFileA(h, path.c_str()));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_BOUNDARY), LastError());

  // This removes the message's only part, so there is no current part left to attach to.
  ASSERT_EQ(1, MimeDeleteMessagePart(h, 0));
  EXPECT_EQ(0, MimeAttachFileA(h, path.c_str()));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_PART), LastError());
}

// A message that is multipart already keeps its type and boundary, but its text is still moved to
// part 1 and replaced by the preamble.
TEST_F(AttachFileTest, MultipartMessageWithBoundaryKeepsItsHeader) {
  MimeSetMessageHeaderA(h, "Content-Type", "multipart/related; boundary=\"given\"");
  MimeSetMessageTextA(h, -1, "old body\r\n");
  ASSERT_EQ(1, MimeAttachFileA(h, MakeFile("a.txt", "text").c_str()));
  EXPECT_EQ(3, MimeGetMessagePartCount(h));
  MimeSetMessagePart(h, 0);
  EXPECT_EQ("multipart/related; boundary=\"given\"", Header(h, "Content-Type"));
  EXPECT_EQ(kPreamble, Text(h));
  MimeSetMessagePart(h, 1);
  EXPECT_EQ("old body\r\n", Text(h));
}

TEST_F(AttachFileTest, NoRoomForAPartFailsWithThePartError) {
  while (MimeGetMessagePartCount(h) < 1024) ASSERT_NE(-1, MimeCreateMessagePart(h));
  // The message already holds 1024 parts, the most it takes. The file itself is valid, so the
  // error names the part, and the count shows that nothing was added.
  EXPECT_EQ(0, MimeAttachFileA(h, MakeFile("a.gif", "GIF89a").c_str()));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_PART), LastError());
  EXPECT_EQ(1024, MimeGetMessagePartCount(h));
}

TEST_F(AttachFileTest, TemporaryFileThatCannotBeMadeFailsTheEncoding) {
  const std::string path = MakeFile("a.gif", "GIF89a");
  {
    // The inner scope replaces the fixture's temporary directory with one that does not exist. A
    // GIF is encoded through a temporary file and fails; the text file in the same scope goes
    // through.
    ScopedTempDirectory nowhere(files.File("no-such-directory"));
    EXPECT_EQ(0, MimeAttachFileA(h, path.c_str()));
    EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_ENCODE_ATTACHMENT), LastError());
    // 7bit needs no temporary file.
    EXPECT_EQ(1, MimeAttachFileA(h, MakeFile("a.txt", "text").c_str()));
  }
  // Three parts are the container, the body and the text file; a trace of the failed GIF would
  // raise the count.
  EXPECT_EQ(3, MimeGetMessagePartCount(h));
}

TEST_F(AttachFileTest, FailingEncoderRemovesItsTemporaryFile) {
  const std::string path = MakeFile("a.gif", "GIF89a");
  // A countdown of 1 makes the next block allocation fail and 0 switches this off again, which has
  // to happen before later calls need memory. The input file is written beforehand.
  ornamail::platform::SetAllocationFailureCountdown(1);  // the encoder's buffers
  EXPECT_EQ(0, MimeAttachFileA(h, path.c_str()));
  ornamail::platform::SetAllocationFailureCountdown(0);
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_ENCODE_ATTACHMENT), LastError());
  EXPECT_EQ(1, MimeGetMessagePartCount(h));
}

TEST_F(AttachFileTest, MissingMemoryBlockFailsWithOutOfMemory) {
  ornamail::platform::SetAllocationFailureCountdown(1);  // the text file's block
  EXPECT_EQ(0, MimeAttachFileA(h, MakeFile("a.txt", "text").c_str()));
  ornamail::platform::SetAllocationFailureCountdown(0);
  // The 7bit path loads the file straight into a block, so the shortage is reported as such and
  // not as a failed encoding.
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_OUT_OF_MEMORY), LastError());
  EXPECT_EQ(1, MimeGetMessagePartCount(h));
}

TEST_F(AttachFileTest, FilesWhoseSizeOrEncodedSizeExceedsAnIntAreRefused) {
  // Sparse files: nothing of them is read or encoded before the refusal.
  struct SizeCase {
    const char* name;
    uintmax_t size;
    unsigned option;
  };
  // The cast comes before the addition because INT_MAX + 1 would overflow an int. 1700000000 bytes
  // fit, but base64 needs 2266666668 characters even without line ends, and uuencoding takes 63
  // characters for each 45 bytes, about 2.38 billion; both pass the limit of 2147483647.
  const SizeCase cases[] = {
      {"huge.bin", static_cast<uintmax_t>(INT_MAX) + 1, 0},
      {"huge.txt", static_cast<uintmax_t>(INT_MAX) + 1, 0},
      {"huge.gif", 4294967296u + 10, 2},  // would wrap to 10 in 32 bits
      {"base64.bin", 1700000000u, 1},     // fits an int; its base64 form does not
      {"uu.txt", 1700000000u, 2},
      {"default.gif", 1700000000u, 0},
  };
  for (const SizeCase& c : cases) {
    const std::string path = MakeFile(c.name, "");
    // The file is created empty and then stretched, so it takes hardly any disk space where sparse
    // files are supported; it is removed at the end of each round.
    std::filesystem::resize_file(path, c.size);
    EXPECT_EQ(0, MimeAttachFileExA(h, path.c_str(), c.option)) << c.name;
    EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_ATTACH_FILE), LastError()) << c.name;
    EXPECT_EQ(1, MimeGetMessagePartCount(h)) << c.name;
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace ornamail_test
