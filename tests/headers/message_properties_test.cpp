// The MIME version, message date, content digest and boundary accessors,
// under fixed time zones set inside the process so that no result depends
// on the machine's zone. Checks of "now" accept any moment between timestamps taken before
// and after the call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

#include "core/message_store.h"
#include "headers/header_list.h"
#include "ornamail.h"
#include "platform/platform.h"
#include "support/platform_expectations.h"
#include "support/test_support.h"

namespace {

using ornamail_test::Header;
using ornamail_test::WideString;
using ornamail_test::MessageTest;
using ornamail_test::Narrow;
using ornamail_test::Wide;

// POSIX TZ strings hold a zone name followed by its offset from UTC, so this is a zone called UTC
// at offset 0.
constexpr const char* kUtc = "UTC0";
// POSIX counts offsets as positive west of Greenwich, so the -1 here gives times one hour ahead of
// UTC, printed as +0100.
constexpr const char* kOneHourEast = "XXX-1";  // UTC+1, no daylight saving
// Standard time UTC+1 with daylight saving (UTC+2) all year, so that "now"
// is in daylight saving whatever the date of the run.
constexpr const char* kAlwaysSummer = "XST-1XDT,0/0,J365/25";

using ornamail_test::ScopedTimeZone;

// A std::string must not be built from a null pointer, so null becomes a visible marker. A null
// where a date was expected then fails as an ordinary text mismatch.
std::string Text(const char* text) { return text == nullptr ? "(null)" : text; }
std::string Text(const MIMEWCHAR* text) { return text == nullptr ? "(null)" : Narrow(text); }

// A message test under one time zone.
class PropertiesTest : public MessageTest {
 protected:
  // gtest calls SetUp after the constructors, so the zone is already in force when the fixture's
  // SetUp and the test body run.
  explicit PropertiesTest(const char* tz) : zone_(tz) {}
  PropertiesTest() : PropertiesTest(kUtc) {}

  // Looks the record up from the handle on each call. Tests use it to reach stored state that the
  // public functions do not let them change.
  ornamail::MessageRecord* Record() { return ornamail::ValidateHandle(h); }
  // Writes to the current part and bypasses the date functions, so a Date value is stored exactly
  // as given. A failed ASSERT leaves only this helper, not the test that called it.
  void SetHeader(const char* name, const char* value) {
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, name, value)) << name;
  }
  // The Date field of part 0 as stored, whatever part is current.
  std::string PartZeroDate() {
    // MimeSetMessagePart returns the part that was current before, which is what lets the helper
    // put it back after reading.
    int previous = MimeSetMessagePart(h, 0);
    std::string date = Header(h, "Date");
    MimeSetMessagePart(h, previous);
    return date;
  }
  // With localTime 0 a date keeps the zone it was written in. With 1 it is converted to the
  // process zone: 14:05 +0000 reads as 15:05 +0100 one hour east.
  std::string GetDate(int localTime = 0) { return Text(MimeGetMessageDateA(h, localTime)); }

 private:
  // Held as a member so that the zone setting lasts as long as the fixture, covering SetUp, the
  // test body and TearDown.
  ScopedTimeZone zone_;
};

// Adds nothing but a suite name, and takes the UTC zone from the default constructor.
class UtcProperties : public PropertiesTest {};
class OneHourEastProperties : public PropertiesTest {
 protected:
  OneHourEastProperties() : PropertiesTest(kOneHourEast) {}
};

// Fails unless `text` is a whole date in the normalised form with the zone
// `zone` and names a moment from `before` to `after`.
void ExpectNow(const std::string& text, const std::string& zone, int64_t before, int64_t after) {
  // Static, so the pattern is compiled once. regex_match must consume the whole text, so a
  // one-digit day or a trailing comment fails. The classes check shape only: day 39 would pass
  // here and is left to the parse below.
  static const std::regex kForm(
      "(Sun|Mon|Tue|Wed|Thu|Fri|Sat), [0-3][0-9] "
      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
      "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [+-][0-9]{4}");
  EXPECT_TRUE(std::regex_match(text, kForm)) << text;
  // The zone is the last five characters. The size test matters for short texts: for three
  // characters, 3 - 5 would wrap to a huge position and substr would throw.
  EXPECT_EQ(zone, text.substr(text.size() > 5 ? text.size() - 5 : 0)) << text;
  int32_t moment = 0;
  ASSERT_EQ(1, MimeParseDateA(text.c_str(), 1, &moment, nullptr)) << text;
  // Both bounds are inclusive because the text has whole seconds only. When the call starts and
  // ends within one second, before, moment and after can all be equal.
  EXPECT_LE(before, moment) << text;
  EXPECT_GE(after, moment) << text;
}

