// Formatting and parsing of RFC 822 dates, under fixed time zones set inside
// the process so that no result depends on the machine's zone.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "headers/dates.h"
#include "ornamail.h"
#include "platform/platform.h"
#include "support/platform_expectations.h"
#include "support/test_support.h"

namespace {

using ornamail_test::Narrow;
using ornamail_test::Wide;

constexpr const char* kUtc = "UTC0";
constexpr const char* kOneHourEast = "XXX-1";                       // UTC+1, no daylight saving
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";  // UTC+1, UTC+2 in summer
// Standard time UTC+1 but daylight saving (UTC+2) all year, so that "now"
// is in daylight saving whatever the date of the run.
constexpr const char* kAlwaysSummer = "XST-1XDT,0/0,J365/25";
constexpr int32_t kDay = 86400;
constexpr int32_t kJan1st2001 = 978307200;  // 2001-01-01 00:00:00 UTC

using ornamail_test::ScopedTimeZone;

class UtcDates : public ::testing::Test {
  ScopedTimeZone zone_{kUtc};
};
class OneHourEastDates : public ::testing::Test {
  ScopedTimeZone zone_{kOneHourEast};
};
// Zones with a daylight-saving rule, for a C runtime that follows one.
class DaylightRuleDates : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ornamail_test::FollowsTzDaylightRules()) GTEST_SKIP() << "the C runtime applies no TZ daylight rule";
  }
};
class DaylightSavingDates : public DaylightRuleDates {
  ScopedTimeZone zone_{kCentralEurope};
};
class AlwaysSummerDates : public DaylightRuleDates {
  ScopedTimeZone zone_{kAlwaysSummer};
};

std::string Format(int32_t time, int32_t zone) {
  char buffer[64] = "untouched";
  const char* result = MimeFormatDateA(time, zone, buffer, sizeof(buffer));
  return result == nullptr ? "(null)" : result;
}

struct Parsed {
  int result;
  int32_t time;
  int32_t zone;
};

Parsed Parse(const char* text, int localTime = 0) {
  Parsed parsed{-1, 12345, 777};
  parsed.result = MimeParseDateA(text, localTime, &parsed.time, &parsed.zone);
  return parsed;
}

// The parsed date formatted again, or "(failed)".
std::string Reformat(const char* text, int localTime = 0) {
  Parsed parsed = Parse(text, localTime);
  return parsed.result == 1 ? Format(parsed.time, parsed.zone) : "(failed)";
}

int64_t Now() { return ornamail::platform::TimeNow(); }
int64_t UtcMidnightOf(int64_t t) { return t - t % kDay; }

// True when `time` is `secondsIntoDay` past UTC midnight of the day of
// `before` or `after`, so that a call across midnight cannot fail.
bool IsTimeOfUtcToday(int64_t time, int64_t before, int64_t after, int64_t secondsIntoDay) {
  return time == UtcMidnightOf(before) + secondsIntoDay || time == UtcMidnightOf(after) + secondsIntoDay;
}

int CurrentUtcYear() {
  ornamail::platform::CalendarTime now;
  ornamail::platform::LocalTime(Now(), &now);  // the tests run it under UTC
  return now.year;
}

// ---------------------------------------------------------------------------
// Formatting

