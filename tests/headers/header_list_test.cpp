// Header fields of the current part: set, read, delete, walk and list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message_store.h"
#include "core/text_util.h"
#include "headers/header_list.h"
#include "platform/platform.h"
#include "support/message_dump.h"
#include "support/platform_expectations.h"
#include "support/test_support.h"

namespace {

using ornamail_test::Header;
using ornamail_test::MessageTest;
using ornamail_test::Narrow;
using ornamail_test::Wide;
using ornamail_test::WideString;

// Names in walking order, and in listing order.
std::vector<std::string> Walk(MessageHandle h) { return ornamail_test::HeaderNames(h); }

// The call's return value is the full field count, even when that exceeds the array it filled, so
// this helper suits parts with at most 64 fields and a valid handle.
std::vector<std::string> List(MessageHandle h) {
  const char* names[64];
  int n = MimeEnumMessageHeadersA(h, names, 64);
  return std::vector<std::string>(names, names + n);
}

// Tests on this fixture begin with no fields at all, so the first name set lands in the first
// slot. Tests further down that use MessageTest directly still have the three default fields in
// front, unless they delete them themselves.
class HeaderListTest : public MessageTest {
 protected:
  // The base SetUp must run first because it prepares the message the deletions act on. A failed
  // ASSERT here also keeps the test body from running on a list that isn't empty.
  void SetUp() override {
    MessageTest::SetUp();
    // Start from an empty list so orders are easy to read.
    for (const char* name : {"MIME-Version", "Content-Type", "Content-Transfer-Encoding"}) {
      ASSERT_EQ(1, MimeDeleteMessageHeaderA(h, name));
    }
  }
};

// Lookup ignores case, so "SUBJECT" hits the entry made as "Subject". It keeps its place ahead of
// From but takes over the new spelling.
TEST_F(HeaderListTest, SettingANameAgainReplacesInPlaceWithTheNewCase) {
  MimeSetMessageHeaderA(h, "Subject", "first");
  MimeSetMessageHeaderA(h, "From", "a@b");
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "SUBJECT", "second"));
  EXPECT_EQ((std::vector<std::string>{"SUBJECT", "From"}), Walk(h));
  EXPECT_EQ("second", Header(h, "subject"));
}

// Alpha, Beta and Gamma fill slots 0, 1 and 2. Deleting Beta frees slot 1 without moving Gamma,
// and Delta then goes into slot 1 instead of behind Gamma.
TEST_F(HeaderListTest, NewNamesTakeTheFirstFreeSlot) {
  MimeSetMessageHeaderA(h, "Alpha", "1");
  MimeSetMessageHeaderA(h, "Beta", "2");
  MimeSetMessageHeaderA(h, "Gamma", "3");
  ASSERT_EQ(1, MimeDeleteMessageHeaderA(h, "beta"));
  MimeSetMessageHeaderA(h, "Delta", "4");
  std::vector<std::string> expected{"Alpha", "Delta", "Gamma"};
  EXPECT_EQ(expected, Walk(h));
  EXPECT_EQ(expected, List(h));
}

TEST_F(HeaderListTest, EmptyOrNullValueDeletesAndStillReturnsOne) {
  MimeSetMessageHeaderA(h, "Subject", "x");
  // Clearing the error first makes the 0 expected after the next set meaningful: a deletion that
  // finds its field leaves the last error untouched.
  MimeSetLastError(0);
  EXPECT_EQ(1, MimeSetMessageHeaderA(h, "Subject", ""));
  EXPECT_EQ(0u, MimeGetLastError());
  EXPECT_EQ(nullptr, MimeGetMessageHeaderA(h, "Subject"));
  // The field is already gone here. The set still returns 1, and the last error is the one sign
  // that there was nothing to delete.
  EXPECT_EQ(1, MimeSetMessageHeaderA(h, "Subject", nullptr));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HEADER), MimeGetLastError()) << "the deletion found nothing";
}