// ---------------------------------------------------------------------------
// The current time, in a zone without daylight saving and one with it.

struct NowZone {
  // Becomes the suffix of the test name, so it must be unique among the zones and use only
  // characters gtest accepts in names.
  const char* name;
  const char* tz;
  const char* zoneText;  // the zone the formatted current time must show
  bool daylightRule;     // the zone needs a C runtime that follows TZ rules
};

// MessageTest already brings in the gtest base class, so only the parameter interface is added
// here. TestWithParam would bring in a second copy of that base.
class NowProperties : public PropertiesTest, public ::testing::WithParamInterface<NowZone> {
 protected:
  // gtest sets the parameter before it constructs the fixture, so GetParam() can be used this
  // early to choose the zone.
  NowProperties() : PropertiesTest(GetParam().tz) {}
  void SetUp() override {
    // Checked before the base SetUp. GTEST_SKIP returns from this function, and gtest then leaves
    // out the test body.
    if (GetParam().daylightRule && !ornamail_test::FollowsTzDaylightRules()) {
      GTEST_SKIP() << "the C runtime applies no TZ daylight rule";
    }
    PropertiesTest::SetUp();
  }
  int64_t Clock() { return ornamail::platform::TimeNow(); }
};

TEST_P(NowProperties, ReadingFillsInAMissingDateWithNow) {
  // Cleared first so that the code checked below can only come from the calls made in this test.
  MimeSetLastError(0);
  // The two clock readings must enclose the call directly, as they are the limits within which the
  // produced date has to fall.
  int64_t before = Clock();
  std::string date = GetDate();
  int64_t after = Clock();
  ExpectNow(date, GetParam().zoneText, before, after);
  EXPECT_EQ(date, PartZeroDate()) << "the field now holds the text returned";
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_HEADER), MimeGetLastError())
      << "the code of the failed lookup stays";
  EXPECT_EQ(date, GetDate()) << "a second read returns the stored date";
}

TEST_P(NowProperties, SettingNullOrEmptyStoresNow) {
  // The cast gives both list elements the type const char*. A bare nullptr beside "" would leave
  // the type of the list impossible to deduce.
  for (const char* date : {static_cast<const char*>(nullptr), ""}) {
    // Puts a known old date in the field before each round. If the call under test left the field
    // alone, the year 2001 would fall outside the limits.
    ASSERT_EQ(1, MimeSetMessageDateA(h, "2 Jan 2001 14:05 +0000", 0));
    int64_t before = Clock();
    ASSERT_EQ(1, MimeSetMessageDateA(h, date, 0));
    int64_t after = Clock();
    ExpectNow(PartZeroDate(), GetParam().zoneText, before, after);
  }
  int64_t before = Clock();
  // The wide form is given localTime 1, yet the expected zone is the same as for 0: the current
  // time is written in the process zone either way.
  ASSERT_EQ(1, MimeSetMessageDateW(h, nullptr, 1));
  int64_t after = Clock();
  ExpectNow(PartZeroDate(), GetParam().zoneText, before, after);
}

INSTANTIATE_TEST_SUITE_P(Zones, NowProperties,
                         ::testing::Values(NowZone{"Utc", kUtc, "+0000", false},
                                           NowZone{"OneHourEast", kOneHourEast, "+0100", false},
                                           NowZone{"AlwaysSummer", kAlwaysSummer, "+0200", true}),
                         [](const ::testing::TestParamInfo<NowZone>& info) { return info.param.name; });

// An empty Date field counts as missing. The header functions never store
// one, so the test empties a stored value in place.
TEST_F(UtcProperties, ReadingFillsInAnEmptyDate) {
  SetHeader("Date", "x");
  // Overwrites the first character with the terminator, turning the stored "x" into an empty
  // string while the field itself stays in the list.
  ornamail::FindHeader(Record()->parts[0], "Date")->value[0] = 0;
  ASSERT_EQ("", Header(h, "Date"));
  int64_t before = ornamail::platform::TimeNow();
  std::string date = GetDate();
  int64_t after = ornamail::platform::TimeNow();
  ExpectNow(date, "+0000", before, after);
  EXPECT_EQ(date, PartZeroDate());
}