TEST_F(UtcDates, FormatsTimeAndZone) {
  struct Case {
    int32_t time;
    int32_t zone;
    const char* text;
  };
  const Case cases[] = {
      {kJan1st2001, 0, "Mon, 01 Jan 2001 00:00:00 +0000"},
      {kJan1st2001, 18000, "Mon, 01 Jan 2001 00:00:00 -0500"},
      {kJan1st2001, -19800, "Mon, 01 Jan 2001 00:00:00 +0530"},
      {kJan1st2001, -7200, "Mon, 01 Jan 2001 00:00:00 +0200"},
      {kJan1st2001 + 9 * 3600 + 5 * 60 + 7 + kDay, 18000, "Tue, 02 Jan 2001 09:05:07 -0500"},
      {1, 0, "Thu, 01 Jan 1970 00:00:01 +0000"},
      {INT32_MAX, 0, "Tue, 19 Jan 2038 03:14:07 +0000"},
      // Seconds left over in the zone are dropped; the sign follows the value.
      {kJan1st2001, 3661, "Mon, 01 Jan 2001 00:00:00 -0101"},
      {kJan1st2001, 59, "Mon, 01 Jan 2001 00:00:00 -0000"},
      {kJan1st2001, -59, "Mon, 01 Jan 2001 00:00:00 +0000"},
      // Absurd zones print all their hours and must not overflow.
      {kJan1st2001, INT32_MIN, "Mon, 01 Jan 2001 00:00:00 +59652314"},
      {kJan1st2001, INT32_MAX, "Mon, 01 Jan 2001 00:00:00 -59652314"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, Format(c.time, c.zone)) << "time " << c.time << " zone " << c.zone;
  }
}

TEST_F(OneHourEastDates, PrintsLocalTimeWithTheZoneGiven) {
  EXPECT_EQ("Mon, 01 Jan 2001 01:00:00 +0100", Format(kJan1st2001, -3600));
  EXPECT_EQ("Mon, 01 Jan 2001 01:00:00 +0000", Format(kJan1st2001, 0));
  EXPECT_EQ("Thu, 01 Jan 1970 01:00:01 -0500", Format(1, 18000));
}

TEST_F(UtcDates, FormatCutsToTheBufferAndRejectsBadArguments) {
  char buffer[16];
  EXPECT_EQ(buffer, MimeFormatDateA(kJan1st2001, 0, buffer, 10));
  EXPECT_STREQ("Mon, 01 J", buffer);
  EXPECT_EQ(buffer, MimeFormatDateA(kJan1st2001, 0, buffer, 1));
  EXPECT_STREQ("", buffer);

  std::strcpy(buffer, "untouched");
  EXPECT_EQ(nullptr, MimeFormatDateA(kJan1st2001, 0, buffer, 0));
  EXPECT_EQ(nullptr, MimeFormatDateA(kJan1st2001, 0, buffer, -5));
  EXPECT_EQ(nullptr, MimeFormatDateA(kJan1st2001, 0, nullptr, 16));
  EXPECT_EQ(nullptr, MimeFormatDateA(-1, 0, buffer, 16));
  EXPECT_EQ(nullptr, MimeFormatDateA(INT32_MIN, 0, buffer, 16));
  EXPECT_STREQ("untouched", buffer);
}

TEST_F(UtcDates, FormatsNowForTimeZero) {
  int64_t before = Now();
  Parsed back = Parse(Format(0, 0).c_str());
  int64_t after = Now();
  ASSERT_EQ(1, back.result);
  EXPECT_GE(back.time, before);
  EXPECT_LE(back.time, after);
  EXPECT_EQ(0, back.zone);
}

TEST_F(OneHourEastDates, NowKeepsTheZoneWithoutDaylightSaving) {
  std::string text = Format(0, -3600);
  EXPECT_EQ("+0100", text.substr(text.size() - 5));
}

TEST_F(DaylightSavingDates, NowShiftsTheStandardZoneToTheOneInForce) {
  int64_t before = Now();
  std::string text = Format(0, -3600);
  int64_t after = Now();
  std::string zone = text.substr(text.size() - 5);
  EXPECT_EQ(ornamail::platform::DaylightSavingNow() ? "+0200" : "+0100", zone);
  // Printed local time and printed zone must denote the present moment,
  // whatever the season.
  ScopedTimeZone utc(kUtc);
  Parsed moment = Parse(text.c_str(), 1);
  ASSERT_EQ(1, moment.result);
  EXPECT_GE(moment.time, before);
  EXPECT_LE(moment.time, after);
}

