/*
 * Checks how a content type is found for a file name, and how a message's own type registrations
 * change the answer. A lookup asks four sources in turn: the message's registrations, the
 * platform's registry, the built-in extension table and, last, the first bytes of the file itself.
 * The tests silence or fill the earlier sources so that the one under test has to answer. Most
 * lookups go through LookUp, which returns identifier and text together. Last-error checks plant a
 * marker such as 777 first, which shows whether a call touched the error at all.
 */
#include "attach/content_types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "attach/attach_fixture.h"
#include "core/message_store.h"
#include "ornamail.h"
#include "platform/platform.h"
#include "support/platform_expectations.h"

namespace ornamail_test {
namespace {

using ContentTypesTest = AttachTest;

// The identifier and the text are kept apart because either can be missing: "scene.wrl" gives a
// text with identifier 0.
struct Lookup {
  int id;
  std::string text;
};

Lookup LookUp(MessageHandle h, const std::string& name) {
  // The preset text is a marker. If the lookup writes nothing, the result's text is still
  // "untouched", which differs from a lookup that writes an empty string.
  char buffer[128] = "untouched";
  const int id = MimeGetFileContentTypeA(h, name.c_str(), buffer, sizeof buffer);
  return {id, buffer};
}

// Registration entries of the message, released ones included.
int RegistrationCount(MessageHandle h) {
  // Walks the internal list instead of using the public functions, since a released entry is
  // passed over by lookups and shows only here. A steady count therefore proves that an entry was
  // reused and not appended.
  int count = 0;
  for (auto* entry = ornamail::ValidateHandle(h)->registrationHead; entry != nullptr; entry = entry->next) ++count;
  return count;
}

struct NameCase {
  const char* name;
  int id;
  const char* text;
};

TEST_F(ContentTypesTest, BuiltInTableMatchesTheLastExtensionOfTheBaseNameIgnoringCase) {
  for (const char* extension : {".pdf", ".gz", ".mpg", ".mpeg", ".hqx", ".movie", ".shtml", ".class", ".jpe", ".xlc",
                                ".gif", ".txt", ".z"}) {
    // The platform's registry is asked before the table, so an entry for one of these extensions
    // would hide the row being tested.
    registry.Forget(extension);
  }
  const NameCase cases[] = {
      {"C:\\docs\\report.PDF", 1, "application/pdf"},
      {"archive.tar.gz", 1, "application/x-gzip"},
      {"clip.mpg", 2, "audio/mpeg"},  // the audio row comes first
      {"clip.MPEG", 7, "video/mpeg"},
      {"old.hqx", 1, "application/mac-binhex40"},  // first row
      {"film.movie", 7, "video/x-sgi-movie"},      // last row
      {"page.shtml", 6, "text/html"},
      {"tool.class", 1, "application/octet-stream"},
      {"photo.jpe", 3, "image/jpeg"},
      {"/home/user/sheet.xlc", 1, "application/x-msexcel"},
      {"C:a.gif", 3, "image/gif"},  // drive without directories
      {"dir.d/notes.txt", 6, "text/plain"},
      {"x.z", 1, "application/x-compress"},
  };
  for (const NameCase& c : cases) {
    // The files need not exist: a known extension settles the type before any content is read.
    const Lookup result = LookUp(h, c.name);
    EXPECT_EQ(c.id, result.id) << c.name;
    EXPECT_EQ(c.text, result.text) << c.name;
  }
}

TEST_F(ContentTypesTest, ModelRowGivesItsTextButNoIdentifier) {
  // Identifier 0 does not by itself mean that nothing was found; callers must look at the text as
  // well.
  const Lookup result = LookUp(h, "scene.wrl");
  EXPECT_EQ(0, result.id);
  EXPECT_EQ("model/vrml", result.text);
}

TEST_F(ContentTypesTest, ContentDecidesWithoutAKnownExtension) {
  struct ContentCase {
    const char* name;
    std::string bytes;
    int id;
    const char* text;
  };
  // Tab, line breaks, vertical tab, form feed and space to tilde count as text; one other byte
  // among the first 512 makes the file binary. In "late" the byte 0x80 is at offset 512, just
  // outside, while in "edge" it is at 511, the last one examined. "zero" passes its length of 5
  // because a plain literal would end at the zero byte.
  const ContentCase cases[] = {
      {"hello", "hello", 6, "text/plain"},
      {"controls", "a\tb\r\nc\x0b\x0c ~", 6, "text/plain"},
      {"zero", std::string("ab\0cd", 5), 1, "application/octet-stream"},
      {"high", "caf\xe9", 1, "application/octet-stream"},
      {"del", "a\x7f", 1, "application/octet-stream"},
      {"unit", "a\x1f", 1, "application/octet-stream"},
      {"late", std::string(512, 'x') + "\x80", 6, "text/plain"},  // only 512 bytes count
      {"edge", std::string(511, 'x') + "\x80", 1, "application/octet-stream"},
      {"unknown.qqq", "plain words", 6, "text/plain"},
      {"trailing.", "\x01\x02", 1, "application/octet-stream"},
  };
  for (const ContentCase& c : cases) {
    const Lookup result = LookUp(h, MakeFile(c.name, c.bytes));
    EXPECT_EQ(c.id, result.id) << c.name;
    EXPECT_EQ(c.text, result.text) << c.name;
  }
}

TEST_F(ContentTypesTest, DirectoryWithFullStopDoesNotLendItsExtension) {
  // The directory must exist before a file can be made in it. Searching the whole path for the
  // last full stop would yield "old/README" as the extension; only the base name may be searched.
  std::filesystem::create_directory(files.File("docs.old"));
  EXPECT_EQ(6, LookUp(h, MakeFile("docs.old/README", "read me")).id);
  // A backslash separates as well, so "old\README" has no extension either.
  EXPECT_EQ(1, LookUp(h, MakeFile("docs.old\\README", "\x01")).id);
}

TEST_F(ContentTypesTest, EmptyOrMissingFileWithoutTypeGivesZeroAndLeavesBufferAlone) {
  // Finding no type is not an error, so the marker must survive both lookups.
  MimeSetLastError(777);
  for (const std::string& name : {MakeFile("empty", ""), files.File("missing")}) {
    const Lookup result = LookUp(h, name);
    EXPECT_EQ(0, result.id) << name;
    EXPECT_EQ("untouched", result.text) << name;
  }
  EXPECT_EQ(777u, MimeGetLastError());
}

TEST_F(ContentTypesTest, ResultBufferIsCutAndMayBeAbsent) {
  // Five bytes hold four characters and the terminator, so "text/plain" is cut to "text". The
  // identifier is returned in full whatever the buffer's size.
  char small[5] = "zzzz";
  EXPECT_EQ(6, MimeGetFileContentTypeA(h, "a.txt", small, sizeof small));
  EXPECT_STREQ("text", small);
  char one[1] = {'z'};
  EXPECT_EQ(6, MimeGetFileContentTypeA(h, "a.txt", one, 1));
  EXPECT_EQ(0, one[0]);
  char zero[2] = "z";
  // With size 0 not even a terminator may be written, although the pointer is valid.
  EXPECT_EQ(3, MimeGetFileContentTypeA(h, "a.gif", zero, 0));
  EXPECT_STREQ("z", zero);
  EXPECT_EQ(3, MimeGetFileContentTypeA(h, "a.gif", nullptr, 128));
}

TEST_F(ContentTypesTest, LookupErrors) {
  char buffer[32];
  EXPECT_EQ(0, MimeGetFileContentTypeA(h, nullptr, buffer, sizeof buffer));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_PARAMETER), MimeGetLastError());
  // The next handle value stands for a handle that was not issued.
  EXPECT_EQ(0, MimeGetFileContentTypeA(h + 1, "a.gif", buffer, sizeof buffer));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_HANDLE), MimeGetLastError());
}