// ---------------------------------------------------------------------------
// Normalising, keeping texts that do not parse, and the returned strings.

TEST_F(OneHourEastProperties, SettingStoresTheNormalisedForm) {
  // The third row shows the arithmetic: 12:00:45 -0500 is 17:00:45 UTC, hence 18:00:45 +0100. In
  // the last two rows 5/6/07 is read month first, as 6 May 2007. With no zone given, the process
  // zone is assumed, so localTime makes no difference.
  struct Case {
    const char* date;
    int localTime;
    const char* stored;
  } cases[] = {
      {"2 Jan 2001 14:05 +0000", 0, "Tue, 02 Jan 2001 14:05:00 +0000"},
      {"2 Jan 2001 14:05 +0000", 1, "Tue, 02 Jan 2001 15:05:00 +0100"},
      {"Mon, 01 Jan 2001 12:00:45 -0500 (EST)", 1, "Mon, 01 Jan 2001 18:00:45 +0100"},
      {"5/6/07 1:30 pm", 0, "Sun, 06 May 2007 13:30:00 +0100"},
      {"5/6/07 1:30 pm", 1, "Sun, 06 May 2007 13:30:00 +0100"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(1, MimeSetMessageDateA(h, c.date, c.localTime)) << c.date;
    EXPECT_EQ(c.stored, PartZeroDate()) << c.date << " / " << c.localTime;
    // Reading with localTime 0 must give back the stored text unchanged, which shows that the
    // normalised form is stable when it is parsed and formatted again.
    EXPECT_EQ(c.stored, GetDate()) << c.date << " / " << c.localTime;
  }
}

TEST_F(OneHourEastProperties, ReadingNormalisesButNeverRewritesTheField) {
  const char* raw = "Mon, 1 Jan 2001 12:00:45 -0500 (EST)";
  // Stored through the header function, so the one-digit day and the trailing comment survive in
  // the field. Both reads drop them from the returned text, and the last check shows that the
  // field still has them.
  SetHeader("Date", raw);
  EXPECT_EQ("Mon, 01 Jan 2001 12:00:45 -0500", GetDate(0));
  EXPECT_EQ("Mon, 01 Jan 2001 18:00:45 +0100", GetDate(1));
  EXPECT_EQ(raw, PartZeroDate());
}

TEST_F(UtcProperties, TextThatDoesNotParseIsStoredAndReturnedAsItStands) {
  // The years lie on either side of what a non-negative signed 32-bit count of seconds from 1970
  // can hold, a range that ends in January 2038.
  const std::string cases[] = {
      "01 Jan 1969",
      "Fri, 31 Dec 2099 10:00:00 +0000",
      // Far longer than the message's date buffer.
      "Wed, 01 Jan 1969 00:00:00 +0000 (" + std::string(300, 'x') + ")",
  };
  for (const std::string& date : cases) {
    MimeSetLastError(0);
    ASSERT_EQ(1, MimeSetMessageDateA(h, date.c_str(), 0)) << date;
    EXPECT_EQ(date, PartZeroDate());
    // Asks for local time on purpose: a text that does not parse cannot be converted, so the flag
    // must have no effect on it.
    const char* read = MimeGetMessageDateA(h, 1);
    EXPECT_EQ(date, Text(read));
    // Compares addresses, not characters. For a text that does not parse, the reader returns the
    // same pointer as the header lookup instead of a copy in the date buffer.
    EXPECT_EQ(MimeGetMessageHeaderA(h, "Date"), read) << "the field's own string";
    EXPECT_EQ(0u, MimeGetLastError()) << "a date that does not parse is no failure";
  }
}

TEST_F(UtcProperties, LongDateThatParsesIsCutToItsNormalisedForm) {
  // The text has 334 characters: 31 for the date itself and 303 for the space and the bracketed
  // comment. Its length does not keep it from being parsed, and only the 31 characters are stored.
  std::string date = "Tue, 02 Jan 2001 14:05:00 +0000 (" + std::string(300, 'x') + ")";
  ASSERT_EQ(1, MimeSetMessageDateA(h, date.c_str(), 0));
  EXPECT_EQ("Tue, 02 Jan 2001 14:05:00 +0000", PartZeroDate());
  // The same text now goes in through the header function. Reading returns the short form, while
  // the field keeps its full length.
  SetHeader("Date", date.c_str());
  EXPECT_EQ("Tue, 02 Jan 2001 14:05:00 +0000", GetDate());
  EXPECT_EQ(date, PartZeroDate());
}

// A date that denotes time value 0 would be formatted as "now"; it is kept
// as written instead.
TEST_F(UtcProperties, TheFirstSecondOf1970IsKeptRatherThanReplacedByNow) {
  const char* epoch = "Thu, 01 Jan 1970 00:00:00 +0000";
  ASSERT_EQ(1, MimeSetMessageDateA(h, epoch, 0));
  EXPECT_EQ(epoch, PartZeroDate());
  EXPECT_EQ(epoch, GetDate());

  // 01:00 at +0100 is 00:00 UTC, so this also denotes value 0. The one-digit day in the stored
  // result proves that the text was kept and not formatted again.
  const char* sameMomentEast = "Thu, 1 Jan 1970 01:00:00 +0100";
  ASSERT_EQ(1, MimeSetMessageDateA(h, sameMomentEast, 1));
  EXPECT_EQ(sameMomentEast, PartZeroDate());

  // One second later the value is 1, and normal handling resumes: the day is padded and the
  // weekday added.
  ASSERT_EQ(1, MimeSetMessageDateA(h, "1 Jan 1970 00:00:01 +0000", 0));
  EXPECT_EQ("Thu, 01 Jan 1970 00:00:01 +0000", PartZeroDate());
}

// Strings the accessors return, handed back to them: the message's own date
// buffer and the field's own text.
TEST_F(UtcProperties, ReturnedDatesCanBeSetAgain) {
  ASSERT_EQ(1, MimeSetMessageDateA(h, "2 Jan 2001 14:05 +0000", 0));
  // The argument points into the buffer that holds the formatted date, so the setter must have
  // finished reading it before anything overwrites it.
  ASSERT_EQ(1, MimeSetMessageDateA(h, MimeGetMessageDateA(h, 0), 0));
  EXPECT_EQ("Tue, 02 Jan 2001 14:05:00 +0000", PartZeroDate());

  ASSERT_EQ(1, MimeSetMessageDateA(h, "01 Jan 1969", 0));
  // This text does not parse, so the pointer is the stored value of the very field being replaced.
  // The old value has to stay readable until its text has been taken over.
  ASSERT_EQ(1, MimeSetMessageDateA(h, MimeGetMessageDateA(h, 0), 0));
  EXPECT_EQ("01 Jan 1969", PartZeroDate());

  SetHeader("Date", "2 Jan 2001 14:05 +0000");
  // Here the field's own text does parse, so the setter reads from the old value and then replaces
  // it with a different string.
  ASSERT_EQ(1, MimeSetMessageDateA(h, MimeGetMessageHeaderA(h, "Date"), 0));
  EXPECT_EQ("Tue, 02 Jan 2001 14:05:00 +0000", PartZeroDate());
}

// A Date field whose readable form cannot be made is not a missing one: it
// must not be overwritten with the current time.
TEST_F(UtcProperties, UnreadableDateFieldIsReportedAndKept) {
  const char* raw = "Mon, 01 Jan 2001 12:00:45 -0500";
  SetHeader("Date", raw);  // its readable form is made on first read
  // A countdown of 1 makes the next allocation through the platform layer fail, and 0 switches the
  // failures off again. They must be off before PartZeroDate below, which needs the readable form
  // to be made.
  ornamail::platform::SetAllocationFailureCountdown(1);
  // Kept as a raw pointer, because GetDate would turn the expected null into marker text.
  const char* date = MimeGetMessageDateA(h, 0);
  ornamail::platform::SetAllocationFailureCountdown(0);
  EXPECT_EQ(nullptr, date);
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_OUT_OF_MEMORY), MimeGetLastError());
  EXPECT_EQ(raw, PartZeroDate());
  EXPECT_EQ(0, MimeGetMessagePart(h));
}