TEST_F(HeaderListTest, BadNamesAreRefused) {
  // A colon ends a header name and a line feed would begin another header line, as "X\nBcc" shows,
  // so neither may get into a name. Blanks and the other control characters listed are refused in
  // the same way, as is the empty name.
  for (const char* name : {"", "Sub:ject", "Sub ject", "X\tY", "X\nBcc", "X\rY", "X\vY", "X\fY", ":"}) {
    MimeSetLastError(0);
    EXPECT_EQ(0, MimeSetMessageHeaderA(h, name, "v")) << name;
    EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HEADER), MimeGetLastError()) << name;
  }
  EXPECT_EQ(0, MimeSetMessageHeaderA(h, nullptr, "v"));
  EXPECT_EQ(0, MimeGetMessageHeaderA(h, nullptr) != nullptr);
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HEADER), MimeGetLastError());
  EXPECT_EQ(nullptr, MimeGetMessageHeaderA(h, ""));
  EXPECT_EQ(0, MimeDeleteMessageHeaderA(h, nullptr));
  // An explicit delete of a missing field returns 0, unlike a set with an empty value, which
  // returns 1 in the same situation.
  EXPECT_EQ(0, MimeDeleteMessageHeaderA(h, "Missing"));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HEADER), MimeGetLastError());
  // A refused name must not leave an entry behind, not even an empty one.
  EXPECT_TRUE(Walk(h).empty());
}

TEST_F(HeaderListTest, ReadReturnsTheSamePointerUntilTheValueChanges) {
  MimeSetMessageHeaderA(h, "X-Plain", "value");
  // Callers may hold on to this pointer across reads, so a second read must not build a new
  // string, even when the name is spelled in another case.
  const char* first = MimeGetMessageHeaderA(h, "X-Plain");
  EXPECT_EQ(first, MimeGetMessageHeaderA(h, "x-plain"));
  // A caller may pass back the very string the library returned.
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "X-Plain", first));
  // The argument pointed into the field being replaced. Releasing the old value before copying the
  // new one would lose the text.
  EXPECT_EQ("value", Header(h, "X-Plain"));
}

TEST_F(HeaderListTest, HeadersBelongToTheirPart) {
  MimeSetMessageHeaderA(h, "X-Zero", "0");
  // Creating a part also makes it the current one, so the next set and reads apply to it and no
  // longer to part 0.
  ASSERT_EQ(1, MimeCreateMessagePart(h));
  MimeSetMessageHeaderA(h, "X-One", "1");
  EXPECT_EQ(nullptr, MimeGetMessageHeaderA(h, "X-Zero"));
  MimeSetMessagePart(h, 0);
  EXPECT_EQ(nullptr, MimeGetMessageHeaderA(h, "X-One"));
  EXPECT_EQ("0", Header(h, "X-Zero"));
}

TEST_F(HeaderListTest, WalkCopiesCutNamesWithTheirOwnValues) {
  MimeSetMessageHeaderA(h, "Subject", "the subject");
  MimeSetMessageHeaderA(h, "Sub", "a different header");
  // Room for three characters and the terminator cuts "Subject" to "Sub", which is also the full
  // name of the second field. A walk that looked up its value by the cut name would return "a
  // different header" here.
  char name[4];
  char value[64];
  ASSERT_EQ(1, MimeGetFirstMessageHeaderA(h, name, sizeof(name), value, sizeof(value)));
  EXPECT_STREQ("Sub", name);
  EXPECT_STREQ("the subject", value);
  // Five bytes hold four characters and the terminator, hence "a di". A value that doesn't fit is
  // cut and the call still returns 1.
  char small[5];
  ASSERT_EQ(1, MimeGetNextMessageHeaderA(h, name, sizeof(name), small, sizeof(small)));
  EXPECT_STREQ("a di", small);
  // Both fields have been visited. This 0 marks the end and also resets the cursor.
  EXPECT_EQ(0, MimeGetNextMessageHeaderA(h, name, sizeof(name), value, sizeof(value)));
  // After the end the walk starts again.
  ASSERT_EQ(1, MimeGetNextMessageHeaderA(h, name, sizeof(name), value, sizeof(value)));
  EXPECT_STREQ("the subject", value);
}