// ---------------------------------------------------------------------------
// The registry (how each platform's registry is read is tested beside its
// backend, tests/platform/)

TEST_F(ContentTypesTest, RegistryAnswersBeforeTheTable) {
  registry.Register(".gif", "image/x-custom-gif");
  registry.Register(".GIF87", "image/x-custom-gif");
  registry.Register(".eml", "message/rfc822");
  registry.Register(".bundle", "multipart/x-bundle");
  registry.Register(".log", "Text/X-Log");
  registry.Register(".sho", "app/short");
  registry.Register(".slash", "/nothing");
  registry.Forget(".pdf");
  // The identifier comes from the part before the slash, compared without regard to case and by
  // prefix. "app" is the start of "application" and gives 1; an empty part is a prefix of every
  // type name, so the first one, again 1, is taken.
  const NameCase cases[] = {
      {"a.gif", 3, "image/x-custom-gif"},  // the table would give image/gif
      {"a.GiF87", 3, "image/x-custom-gif"},
      {"mail.eml", 4, "message/rfc822"},
      {"bundle.bundle", 5, "multipart/x-bundle"},
      {"run.log", 6, "Text/X-Log"},  // the registry's text as it stands
      {"x.sho", 1, "app/short"},     // a prefix of a type name matches
      {"x.slash", 1, "/nothing"},    // nothing before the slash
      {"x.pdf", 1, "application/pdf"},  // not registered: the table
  };
  for (const NameCase& c : cases) {
    const Lookup result = LookUp(h, c.name);
    EXPECT_EQ(c.id, result.id) << c.name;
    EXPECT_EQ(c.text, result.text) << c.name;
  }
}