// ---------------------------------------------------------------------------
// Part handling: the date lives on part 0 and the current part stays.

TEST_F(UtcProperties, DateFunctionsWorkOnPartZeroAndKeepTheCurrentPart) {
  // Creating a part returns its index and makes it the current one. Setting the current part
  // returns the previous one, hence the 2 two lines further down.
  ASSERT_EQ(1, MimeCreateMessagePart(h));
  ASSERT_EQ(2, MimeCreateMessagePart(h));
  ASSERT_EQ(2, MimeSetMessagePart(h, 1));

  // Part 1 is current during this read, so the missing date has to be filled in on a part other
  // than the current one.
  std::string filled = GetDate();
  EXPECT_EQ(1, MimeGetMessagePart(h));
  EXPECT_EQ("", Header(h, "Date")) << "part 1 gets no Date";
  EXPECT_EQ(filled, PartZeroDate());

  ASSERT_EQ(1, MimeSetMessageDateA(h, "2 Jan 2001 14:05 +0000", 0));
  EXPECT_EQ(1, MimeGetMessagePart(h));
  EXPECT_EQ("", Header(h, "Date"));
  EXPECT_EQ("Tue, 02 Jan 2001 14:05:00 +0000", GetDate());
  EXPECT_EQ(1, MimeGetMessagePart(h));

  // SetHeader writes to the current part, so part 1 now has a Date of its own. It would be
  // returned if the reader looked at the current part.
  SetHeader("Date", "part one's own");
  EXPECT_EQ("Tue, 02 Jan 2001 14:05:00 +0000", GetDate()) << "part 1's Date is not the message's";
}