// The cursor must not depend on the entry it last returned. After B is deleted, the next step
// still goes on to C, neither ending early nor starting over at A.
TEST_F(HeaderListTest, WalkSurvivesDeletingTheEntryUnderTheCursor) {
  MimeSetMessageHeaderA(h, "A", "1");
  MimeSetMessageHeaderA(h, "B", "2");
  MimeSetMessageHeaderA(h, "C", "3");
  char name[8];
  ASSERT_EQ(1, MimeGetFirstMessageHeaderA(h, name, sizeof(name), nullptr, 0));
  ASSERT_EQ(1, MimeGetNextMessageHeaderA(h, name, sizeof(name), nullptr, 0));
  EXPECT_STREQ("B", name);
  MimeDeleteMessageHeaderA(h, "B");
  ASSERT_EQ(1, MimeGetNextMessageHeaderA(h, name, sizeof(name), nullptr, 0));
  EXPECT_STREQ("C", name);
}

TEST_F(HeaderListTest, WalkChecksItsArgumentsInOrder) {
  char name[8];
  EXPECT_EQ(0, MimeGetFirstMessageHeaderA(h, nullptr, 8, nullptr, 0));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_PARAMETER), MimeGetLastError());
  EXPECT_EQ(0, MimeGetNextMessageHeaderA(h, name, 0, nullptr, 0));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_PARAMETER), MimeGetLastError());
  // Both the handle and the name buffer are bad in this call, so the error code reveals which of
  // them is checked first.
  EXPECT_EQ(0, MimeGetFirstMessageHeaderA(99999, nullptr, 8, nullptr, 0));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HANDLE), MimeGetLastError());
  // The wide form checks its name buffer before the handle.
  EXPECT_EQ(0, MimeGetFirstMessageHeaderW(99999, nullptr, 8, nullptr, 0));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_PARAMETER), MimeGetLastError());
}

// The two forms differ in what they return: the A form gives the total, so a null array serves to
// ask for the size, while the W form gives the number of names it stored. With five fields and
// room for two, that is 5 against 2.
TEST_F(HeaderListTest, EnumCountsBeyondTheArrayAndTheWideFormStoresAtMostIt) {
  for (const char* name : {"A", "Bb", "Ccc", "Dddd", "Eeeee"}) MimeSetMessageHeaderA(h, name, "v");
  EXPECT_EQ(5, MimeEnumMessageHeadersA(h, nullptr, 0));
  const char* two[2] = {nullptr, nullptr};
  EXPECT_EQ(5, MimeEnumMessageHeadersA(h, two, 2));
  EXPECT_STREQ("Bb", two[1]);
  const MIMEWCHAR* wide[2] = {nullptr, nullptr};
  EXPECT_EQ(2, MimeEnumMessageHeadersW(h, wide, 2));
  EXPECT_EQ("A", Narrow(wide[0]));
  EXPECT_EQ("Bb", Narrow(wide[1]));
  EXPECT_EQ(0, MimeEnumMessageHeadersW(h, wide, 0));
  EXPECT_EQ(0, MimeEnumMessageHeadersW(h, nullptr, 3));
  // A bad handle gives -1 in both forms, which keeps it apart from the 0 of an empty list.
  EXPECT_EQ(-1, MimeEnumMessageHeadersA(99999, nullptr, 0));
  EXPECT_EQ(-1, MimeEnumMessageHeadersW(99999, wide, 2));
}