TEST_F(ContentTypesTest, RegistryTypeOfUnknownTopLevelEndsTheLookup) {
  // "chemical" matches none of the known type names. The lookup then stops with 0 and writes
  // nothing, instead of trying the table or the content.
  registry.Register(".pdb", "chemical/x-pdb");
  MimeSetLastError(777);
  // Text content would say text/plain; the registry's answer stops first.
  const Lookup result = LookUp(h, MakeFile("protein.pdb", "ATOM 1"));
  EXPECT_EQ(0, result.id);
  EXPECT_EQ("untouched", result.text);
  EXPECT_EQ(777u, MimeGetLastError());
}

TEST_F(ContentTypesTest, OverlongRegistryValueCountsAsMissing) {
  // 126 characters fit with the terminator in 127 bytes; 127 do not.
  const std::string fits = "text/" + std::string(121, 'f');
  // "image/" and 121 letters make 127 characters, one more than fits; "text/" and 121 letters make
  // 126.
  const std::string tooLong = "image/" + std::string(121, 'g');
  registry.Register(".fit", fits);
  registry.Register(".gif", tooLong);
  // Larger than either value, so any cut seen here cannot come from the caller's buffer.
  char buffer[256];
  EXPECT_EQ(6, MimeGetFileContentTypeA(h, "a.fit", buffer, sizeof buffer));
  EXPECT_EQ(fits, buffer);
  EXPECT_EQ(3, MimeGetFileContentTypeA(h, "a.gif", buffer, sizeof buffer));
  EXPECT_STREQ("image/gif", buffer);  // from the table
}

TEST_F(ContentTypesTest, RegistryChangesTakeEffectAtTheNextLookup) {
  // Each change is followed by a lookup of the same name, so a remembered earlier answer would
  // fail the test.
  registry.Register(".gif", "image/one");
  EXPECT_EQ("image/one", LookUp(h, "a.gif").text);
  registry.Register(".gif", "image/two");
  EXPECT_EQ("image/two", LookUp(h, "a.gif").text);
  registry.Forget(".gif");
  EXPECT_EQ("image/gif", LookUp(h, "a.gif").text);
}