// ---------------------------------------------------------------------------
// Failures shared by the accessors.

// Calls every accessor on `handle` and expects each to fail with `code`.
void ExpectAllFail(MessageHandle handle, unsigned code) {
  // The two buffers start with marker contents, so the checks at the end can tell that a failing
  // digest call wrote nothing.
  char buffer[16] = "untouched";
  MIMEWCHAR wide[16] = {u'u', 0};
  // The last error is cleared before each call. Otherwise the code left by one accessor would
  // satisfy the check on the next.
  MimeSetLastError(0);
  EXPECT_EQ(nullptr, MimeGetMessageDateA(handle, 0));
  EXPECT_EQ(code, MimeGetLastError()) << "MimeGetMessageDateA";
  MimeSetLastError(0);
  EXPECT_EQ(nullptr, MimeGetMessageDateW(handle, 0));
  EXPECT_EQ(code, MimeGetLastError()) << "MimeGetMessageDateW";
  MimeSetLastError(0);
  EXPECT_EQ(0, MimeSetMessageDateA(handle, "2 Jan 2001", 0));
  EXPECT_EQ(code, MimeGetLastError()) << "MimeSetMessageDateA";
  MimeSetLastError(0);
  // A null date is valid input that means the current time, so this failure must come from the
  // handle or the missing part, not from the argument.
  EXPECT_EQ(0, MimeSetMessageDateW(handle, nullptr, 0));
  EXPECT_EQ(code, MimeGetLastError()) << "MimeSetMessageDateW";
  MimeSetLastError(0);
  // The digest functions report these failures as -1, because 0 is already the result for a part
  // without the field.
  EXPECT_EQ(-1, MimeGetContentDigestA(handle, buffer, sizeof(buffer)));
  EXPECT_EQ(code, MimeGetLastError()) << "MimeGetContentDigestA";
  MimeSetLastError(0);
  // The size is a number of characters, not bytes, so sizeof(wide) would be wrong here. The narrow
  // call can use sizeof because a char is one byte.
  EXPECT_EQ(-1, MimeGetContentDigestW(handle, wide, 16));
  EXPECT_EQ(code, MimeGetLastError()) << "MimeGetContentDigestW";
  MimeSetLastError(0);
  EXPECT_EQ(nullptr, MimeGetMessageBoundaryA(handle));
  EXPECT_EQ(code, MimeGetLastError()) << "MimeGetMessageBoundaryA";
  MimeSetLastError(0);
  EXPECT_EQ(nullptr, MimeGetMessageBoundaryW(handle));
  EXPECT_EQ(code, MimeGetLastError()) << "MimeGetMessageBoundaryW";
  EXPECT_EQ("untouched", std::string(buffer));
  EXPECT_EQ(u'u', wide[0]);
}