// What W callers set, W reads and walks give back exactly. Text the ANSI
// code page holds is stored as its ANSI bytes under the ANSI label, as an A
// caller's would be; any other as UTF-8 labelled utf-8, whose bytes A reads
// return as they are. The choice goes by the characters, not by how their
// bytes look: Latin-1 letters whose ANSI bytes happen to form UTF-8 stay
// Latin-1.
TEST_F(HeaderListTest, WideValuesComeBackExactly) {
  // The helper yields '?' when the ANSI code page has no euro sign. The value is then stored as
  // UTF-8 and an A read returns its three bytes; otherwise it returns the single ANSI byte.
  const std::string euro = ornamail_test::EuroSignInAnsi() == '?' ? "\xE2\x82\xAC" : std::string(1, ornamail_test::EuroSignInAnsi());
  // Each row gives the text set through the W form, the bytes an A read must return, and the
  // charset label expected in the stored form.
  struct Case {
    const char16_t* value;
    std::string ansiRead;
    const char* label;
  } const cases[] = {
      {u"caf\u00e9", "caf\xe9", "iso-8859-1"},
      {u"\u00c3\u00a9", "\xc3\xa9", "iso-8859-1"},
      {u"\u041f\u0440\u0438\u0432\u0435\u0442", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", "utf-8"},
      // A letter and its combining mark stay two characters.
      {u"caf" u"e\u0301", "cafe\xcc\x81", "utf-8"},
      // Nothing looks alike in place of a character the code page lacks.
      {u"\u0100\uFF0F\u2215", "\xc4\x80\xef\xbc\x8f\xe2\x88\x95", "utf-8"},
      {u"smile \U0001F600", "smile \xf0\x9f\x98\x80", "utf-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ansiRead);
    ASSERT_EQ(1, MimeSetMessageHeaderW(h, Wide(u"Subject").c_str(), Wide(c.value).c_str()));
    EXPECT_EQ(Wide(c.value), WideString(MimeGetMessageHeaderW(h, Wide(u"subject").c_str())));
    EXPECT_EQ(c.ansiRead, Header(h, "Subject"));
    // The label is searched for anywhere in the stored value, so plain text ahead of the encoded
    // word is accepted.
    EXPECT_NE(std::string::npos, ornamail_test::StoredValue(h, 0, "Subject").find(std::string("=?") + c.label + "?Q?"))
        << ornamail_test::StoredValue(h, 0, "Subject");
  }
  // The euro sign is in some ANSI code pages and not in others.
  ASSERT_EQ(1, MimeSetMessageHeaderW(h, Wide(u"Subject").c_str(), Wide(u"5 \u20ac").c_str()));
  EXPECT_EQ(Wide(u"5 \u20ac"), WideString(MimeGetMessageHeaderW(h, Wide(u"Subject").c_str())));
  EXPECT_EQ("5 " + euro, Header(h, "Subject"));
  EXPECT_EQ(1, MimeDeleteMessageHeaderW(h, Wide(u"Subject").c_str()));
  EXPECT_EQ(nullptr, MimeGetMessageHeaderW(h, Wide(u"Subject").c_str()));
}

// Walks give the same exact value, cut to the buffer without splitting a
// surrogate pair.
TEST_F(HeaderListTest, WideWalksGiveExactValues) {
  // The value takes four units: one for the first letter, two for the surrogate pair and one for
  // the exclamation mark. With the terminator it needs five, so the buffer of 8 holds it whole.
  ASSERT_EQ(1, MimeSetMessageHeaderW(h, Wide(u"X-W").c_str(), Wide(u"\u0416\U0001F600!").c_str()));
  MIMEWCHAR name[4];
  MIMEWCHAR value[8];
  ASSERT_EQ(1, MimeGetFirstMessageHeaderW(h, name, 4, value, 8));
  EXPECT_EQ(Wide(u"X-W"), WideString(name));
  EXPECT_EQ(Wide(u"\u0416\U0001F600!"), WideString(value));
  // Size 3 leaves two units beside the terminator. The letter takes one, and the pair doesn't fit
  // in the other, so it is dropped whole. Size 4 below leaves three units, enough for the pair but
  // not for the exclamation mark.
  ASSERT_EQ(1, MimeGetFirstMessageHeaderW(h, name, 4, value, 3));
  EXPECT_EQ(Wide(u"\u0416"), WideString(value));
  ASSERT_EQ(1, MimeGetFirstMessageHeaderW(h, name, 4, value, 4));
  EXPECT_EQ(Wide(u"\u0416\U0001F600"), WideString(value));
  // A null value buffer of size 0 is allowed and means that just the name is wanted.
  EXPECT_EQ(1, MimeGetFirstMessageHeaderW(h, name, 4, nullptr, 0));
  EXPECT_EQ(0, MimeGetNextMessageHeaderW(h, name, 4, value, 8));
}

// A values keep their bytes; one that is well-formed UTF-8 holding a
// multi-byte sequence is labelled utf-8, every other 8-bit one keeps the
// ANSI label. W reads convert them by that label.
TEST_F(HeaderListTest, AValuesAreLabelledByWhatTheirBytesAre) {
  // Some literals are split before a final "e" because a hex escape would otherwise take that
  // letter as another digit. In the third row the lone FC byte makes the whole value Latin-1, so
  // C3 BC reads back as two characters, not as one u with diaeresis.
  struct Case {
    const char* value;
    const char* label;
    const char16_t* wideRead;
  } const cases[] = {
      {"Gr\xc3\xbc\xc3\x9f" "e", "utf-8", u"Gr\u00fc\u00dfe"},
      {"Gr\xfc\xdf" "e", "iso-8859-1", u"Gr\u00fc\u00dfe"},
      {"\xc3\xbc und \xfc", "iso-8859-1", u"\u00c3\u00bc und \u00fc"},  // not UTF-8 as a whole
      {"\xe2\xa4", "iso-8859-1", u"\u00e2\u00a4"},                      // cut off
      {"\xed\xb0\xb0", "iso-8859-1", u"\u00ed\u00b0\u00b0"},            // a surrogate is no UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", c.value));
    EXPECT_EQ(c.value, Header(h, "Subject"));
    // Position 0 is required: the encoded word opens the stored value even where the text starts
    // with plain letters such as "Gr".
    EXPECT_EQ(0u, ornamail_test::StoredValue(h, 0, "Subject").find(std::string("=?") + c.label + "?Q?"))
        << ornamail_test::StoredValue(h, 0, "Subject");
    EXPECT_EQ(Wide(c.wideRead), WideString(MimeGetMessageHeaderW(h, Wide(u"Subject").c_str())));
  }
}

// lastHeader points straight at a list entry, so deleting that field, or the part that holds it,
// must reset the pointer to null. Otherwise it would refer to an entry that no longer carries the
// field.
TEST_F(HeaderListTest, LastHeaderFollowsSetsAndForgetsDeletedEntries) {
  ornamail::MessageRecord* m = ornamail::ValidateHandle(h);
  MimeSetMessageHeaderA(h, "X-A", "1");
  ornamail::HeaderField* a = m->lastHeader;
  ASSERT_NE(nullptr, a);
  EXPECT_STREQ("X-A", a->name);
  MimeDeleteMessageHeaderA(h, "X-A");
  EXPECT_EQ(nullptr, m->lastHeader);
  MimeCreateMessagePart(h);  // its default fields are the latest sets
  ASSERT_NE(nullptr, m->lastHeader);
  MimeDeleteMessagePart(h, -1);
  EXPECT_EQ(nullptr, m->lastHeader) << "its part is gone";
}

TEST_F(HeaderListTest, OutOfMemoryLeavesTheOldValue) {
  MimeSetMessageHeaderA(h, "Subject", "old");
  // Different countdowns make the failure strike at different points of a set. The third round
  // uses a new name, so that adding an entry is tried as well as replacing a value.
  for (int n = 1; n <= 3; ++n) {
    ornamail::platform::SetAllocationFailureCountdown(n);
    int result = MimeSetMessageHeaderA(h, n == 3 ? "X-New" : "Subject", "new value");
    // The failure is switched off before the checks, since they and the reads after the loop may
    // allocate too.
    ornamail::platform::SetAllocationFailureCountdown(0);
    // A set that needs fewer allocations than the countdown succeeds, so the error code is checked
    // just for calls that failed.
    if (result == 0) {
      EXPECT_EQ(unsigned(MIME_ERROR_OUT_OF_MEMORY), MimeGetLastError());
    }
  }
  std::string subject = Header(h, "Subject");
  // Either value is fine, depending on which rounds succeeded, but a mixed, cut or missing one is
  // not.
  EXPECT_TRUE(subject == "old" || subject == "new value") << subject;
  // An entry that shows up in the walk without a value would be left over from a half-finished
  // insertion.
  for (const std::string& name : Walk(h)) EXPECT_FALSE(Header(h, name.c_str()).empty()) << name;
}

}  // namespace

namespace {

using ornamail_test::MessageTest;

// Reads the current part's list directly, to show stored values that the API would decode first.
// Entries without a name are skipped, and the name must match in case, unlike in the API's
// lookups. The result is null if no entry matches.
ornamail::HeaderField* Entry(MessageHandle h, const char* name) {
  ornamail::MessageRecord* m = ornamail::ValidateHandle(h);
  for (ornamail::HeaderField* e = m->parts[m->currentPart]->headerHead; e != nullptr; e = e->next) {
    if (e->name != nullptr && std::string(e->name) == name) return e;
  }
  return nullptr;
}

TEST_F(MessageTest, ValuesWithEightBitBytesAreStoredEncodedAndReadAsGiven) {
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", "Caf\xe9"));
  // The byte E9 becomes "=E9" inside the encoded word, so storage holds plain ASCII while the read
  // below gives back the original byte.
  EXPECT_STREQ("=?iso-8859-1?Q?Caf=E9?=", Entry(h, "Subject")->value);
  EXPECT_EQ("Caf\xe9", Header(h, "Subject"));
}

TEST_F(MessageTest, ValuesTheEncoderLeavesUnchangedAreStoredPlain) {
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "X-Tabbed", "plain\twords"));
  ornamail::HeaderField* e = Entry(h, "X-Tabbed");
  EXPECT_STREQ("plain\twords", e->value);
  EXPECT_EQ(nullptr, e->displayValue) << "decoded on first read like any plain value";
  // This value is pure ASCII, so it is stored as given although it contains an encoded word. The
  // read decodes the word and keeps the tab after it.
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "X-Word", "=?iso-8859-1?Q?Caf=E9?=\tx"));
  EXPECT_EQ("Caf\xe9\tx", Header(h, "X-Word"));
}