TEST(Registry, AnswersOnlyForAnExtensionWithItsFullStop) {
  ScopedRegistry registry;
  registry.Register(".txt", "text/plain");
  // Makes sure ".tx" has no entry of its own; it must not be answered by the longer ".txt" either.
  registry.Forget(".tx");
  char buffer[16];
  // The result is the length without the terminator, 10 for "text/plain", or -1 if there is no
  // answer.
  EXPECT_EQ(10, ornamail::platform::RegistryContentType(".TXT", buffer, sizeof buffer));
  EXPECT_STREQ("text/plain", buffer);
  EXPECT_EQ(-1, ornamail::platform::RegistryContentType("txt", buffer, sizeof buffer));
  EXPECT_EQ(-1, ornamail::platform::RegistryContentType(".", buffer, sizeof buffer));
  EXPECT_EQ(-1, ornamail::platform::RegistryContentType(".tx", buffer, sizeof buffer));
  // A value that does not fit is refused whole and the buffer emptied, not cut as in the public
  // lookup.
  EXPECT_EQ(-1, ornamail::platform::RegistryContentType(".txt", buffer, 10));  // needs 11 bytes
  EXPECT_STREQ("", buffer);
  EXPECT_EQ(10, ornamail::platform::RegistryContentType(".txt", buffer, 11));
}

// ---------------------------------------------------------------------------
// Registrations

TEST_F(ContentTypesTest, RegistrationAnswersFirstAndOnlyOnItsMessage) {
  registry.Register(".log", "text/from-registry");
  // Only the subtype is passed; the lookup's text joins the name for identifier 6 with it, giving
  // "text/x-log". The registry's rival entry shows which source was asked first.
  ASSERT_EQ(1, MimeSetFileContentTypeA(h, 6, "x-log", ".log"));
  const Lookup result = LookUp(h, "C:\\logs\\a.LOG");
  EXPECT_EQ(6, result.id);
  EXPECT_EQ("text/x-log", result.text);
  const MessageHandle other = MimeCreateMessage();
  EXPECT_EQ("text/from-registry", LookUp(other, "a.log").text);
}

TEST_F(ContentTypesTest, RemovedRegistrationIsPassedOverAndItsEntryReused) {
  ASSERT_EQ(1, MimeSetFileContentTypeA(h, 3, "x-one", "one"));
  ASSERT_EQ(1, MimeSetFileContentTypeA(h, 6, "x-log", "log"));
  // Identifier 0 removes a registration. The extension matches without regard to case, with or
  // without its full stop.
  ASSERT_EQ(1, MimeSetFileContentTypeA(h, 0, nullptr, "ONE"));
  EXPECT_EQ(6, LookUp(h, MakeFile("a.one", "text")).id);  // on to the content test
  ASSERT_EQ(1, MimeSetFileContentTypeA(h, 2, "x-new", ".new"));
  // Three types were registered one after another, yet there are two entries: ".new" took the one
  // released by "ONE". The lookup of "a.log" then shows that the list behind it is still linked.
  EXPECT_EQ(2, RegistrationCount(h));  // the released entry was reused
  EXPECT_EQ("audio/x-new", LookUp(h, "a.new").text);
  EXPECT_EQ("text/x-log", LookUp(h, "a.log").text);
}

TEST_F(ContentTypesTest, RegisteringAgainReplacesInPlace) {
  ASSERT_EQ(1, MimeSetFileContentTypeA(h, 6, "x-log", "log"));
  ASSERT_EQ(1, MimeSetFileContentTypeA(h, 1, "x-binary-log", ".LOG"));
  EXPECT_EQ(1, RegistrationCount(h));
  EXPECT_EQ("application/x-binary-log", LookUp(h, "a.log").text);
}

TEST_F(ContentTypesTest, RegistrationWithUnknownIdentifierIsStoredButIgnored) {
  // No type name belongs to 9, so the lookup passes over the entry and goes on to the later
  // sources.
  ASSERT_EQ(1, MimeSetFileContentTypeA(h, 9, "x-strange", "gif"));
  EXPECT_EQ(1, RegistrationCount(h));
  EXPECT_EQ("image/gif", LookUp(h, "a.gif").text);
}