TEST_F(UtcProperties, VersionLivesOnPartZero) {
  MimeCreateMessagePart(h);
  MimeCreateMessagePart(h);
  ASSERT_EQ(2, MimeGetMessagePart(h));
  // A null version stores the default "1.0". This and the following calls run with part 2 current,
  // while the value goes to part 0.
  ASSERT_EQ(1, MimeSetMessageVersionA(h, nullptr));
  EXPECT_EQ(2, MimeGetMessagePart(h));
  EXPECT_STREQ("1.0", MimeGetMessageVersionA(h));
  ASSERT_EQ(1, MimeSetMessageVersionW(h, Wide(u"1.0 (\u043f\u0440\u043e\u0431\u0430)").c_str()));
  EXPECT_EQ(Wide(u"1.0 (\u043f\u0440\u043e\u0431\u0430)"), WideString(MimeGetMessageVersionW(h)))
      << "W text is kept whole, as in any other field";
  ASSERT_EQ(1, MimeSetMessageVersionW(h, Wide(u"2.5 (experimental)").c_str()));
  EXPECT_EQ(Wide(u"2.5 (experimental)"), WideString(MimeGetMessageVersionW(h)));
  EXPECT_EQ(nullptr, MimeGetMessageHeaderA(h, "MIME-Version")) << "part 2 has none";
  // Reads the field directly from part 0 to confirm where the setters put it, then deletes it
  // there for the next check.
  MimeSetMessagePart(h, 0);
  EXPECT_EQ("2.5 (experimental)", Header(h, "MIME-Version"));
  MimeDeleteMessageHeaderA(h, "MIME-Version");
  MimeSetMessagePart(h, 1);
  // Unlike a missing date, a missing version is not filled in: the read returns null and reports
  // the missing header.
  EXPECT_EQ(nullptr, MimeGetMessageVersionA(h));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HEADER), MimeGetLastError());
  EXPECT_EQ(1, MimeGetMessagePart(h));
  EXPECT_EQ(nullptr, MimeGetMessageVersionA(99999));
  EXPECT_EQ(0, MimeSetMessageVersionA(99999, "1.0"));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HANDLE), MimeGetLastError());
}

TEST_F(UtcProperties, VersionFailsWithoutPartZero) {
  // This removes the only part. The handle itself stays valid, so the error names the part and not
  // the handle.
  MimeDeleteMessagePart(h, 0);
  EXPECT_EQ(nullptr, MimeGetMessageVersionA(h));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_PART), MimeGetLastError());
  EXPECT_EQ(0, MimeSetMessageVersionA(h, "1.0"));
}

TEST_F(UtcProperties, InvalidHandlesFail) {
  // Covers a negative number, zero and the number just after the live handle.
  for (MessageHandle bad : {-1, 0, h + 1}) ExpectAllFail(bad, MIME_ERROR_INVALID_HANDLE);
  // A handle works only on the thread that created the message, so the valid h fails here too. The
  // error codes are read on that same thread, inside ExpectAllFail.
  std::thread([this] { ExpectAllFail(h, MIME_ERROR_INVALID_HANDLE); }).join();
}

TEST_F(UtcProperties, MessageWithoutPartsFails) {
  ASSERT_EQ(1, MimeDeleteMessagePart(h, 0));
  ExpectAllFail(h, MIME_ERROR_INVALID_PART);
}

// ---------------------------------------------------------------------------
// The content digest.

TEST_F(UtcProperties, DigestIsTheFieldTextCutToTheBuffer) {
  SetHeader("Content-MD5", "0123456789abcdefghij");
  // The size includes the terminator: 8 leaves room for 7 characters, 21 fits the 20 characters
  // exactly, and 1 leaves room for the terminator alone. The result counts the characters copied,
  // without the terminator.
  struct Case {
    int size;
    int copied;
    const char* text;
  } cases[] = {{8, 7, "0123456"}, {21, 20, "0123456789abcdefghij"}, {64, 20, "0123456789abcdefghij"},
               {1, 0, ""}};
  for (const Case& c : cases) {
    char buffer[64];
    // With no zero bytes in the buffer beforehand, the text comparison succeeds only if the call
    // writes the terminator itself.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(c.copied, MimeGetContentDigestA(h, buffer, c.size)) << c.size;
    EXPECT_EQ(c.text, std::string(buffer)) << c.size;
  }
  SetHeader("Content-MD5", "not base64 at all!");
  char buffer[64];
  MimeSetLastError(0);
  EXPECT_EQ(18, MimeGetContentDigestA(h, buffer, sizeof(buffer)));
  EXPECT_EQ("not base64 at all!", std::string(buffer));
  EXPECT_EQ(0u, MimeGetLastError()) << "the text is not checked";
}