// The same text is read in two ways depending on the field name. In To, parentheses delimit a
// comment, so the word inside them stands alone and is decoded. In Subject they are ordinary
// characters touching the word, which then doesn't count as an encoded word.
TEST_F(MessageTest, StoredEncodedWordsDecodeOnReadByMode) {
  // Values set without 8-bit bytes are stored as given and decoded on read.
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Subject", "(=?iso-8859-1?Q?Caf=E9?=)"));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "To", "(=?iso-8859-1?Q?Caf=E9?=) <a@b>"));
  EXPECT_EQ("(=?iso-8859-1?Q?Caf=E9?=)", Header(h, "Subject")) << "plain mode: parentheses stick to the word";
  EXPECT_EQ("(Caf\xe9) <a@b>", Header(h, "To")) << "structured mode";
  // The decoded text must be kept with the field, since a second read has to return the same
  // pointer and not decode into a new string.
  const char* first = MimeGetMessageHeaderA(h, "To");
  EXPECT_EQ(first, MimeGetMessageHeaderA(h, "TO"));
}

TEST_F(MessageTest, LongEightBitValuesAreNeverCut) {
  std::string value;
  // This makes 1600 bytes, with a control character and a space in each group of four. Those have
  // to survive as well as the 8-bit letters, including the space at the very end.
  for (int i = 0; i < 400; ++i) value += "\xe9\xe8\x01 ";
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "X-Long", value.c_str()));
  EXPECT_EQ(value, Header(h, "X-Long"));
  // What export writes decodes back to the same value.
  ornamail::HeaderField* e = Entry(h, "X-Long");
  std::string stored = e->value;
  // The stored form is set as a new value, so reading X-Copy exercises the decoder on its own,
  // apart from the value the caller first passed for X-Long.
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "X-Copy", stored.c_str()));
  EXPECT_EQ(value, Header(h, "X-Copy"));
}

}  // namespace