TEST_F(AlwaysSummerDates, NowMovesTheStandardZoneOneHourEast) {
  int64_t before = Now();
  std::string text = Format(0, -3600);
  int64_t after = Now();
  EXPECT_EQ("+0200", text.substr(text.size() - 5));
  EXPECT_EQ("+0000", Format(0, 3600).substr(text.size() - 5));
  ScopedTimeZone utc(kUtc);
  Parsed moment = Parse(text.c_str(), 1);
  ASSERT_EQ(1, moment.result);
  EXPECT_GE(moment.time, before);
  EXPECT_LE(moment.time, after);
}

// ---------------------------------------------------------------------------
// Parsing: the token rules, read back through formatting under UTC

TEST_F(UtcDates, ParsesDateForms) {
  struct Case {
    const char* text;
    const char* formatted;
  };
  const Case cases[] = {
      {"Mon, 01 Jan 2001 12:00:45 -0500", "Mon, 01 Jan 2001 12:00:45 -0500"},
      {"2 Jan 2001 14:05 +0000", "Tue, 02 Jan 2001 14:05:00 +0000"},
      // Numbers fill month, day, year; a number above 12 skips the month.
      {"5/6/07", "Sun, 06 May 2007 00:00:00 +0000"},
      {"13/5/2001", "Sun, 13 May 2001 00:00:00 +0000"},
      {"2001 1 5", "Fri, 05 Jan 2001 00:00:00 +0000"},
      {"0 5 6 2001", "Sun, 06 May 2001 00:00:00 +0000"},  // a 0 is dropped
      // A month name after a month number makes that number the day.
      {"Jan 01 2001", "Mon, 01 Jan 2001 00:00:00 +0000"},
      {"5 february 2001", "Mon, 05 Feb 2001 00:00:00 +0000"},
      {"JANUARY 5 2001", "Fri, 05 Jan 2001 00:00:00 +0000"},
      {"5 Decimal 2001", "Wed, 05 Dec 2001 00:00:00 +0000"},  // first three letters
      {"5 6 Jan 2001", "Sun, 06 May 2001 00:00:00 +0000"},    // month and day were set
      // Two-digit and full years; later date words and numbers are ignored.
      {"01 Jan 99", "Fri, 01 Jan 1999 00:00:00 +0000"},
      {"01 Jan 70 0:0:1", "Thu, 01 Jan 1970 00:00:01 +0000"},
      {"01 Jan 00", "Sat, 01 Jan 2000 00:00:00 +0000"},
      {"01 Jan 37", "Thu, 01 Jan 2037 00:00:00 +0000"},
      {"1 Jan 2001 2002 Feb 3", "Mon, 01 Jan 2001 00:00:00 +0000"},
      // Out-of-range fields carry into the next unit.
      {"31 Apr 2001", "Tue, 01 May 2001 00:00:00 +0000"},
      {"1 Jan 2001 25:00:00", "Tue, 02 Jan 2001 01:00:00 +0000"},
      {"1 Jan 2001 10:90", "Mon, 01 Jan 2001 11:30:00 +0000"},
      // Time numbers: ended by a colon or right after one.
      {"1 Jan 2001 10:00:30", "Mon, 01 Jan 2001 10:00:30 +0000"},
      {"1 Jan 2001 00:30:00", "Mon, 01 Jan 2001 00:30:00 +0000"},
      {"1 Jan 2001 10:20:30:40", "Mon, 01 Jan 2001 10:20:30 +0000"},
      {"1 Jan 2001 10h:30m", "Mon, 01 Jan 2001 10:30:00 +0000"},
      {"1 Jan 2001 x:15", "Mon, 01 Jan 2001 00:15:00 +0000"},
      {"10:30 5 Jan 2001", "Fri, 05 Jan 2001 10:30:00 +0000"},
      {"1 Jan 2001 12:Mar", "Mon, 01 Jan 2001 12:00:00 +0000"},  // a time number, not a month
      // am and pm act on the hour read before them.
      {"1 Jan 2001 1:30 pm", "Mon, 01 Jan 2001 13:30:00 +0000"},
      {"1 Jan 2001 12:15 am", "Mon, 01 Jan 2001 00:15:00 +0000"},
      {"1 Jan 2001 12:00 pm", "Mon, 01 Jan 2001 12:00:00 +0000"},
      {"1 Jan 2001 11:59:59 AM", "Mon, 01 Jan 2001 11:59:59 +0000"},
      {"1 Jan 2001 1:30 PM pm", "Mon, 01 Jan 2001 13:30:00 +0000"},
      {"1 Jan 2001 pm 1:30", "Mon, 01 Jan 2001 01:30:00 +0000"},
      {"1 Jan 2001 pm", "Mon, 01 Jan 2001 00:00:00 +0000"},
      {"1 Jan 2001 1:30 pmx", "Mon, 01 Jan 2001 01:30:00 +0000"},  // whole token only
      // Weekdays, zone names, comments, punctuation and bytes 128-255 separate.
      {"Tue, 02 Jan 2001 14:05:00 -0000 (Coordinated Universal Time)",
       "Tue, 02 Jan 2001 14:05:00 +0000"},
      {"1\xE9Jan\xA0" "2001", "Mon, 01 Jan 2001 00:00:00 +0000"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.formatted, Reformat(c.text)) << c.text;
}

TEST_F(UtcDates, RecognisesZoneTokensOnlyAfterASeparatorAndBeforeWhiteSpace) {
  struct Case {
    const char* text;
    int32_t zone;
  };
  const Case cases[] = {
      {"1 Jan 2001 -0500", 18000},
      {"1 Jan 2001 +0200", -7200},
      {"1 Jan 2001 +0530", -19800},
      {"1 Jan 2001 -0000", 0},
      {"1 Jan 2001 -0500\r\n", 18000},
      {"1 Jan 2001 -0500\tEST", 18000},
      {"1 Jan 2001 --0500", 18000},             // the second sign follows a separator
      {"1 Jan 2001 +0100 -0200", 7200},          // a later zone replaces an earlier one
      {"+0100 1 Jan 2001", -3600},               // at the start of the text
      {"1 Jan 2001 12:00:00-0500", 0},           // sign right after a digit
      {"1 Jan 2001 T+0500", 0},                  // sign right after a letter
      {"1 Jan 2001 +05000", 0},                  // five digits
      {"1 Jan 2001 +050", 0},                    // three digits
      {"1 Jan 2001 -0500)", 0},                  // not followed by white space
      {"1 Jan 2001 -05:00", 0},
  };
  for (const Case& c : cases) {
    Parsed parsed = Parse(c.text);
    EXPECT_EQ(1, parsed.result) << c.text;
    EXPECT_EQ(c.zone, parsed.zone) << c.text;
    EXPECT_EQ(kJan1st2001 / kDay, parsed.time / kDay) << c.text;
  }
}

TEST_F(UtcDates, ReachesBothEndsOfTheTimeRange) {
  Parsed first = Parse("01 Jan 1970 00:00:00");
  EXPECT_EQ(1, first.result);
  EXPECT_EQ(0, first.time);
  Parsed last = Parse("19 Jan 2038 03:14:07");
  EXPECT_EQ(1, last.result);
  EXPECT_EQ(INT32_MAX, last.time);
}

// ---------------------------------------------------------------------------
// Parsing: combining with now

TEST_F(UtcDates, FillsWhatTheTextLacksFromToday) {
  struct Case {
    const char* text;
    int32_t secondsIntoDay;
    int32_t zone;
  };
  const Case cases[] = {
      {"hello", 0, 0},
      {"12:00:00 GMT", 12 * 3600, 0},
      {"12:00:00-0500", 12 * 3600, 0},  // no zone; 0500 is a year outside 70-99 and 1900 on
      {"+0100", 0, -3600},
  };
  for (const Case& c : cases) {
    int64_t before = Now();
    Parsed parsed = Parse(c.text);
    int64_t after = Now();
    EXPECT_EQ(1, parsed.result) << c.text;
    EXPECT_TRUE(IsTimeOfUtcToday(parsed.time, before, after, c.secondsIntoDay)) << c.text;
    EXPECT_EQ(c.zone, parsed.zone) << c.text;
  }
}

TEST_F(UtcDates, TakesTheCurrentYearWhenTheTextGivesNoneOrAnOddOne) {
  for (const char* text : {"Jan 5", "05 Jan 150", "5 Jan 1899"}) {
    int yearBefore = CurrentUtcYear();
    std::string formatted = Reformat(text);
    int yearAfter = CurrentUtcYear();
    ASSERT_EQ(31u, formatted.size()) << text << " gave " << formatted;
    std::string date = formatted.substr(5, 11);
    EXPECT_TRUE(date == "05 Jan " + std::to_string(yearBefore) ||
                date == "05 Jan " + std::to_string(yearAfter))
        << text << " gave " << formatted;
    EXPECT_EQ(" 00:00:00 +0000", formatted.substr(16)) << text;
  }
}

// ---------------------------------------------------------------------------
// Parsing: zones and the local-time flag

TEST_F(OneHourEastDates, KeepsTheWrittenZoneOrConvertsToLocalTime) {
  const char* text = "Mon, 01 Jan 2001 12:00:45 -0500";
  Parsed kept = Parse(text, 0);
  ASSERT_EQ(1, kept.result);
  EXPECT_EQ(18000, kept.zone);
  EXPECT_EQ(kJan1st2001 + 11 * 3600 + 45, kept.time);  // 12:00:45 read as local time
  EXPECT_EQ("Mon, 01 Jan 2001 12:00:45 -0500", Format(kept.time, kept.zone));

  Parsed local = Parse(text, 1);
  ASSERT_EQ(1, local.result);
  EXPECT_EQ(-3600, local.zone);
  EXPECT_EQ(kJan1st2001 + 17 * 3600 + 45, local.time);  // the moment the text denotes
  EXPECT_EQ("Mon, 01 Jan 2001 18:00:45 +0100", Format(local.time, local.zone));
}

TEST_F(OneHourEastDates, ReadsADateWithoutNumericZoneAsLocalTime) {
  for (int flag : {0, 1}) {
    Parsed parsed = Parse("01 Jan 2001 12:00:00 GMT", flag);
    ASSERT_EQ(1, parsed.result);
    EXPECT_EQ(-3600, parsed.zone);
    EXPECT_EQ(kJan1st2001 + 11 * 3600, parsed.time);
  }
}

TEST_F(DaylightSavingDates, ConvertsAWrittenZoneToTheRightMomentInAnySeason) {
  // Now's daylight-saving status enters the conversion and the local zone
  // alike, so the moment comes out exact whether it is summer or winter now.
  int32_t zoneNow = ornamail::platform::DaylightSavingNow() ? -7200 : -3600;
  Parsed local = Parse("Mon, 01 Jan 2001 12:00:45 -0500", 1);
  ASSERT_EQ(1, local.result);
  EXPECT_EQ(kJan1st2001 + 17 * 3600 + 45, local.time);
  EXPECT_EQ(zoneNow, local.zone);

  Parsed plain = Parse("Mon, 01 Jan 2001 12:00:45");
  ASSERT_EQ(1, plain.result);
  EXPECT_EQ(zoneNow, plain.zone);
}

// ---------------------------------------------------------------------------
// Parsing: failures

TEST_F(AlwaysSummerDates, UsesTheZoneInForceNowForLocalDates) {
  Parsed plain = Parse("Mon, 01 Jan 2001 12:00:45");
  ASSERT_EQ(1, plain.result);
  EXPECT_EQ(-7200, plain.zone);
  EXPECT_EQ(kJan1st2001 + 10 * 3600 + 45, plain.time);
  EXPECT_EQ("Mon, 01 Jan 2001 12:00:45 +0200", Format(plain.time, plain.zone));

  Parsed kept = Parse("Mon, 01 Jan 2001 12:00:45 -0500", 0);
  ASSERT_EQ(1, kept.result);
  EXPECT_EQ(18000, kept.zone);
  EXPECT_EQ("Mon, 01 Jan 2001 12:00:45 -0500", Format(kept.time, kept.zone));

  Parsed local = Parse("Mon, 01 Jan 2001 12:00:45 -0500", 1);
  ASSERT_EQ(1, local.result);
  EXPECT_EQ(-7200, local.zone);
  EXPECT_EQ(kJan1st2001 + 17 * 3600 + 45, local.time);
  EXPECT_EQ("Mon, 01 Jan 2001 19:00:45 +0200", Format(local.time, local.zone));
}

TEST_F(AlwaysSummerDates, FailureLeavesZeroAndTheStandardOffset) {
  const char* failing[] = {nullptr, "", "01 Jan 1969", "31 Dec 1969 23:59:59", "01 Jan 69",
                           "01 Jan 1970 01:59:59", "19 Jan 2038 05:14:08"};
  for (const char* text : failing) {
    Parsed parsed = Parse(text);
    EXPECT_EQ(0, parsed.result) << (text ? text : "(null)");
    EXPECT_EQ(0, parsed.time) << (text ? text : "(null)");
    EXPECT_EQ(-3600, parsed.zone) << (text ? text : "(null)");  // standard, not in force
  }
  // The seconds next to those limits are still times.
  EXPECT_EQ(0, Parse("01 Jan 1970 02:00:00").time);
  EXPECT_EQ(1, Parse("01 Jan 1970 02:00:00").result);
  EXPECT_EQ(INT32_MAX, Parse("19 Jan 2038 05:14:07").time);
}

TEST_F(UtcDates, RejectsAMomentOutsideTheRangeAfterZoneConversion) {
  Parsed kept = Parse("01 Jan 1970 00:00:00 +0100", 0);
  EXPECT_EQ(1, kept.result);
  EXPECT_EQ(0, kept.time);
  EXPECT_EQ(-3600, kept.zone);

  Parsed converted = Parse("01 Jan 1970 00:00:00 +0100", 1);  // 1969-12-31 23:00 UTC
  EXPECT_EQ(0, converted.result);
  EXPECT_EQ(0, converted.time);
  EXPECT_EQ(0, converted.zone);
  EXPECT_EQ(0, Parse("19 Jan 2038 03:14:07 -0100", 1).result);
}

TEST_F(UtcDates, ResultPointersAreOptional) {
  int32_t time = 5;
  int32_t zone = 5;
  EXPECT_EQ(1, MimeParseDateA("1 Jan 2001", 0, nullptr, nullptr));
  EXPECT_EQ(1, MimeParseDateA("1 Jan 2001 -0100", 1, &time, nullptr));
  EXPECT_EQ(kJan1st2001 + 3600, time);
  EXPECT_EQ(1, MimeParseDateA("1 Jan 2001 -0100", 0, nullptr, &zone));
  EXPECT_EQ(3600, zone);
  EXPECT_EQ(0, MimeParseDateA(nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(0, MimeParseDateA("1 Jan 1969", 0, nullptr, nullptr));
}

TEST_F(UtcDates, FailsWhenTheWorkingCopyCannotBeMade) {
  ornamail::platform::SetAllocationFailureCountdown(1);
  Parsed parsed = Parse("Mon, 01 Jan 2001 12:00:45 -0500");
  ornamail::platform::SetAllocationFailureCountdown(0);
  EXPECT_EQ(0, parsed.result);
  EXPECT_EQ(0, parsed.time);
  EXPECT_EQ(0, parsed.zone);
}

TEST_F(UtcDates, LeavesTheLastErrorAlone) {
  MimeSetLastError(12345);
  char buffer[64];
  MIMEWCHAR wide[64];
  MimeFormatDateA(kJan1st2001, 0, buffer, sizeof(buffer));
  MimeFormatDateA(-1, 0, buffer, sizeof(buffer));
  MimeFormatDateW(kJan1st2001, 0, wide, 64);
  Parse("1 Jan 2001");
  Parse(nullptr);
  Parse("1 Jan 1969");
  MimeParseDateW(Wide("1 Jan 2001").c_str(), 0, nullptr, nullptr);
  EXPECT_EQ(12345u, MimeGetLastError());
}

// ---------------------------------------------------------------------------
// Hostile texts

TEST_F(UtcDates, SurvivesHugeNumbersAndLongTexts) {
  std::string digits(100000, '9');
  EXPECT_EQ(0, Parse(digits.c_str()).result);  // a year far beyond 2038
  EXPECT_EQ(0, Parse((digits + ":00 1 Jan 2001").c_str()).result);
  EXPECT_EQ(0, Parse(("1 Jan 2001 00:" + digits).c_str()).result);
  EXPECT_EQ("Mon, 01 Jan 2001 00:00:00 +0000", Reformat(("1 Jan 2001 " + digits).c_str()));

  std::string many;
  for (int i = 0; i < 200000; ++i) many += "Jan 1 2001 10:20:30 pm +0100 ";
  EXPECT_EQ("Mon, 01 Jan 2001 22:20:30 +0100", Reformat(many.c_str()));

  std::string allBytes;
  std::string noDigits;
  for (int c = 1; c < 256; ++c) {
    allBytes += static_cast<char>(c);
    if (c < '0' || c > '9') noDigits += static_cast<char>(c);
  }
  EXPECT_EQ(0, Parse(allBytes.c_str()).result);  // "0123456789:" is hour 123456789
  EXPECT_EQ(1, Parse((noDigits + noDigits + "+").c_str()).result);
  EXPECT_EQ(1, Parse("1 Jan 2001 +").result);
  EXPECT_EQ(1, Parse("1 Jan 2001 +05").result);
}

// ---------------------------------------------------------------------------
// Wide forms

TEST_F(UtcDates, WideFormatMatchesTheAnsiForm) {
  MIMEWCHAR buffer[64];
  EXPECT_EQ(buffer, MimeFormatDateW(kJan1st2001, 18000, buffer, 64));
  EXPECT_EQ("Mon, 01 Jan 2001 00:00:00 -0500", Narrow(buffer));
  EXPECT_EQ(buffer, MimeFormatDateW(kJan1st2001, 0, buffer, 10));
  EXPECT_EQ("Mon, 01 J", Narrow(buffer));
  EXPECT_EQ(buffer, MimeFormatDateW(kJan1st2001, 0, buffer, 1));
  EXPECT_EQ(0, buffer[0]);
  // A size far beyond the text neither matters nor costs a large temporary.
  EXPECT_EQ(buffer, MimeFormatDateW(kJan1st2001, 0, buffer, INT_MAX));
  EXPECT_EQ("Mon, 01 Jan 2001 00:00:00 +0000", Narrow(buffer));

  buffer[0] = u'x';
  EXPECT_EQ(nullptr, MimeFormatDateW(kJan1st2001, 0, buffer, 0));
  EXPECT_EQ(nullptr, MimeFormatDateW(kJan1st2001, 0, nullptr, 64));
  EXPECT_EQ(nullptr, MimeFormatDateW(-1, 0, buffer, 64));
  EXPECT_EQ(u'x', buffer[0]);
}

TEST_F(UtcDates, WideParseMatchesTheAnsiForm) {
  int32_t time = 1;
  int32_t zone = 1;
  EXPECT_EQ(1, MimeParseDateW(Wide("Mon, 01 Jan 2001 12:00:45 -0500").c_str(), 0, &time, &zone));
  EXPECT_EQ(kJan1st2001 + 12 * 3600 + 45, time);
  EXPECT_EQ(18000, zone);
  // Characters outside the ANSI code page separate tokens.
  EXPECT_EQ(1, MimeParseDateW(Wide(u"1\u20ACJan\u20AC2001").c_str(), 0, &time, &zone));
  EXPECT_EQ(kJan1st2001, time);

  time = 1;
  zone = 1;
  EXPECT_EQ(0, MimeParseDateW(nullptr, 0, &time, &zone));
  EXPECT_EQ(0, time);
  EXPECT_EQ(0, zone);
  EXPECT_EQ(0, MimeParseDateW(Wide(u"").c_str(), 1, &time, &zone));
}

}  // namespace