TEST_F(UtcProperties, DigestIsReadFromTheCurrentPart) {
  SetHeader("Content-MD5", "part0digest");
  ASSERT_EQ(1, MimeCreateMessagePart(h));
  char buffer[32] = "untouched";
  MimeSetLastError(0);
  // The new part is current and has no digest. The lookup does not fall back to part 0: it returns
  // 0, sets the error and leaves the buffer alone.
  EXPECT_EQ(0, MimeGetContentDigestA(h, buffer, sizeof(buffer)));
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_HEADER), MimeGetLastError());
  EXPECT_EQ("untouched", std::string(buffer));
  SetHeader("Content-MD5", "part1digest");
  EXPECT_EQ(11, MimeGetContentDigestA(h, buffer, sizeof(buffer)));
  EXPECT_EQ("part1digest", std::string(buffer));
}

TEST_F(UtcProperties, DigestRejectsAMissingBufferBeforeTheHandle) {
  char buffer[8];
  // The invalid handle must give the same code as the valid one, which shows that the buffer
  // arguments are checked first. A size of 0 counts as a missing buffer.
  for (MessageHandle handle : {h, -1}) {
    MimeSetLastError(0);
    EXPECT_EQ(-1, MimeGetContentDigestA(handle, nullptr, 8));
    EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_PARAMETER), MimeGetLastError());
    MimeSetLastError(0);
    EXPECT_EQ(-1, MimeGetContentDigestA(handle, buffer, 0));
    EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_PARAMETER), MimeGetLastError());
  }
}

TEST_F(UtcProperties, WideDigestPassesAtMost255Characters) {
  std::string digest(300, 'a');
  // Marks the cut: index 254 is the last character that passes and index 255 the first that is
  // dropped. The target has room for 400, so the limit does not come from its size.
  digest[254] = 'y';
  digest[255] = 'z';
  SetHeader("Content-MD5", digest.c_str());
  MIMEWCHAR wide[400];
  EXPECT_EQ(255, MimeGetContentDigestW(h, wide, 400));
  EXPECT_EQ(digest.substr(0, 255), Narrow(wide));

  SetHeader("Content-MD5", "0123456789abcdefghij");
  // Below that limit the buffer size decides, again with one place kept for the terminator.
  EXPECT_EQ(7, MimeGetContentDigestW(h, wide, 8));
  EXPECT_EQ("0123456", Narrow(wide));
  EXPECT_EQ(20, MimeGetContentDigestW(h, wide, 400));
  EXPECT_EQ("0123456789abcdefghij", Narrow(wide));
}

TEST_F(UtcProperties, WideDigestWritesNothingWhenThereIsNothingToWrite) {
  MIMEWCHAR wide[8] = {u'u', 0};
  MimeSetLastError(0);
  EXPECT_EQ(0, MimeGetContentDigestW(h, wide, 8)) << "no field";
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_HEADER), MimeGetLastError());
  EXPECT_EQ(u'u', wide[0]);

  SetHeader("Content-MD5", "digest");
  // Cleared once for all three calls: a null buffer, a zero size and a negative size. Each returns
  // 0, where the narrow form returns -1 and sets an error.
  MimeSetLastError(0);
  EXPECT_EQ(0, MimeGetContentDigestW(h, nullptr, 8));
  EXPECT_EQ(0, MimeGetContentDigestW(h, wide, 0));
  EXPECT_EQ(0, MimeGetContentDigestW(h, wide, -3));
  EXPECT_EQ(0u, MimeGetLastError()) << "the W form reports no invalid parameter";
  EXPECT_EQ(u'u', wide[0]);
}

// ---------------------------------------------------------------------------
// The enclosing boundary.

// The boundary parameter of the current part's Content-Type.
std::string BoundaryParameter(MessageHandle h) {
  std::string type = Header(h, "Content-Type");
  std::string::size_type at = type.find("boundary=\"");
  if (at == std::string::npos) return "";
  // Steps over the 10 characters of boundary=" to the first character of the value. Only the
  // quoted spelling is found, and an absent parameter gives an empty string.
  at += 10;
  return type.substr(at, type.find('"', at) - at);
}