namespace {

using ornamail_test::MessageTest;

// What export writes for a header must read back as the caller's value when
// a reader decodes it by the header's own mode.
TEST_F(MessageTest, EncodedFormReadsBackInTheHeadersOwnMode) {
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {
      {"Subject", "Caf\xe9."},
      {"Subject", "(Caf\xe9) \xfc" "ber, d\xe9j\xe0 vu?"},
      {"X-Note", "line one\r\nline two \xe9"},
      {"To", "\"Caf\xe9, Bar\" <cafe@example.com>, Jos\xe9 J\xfcrgen <j@example.com>"},
      {"Cc", "(J\xfcrgen)"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, c.name, c.value));
    ornamail::MessageRecord* m = ornamail::ValidateHandle(h);
    ornamail::HeaderField* e = ornamail::FindHeader(m->parts[0], c.name);
    ASSERT_NE(nullptr, e);
    // The copy is needed because the set below replaces the value of this same field, and e->value
    // can't be relied on after that.
    std::string stored = e->value;
    // Going through unsigned char keeps bytes from 128 up from turning negative and passing the
    // comparison unnoticed.
    for (unsigned char b : stored) EXPECT_LT(b, 128) << c.value << " -> " << stored;
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, c.name, stored.c_str()));
    EXPECT_EQ(c.value, Header(h, c.name)) << stored;
  }
}

}  // namespace