TEST_F(ContentTypesTest, RegistrationErrors) {
  struct ErrorCase {
    int contentType;
    const char* subtype;
    const char* extension;
  };
  // The last case shows that a removal, which needs no subtype, still needs an extension.
  const ErrorCase cases[] = {
      {6, "x-log", nullptr}, {6, "x-log", ""}, {6, nullptr, "log"}, {6, "", "log"}, {0, nullptr, nullptr},
  };
  for (const ErrorCase& c : cases) {
    // Cleared for each case, so an error left by the previous one cannot pass for this one's.
    MimeSetLastError(0);
    EXPECT_EQ(0, MimeSetFileContentTypeA(h, c.contentType, c.subtype, c.extension));
    EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_PARAMETER), MimeGetLastError());
  }
  EXPECT_EQ(0, RegistrationCount(h));
  MimeSetLastError(777);
  // Returns 0 like a failure but sets no error; only the last error tells the two apart.
  EXPECT_EQ(0, MimeSetFileContentTypeA(h, 0, nullptr, "log"));  // nothing to remove
  EXPECT_EQ(777u, MimeGetLastError());
  EXPECT_EQ(0, MimeSetFileContentTypeA(h + 1, 6, "x-log", "log"));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_HANDLE), MimeGetLastError());
}

TEST_F(ContentTypesTest, RegistrationOutOfMemoryLeavesAtMostAReleasedEntry) {
  // The first allocation succeeds and the second fails, so the entry is already in the list when
  // the text block cannot be had. It has to stay there as a released one, which lookups skip and
  // the next registration fills.
  ornamail::platform::SetAllocationFailureCountdown(2);  // the entry, then its text block
  EXPECT_EQ(0, MimeSetFileContentTypeA(h, 6, "x-log", "log"));
  ornamail::platform::SetAllocationFailureCountdown(0);
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_OUT_OF_MEMORY), MimeGetLastError());
  EXPECT_EQ(1, RegistrationCount(h));
  EXPECT_EQ("text/plain", LookUp(h, "a.txt").text);
  EXPECT_EQ(0, LookUp(h, files.File("a.log")).id);  // no registration, no file
  ASSERT_EQ(1, MimeSetFileContentTypeA(h, 6, "x-log", "log"));
  EXPECT_EQ(1, RegistrationCount(h));
}

TEST_F(ContentTypesTest, ResetDropsRegistrations) {
  ASSERT_EQ(1, MimeSetFileContentTypeA(h, 3, "x-one", "gif"));
  ASSERT_EQ(1, MimeResetMessage(h));
  // A reset removes the entries themselves, while removing a registration only releases its entry.
  EXPECT_EQ(0, RegistrationCount(h));
  EXPECT_EQ("image/gif", LookUp(h, "a.gif").text);
}

// ---------------------------------------------------------------------------
// Wide forms

TEST_F(ContentTypesTest, WideFormsConvertArgumentsAndResults) {
  ASSERT_EQ(1, MimeSetFileContentTypeW(h, 6, Wide("x-caf\xe9").c_str(), Wide(".caf").c_str()));
  MIMEWCHAR buffer[64];
  EXPECT_EQ(6, MimeGetFileContentTypeW(h, Wide("men\xfc.caf").c_str(), buffer, 64));
  EXPECT_EQ("text/x-caf\xe9", Narrow(buffer));
  MIMEWCHAR small[5];
  // The size counts wide characters, not bytes: five hold "imag" and the terminator.
  EXPECT_EQ(3, MimeGetFileContentTypeW(h, Wide("a.gif").c_str(), small, 5));
  EXPECT_EQ("imag", Narrow(small));
  EXPECT_EQ(3, MimeGetFileContentTypeW(h, Wide("a.gif").c_str(), nullptr, 0));
  EXPECT_EQ(0, MimeGetFileContentTypeW(h, Wide("scene.wrl").c_str(), buffer, 64));
  EXPECT_EQ("model/vrml", Narrow(buffer));
  EXPECT_EQ(0, MimeGetFileContentTypeW(h, Wide(files.File("missing")).c_str(), buffer, 64));
  // Here the W form differs from the A form, which leaves the buffer alone: it replaces the
  // "model/vrml" of the previous call with an empty string.
  EXPECT_EQ("", Narrow(buffer));
  EXPECT_EQ(0, MimeGetFileContentTypeW(h, nullptr, buffer, 64));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_PARAMETER), MimeGetLastError());
}

}  // namespace
}  // namespace ornamail_test