TEST_F(UtcProperties, OnePartMessageHasNoBoundaryYet) {
  MimeSetLastError(0);
  EXPECT_EQ(nullptr, MimeGetMessageBoundaryA(h));
  EXPECT_EQ(nullptr, MimeGetMessageBoundaryW(h));
  // Having no boundary is a normal state: null is returned with no error, so callers have to look
  // at the error code to tell it from a failure.
  EXPECT_EQ(0u, MimeGetLastError());
}

TEST_F(UtcProperties, SecondPartGivesTheGeneratedBoundaryToBothParts) {
  ASSERT_EQ(1, MimeCreateMessagePart(h));
  std::string boundary = Text(MimeGetMessageBoundaryA(h));
  EXPECT_EQ(boundary, Text(MimeGetMessageBoundaryW(h)));
  ASSERT_EQ(1, MimeSetMessagePart(h, 0));
  EXPECT_EQ(boundary, Text(MimeGetMessageBoundaryA(h)));
  // Two null results would both read "(null)" and match each other. Comparing with the
  // Content-Type parameter of part 0, and then checking for an empty text, rules that out.
  EXPECT_EQ(BoundaryParameter(h), boundary);
  EXPECT_FALSE(boundary.empty());
}

TEST_F(UtcProperties, NestedPartsGetTheBoundaryTheyWereCreatedUnder) {
  SetHeader("Content-Type", "multipart/mixed; boundary=\"outer\"");
  ASSERT_EQ(1, MimeCreateMessagePart(h));
  SetHeader("Content-Type", "multipart/alternative; boundary=\"inner\"");
  ASSERT_EQ(2, MimeCreateMessagePart(h));
  // Part 1 declares "inner" only after it was created under "outer", so it still reports "outer".
  // Part 2 is created after that declaration and reports "inner". Part 0 reports the boundary it
  // declares itself.
  const char* expected[] = {"outer", "outer", "inner"};
  for (int part = 0; part < 3; ++part) {
    MimeSetMessagePart(h, part);
    EXPECT_EQ(expected[part], Text(MimeGetMessageBoundaryA(h))) << part;
    EXPECT_EQ(expected[part], Text(MimeGetMessageBoundaryW(h))) << part;
  }
}

TEST_F(UtcProperties, BoundaryLevelOutsideTheStackIsRefused) {
  ASSERT_EQ(1, MimeCreateMessagePart(h));
  ornamail::MessagePart* part = Record()->parts[1];
  // The valid levels are 0 to 31, so these are the nearest values on either side.
  for (int32_t level : {-1, 32}) {
    part->boundaryLevel = level;
    MimeSetLastError(0);
    EXPECT_EQ(nullptr, MimeGetMessageBoundaryA(h)) << level;
    EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_BOUNDARY), MimeGetLastError()) << level;
  }
  // Puts a valid level back before the fixture is torn down.
  part->boundaryLevel = 0;
}

// ---------------------------------------------------------------------------
// The wide date forms.

TEST_F(OneHourEastProperties, WideDateFormsConvertBothWays) {
  WideString date = Wide("2 Jan 2001 14:05 +0000");
  ASSERT_EQ(1, MimeSetMessageDateW(h, date.c_str(), 1));
  EXPECT_EQ("Tue, 02 Jan 2001 15:05:00 +0100", PartZeroDate());
  EXPECT_EQ("Tue, 02 Jan 2001 15:05:00 +0100", Text(MimeGetMessageDateW(h, 0)));

  SetHeader("Date", "Mon, 1 Jan 2001 12:00:45 -0500");
  EXPECT_EQ("Mon, 01 Jan 2001 18:00:45 +0100", Text(MimeGetMessageDateW(h, 1)));

  // The accented characters check that a text which does not parse survives the conversion from
  // wide to stored form and back.
  WideString unparsed = Wide("01 Jan 1969 \xE9t\xE9");
  ASSERT_EQ(1, MimeSetMessageDateW(h, unparsed.c_str(), 0));
  EXPECT_EQ(unparsed, WideString(MimeGetMessageDateW(h, 0)));
}

}  // namespace