namespace {

using ornamail_test::MessageTest;

// Long lists are indexed; the order rules must stay those of the plain
// list: replace in place, new names into the first free slot, else at the
// end. A model list checks random sets and deletes over many names.
TEST_F(MessageTest, LongListsKeepTheListRules) {
  // The deletions leave three free slots in front while the model starts empty. The two still
  // agree, because the first three new names fill those slots in the order in which the model
  // appends them.
  for (const char* name : {"MIME-Version", "Content-Type", "Content-Transfer-Encoding"}) MimeDeleteMessageHeaderA(h, name);
  std::vector<std::string> model;  // "" marks a free slot
  // Gives the model's slot for a name, or -1. Free slots are skipped, and case is ignored as in
  // the library.
  auto find = [&](const std::string& name) {
    for (size_t i = 0; i < model.size(); ++i) {
      if (!model[i].empty() && ornamail::EqualsIgnoreCase(model[i].c_str(), name.c_str())) return int(i);
    }
    return -1;
  };
  // A fixed seed makes each run perform the same steps, so a failure can be repeated.
  uint32_t seed = 12345;
  // Steps a linear congruential generator, whose unsigned arithmetic wraps by design, and returns
  // a number from 0 to 399. The low eight bits are dropped because they repeat after short
  // periods.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 400; };
  for (int step = 0; step < 6000; ++step) {
    unsigned k = next();
    // Pairs of numbers name the same field in different case: 6 gives "x-FIELD-3" and 7 gives
    // "X-Field-3". The 400 numbers thus stand for 200 fields, and sets often hit an existing one
    // under another spelling.
    std::string name = (k % 2 ? "X-Field-" : "x-FIELD-") + std::to_string(k / 2);
    if (next() % 3 == 0) {
      int at = find(name);
      EXPECT_EQ(at >= 0 ? 1 : 0, MimeDeleteMessageHeaderA(h, name.c_str()));
      // Clearing the string keeps the slot, so later names don't shift and this position can be
      // filled again.
      if (at >= 0) model[at].clear();
    } else {
      ASSERT_EQ(1, MimeSetMessageHeaderA(h, name.c_str(), name.c_str()));
      int at = find(name);
      if (at < 0) {
        // For a name not in the list, the lowest free slot comes first, and appending is the
        // fallback when there is none.
        for (size_t i = 0; i < model.size() && at < 0; ++i) {
          if (model[i].empty()) at = int(i);
        }
        if (at < 0) {
          model.push_back("");
          at = int(model.size()) - 1;
        }
      }
      // Storing the name on replacement too carries over the latest spelling, which the walk must
      // show.
      model[at] = name;
    }
  }
  std::vector<std::string> expected;
  for (const std::string& name : model) {
    if (!name.empty()) expected.push_back(name);
  }
  EXPECT_EQ(expected, ornamail_test::HeaderNames(h));
  // Each field was set to its own name as the value, so this also proves that a lookup reaches the
  // right entry with its latest value.
  for (const std::string& name : expected) EXPECT_EQ(name, Header(h, name.c_str()));
  ornamail::MessageRecord* m = ornamail::ValidateHandle(h);
  // Without this check the test could pass on the plain list alone and say nothing about the
  // index.
  EXPECT_NE(nullptr, m->parts[0]->headerIndex);
}

TEST_F(MessageTest, ManyDistinctFieldsStayFast) {
  for (int i = 0; i < 100000; ++i) {
    std::string name = "X-N" + std::to_string(i);
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, name.c_str(), "v"));
  }
  // The 100000 new fields join the three default ones that this fixture leaves in place.
  EXPECT_EQ(100003, MimeEnumMessageHeadersA(h, nullptr, 0));
  EXPECT_EQ("v", Header(h, "x-n99999"));
  EXPECT_EQ(1, MimeDeleteMessageHeaderA(h, "X-N5"));
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "New", "w"));
  const char* names[16];
  MimeEnumMessageHeadersA(h, names, 16);
  // The default fields hold slots 0 to 2, so X-N5 sat in slot 3 + 5 = 8, and New must turn up
  // there.
  EXPECT_STREQ("New", names[8]) << "the freed slot is reused";
}

// Sets under failing allocations are mixed with deletions while the list grows. The results of the
// calls are ignored, as a set may fail here; what counts is that list and index still agree
// afterwards.
TEST_F(MessageTest, IndexSurvivesMemoryFailures) {
  for (int i = 0; i < 200; ++i) {
    std::string name = "X-M" + std::to_string(i);
    ornamail::platform::SetAllocationFailureCountdown(i % 7 == 0 ? 3 : 0);
    MimeSetMessageHeaderA(h, name.c_str(), "v");
    ornamail::platform::SetAllocationFailureCountdown(0);
    // The deletions reach back to earlier names, for example X-M5 when i is 10, so slots are freed
    // in the middle of the list and taken by later names.
    if (i % 5 == 0) MimeDeleteMessageHeaderA(h, ("X-M" + std::to_string(i / 2)).c_str());
  }
  std::vector<std::string> names = ornamail_test::HeaderNames(h);
  for (const std::string& name : names) {
    // The names come from walking the list, while the read looks each one up. An entry that was
    // linked but never indexed would be missed here.
    EXPECT_EQ(MimeGetMessageHeaderA(h, name.c_str()) != nullptr, true) << name;
  }
}

}  // namespace
