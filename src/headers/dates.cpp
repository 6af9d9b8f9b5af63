// RFC 822 dates: MimeFormatDateA/W and MimeParseDateA/W.
#include "headers/dates.h"

#include <climits>
#include <cstddef>
#include <cstdint>

#include "core/text_util.h"
#include "core/wide.h"
#include "ornamail.h"
#include "platform/platform.h"

namespace ornamail {

namespace {

constexpr const char* kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr size_t kMonthNameLength = 3;

constexpr int kSecondsPerMinute = 60;
constexpr int kSecondsPerHour = 3600;
constexpr int kDaylightShift = 3600;   // daylight saving moves the zone one hour east
constexpr int kZoneDigits = 4;         // a zone token is a sign and hhmm
constexpr int kTimeNumbersUsed = 3;    // hour, minute, second
constexpr int kMaxMonthNumber = 12;
constexpr int kMaxDayNumber = 31;
constexpr int kLastCenturyYear = 69;   // two-digit years up to this one are 20xx
constexpr int kFirstFullYear = 1900;   // from here on a year is taken as written

bool IsTimeValue(int64_t seconds) { return seconds >= 0 && seconds <= INT32_MAX; }

// Zone value in force now: the standard offset, one hour east while
// daylight saving is in effect.
int64_t ZoneInForce(int64_t standardZone, bool daylightNow) {
  return daylightNow ? standardZone - kDaylightShift : standardZone;
}

// The fields found in a date text.
// Invariants: month, day and year are 0 while the text has not set them, and
// a value once set is never 0 (month 1-12, day 1-31, year as written with
// 0-69 already read as 2000-2069). hour, minute and second are 0 until time
// numbers fill them; timeNumbers counts the time numbers seen. zone is
// meaningful only when hasZone is true.
struct ScannedDate {
  int month = 0;
  int day = 0;
  int year = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int timeNumbers = 0;
  bool previousEndedByColon = false;  // the token before the current one
  bool hasZone = false;
  int32_t zone = 0;
};

// Value of the digits at the start of `token`, stopping at the first other
// byte and saturating at INT_MAX so long digit runs cannot overflow.
int LeadingDigitsValue(const char* token) {
  int value = 0;
  for (const char* p = token; IsAsciiDigit(static_cast<unsigned char>(*p)); ++p) {
    int digit = *p - '0';
    value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
  }
  return value;
}

bool IsAllDigits(const char* token) {
  for (const char* p = token; *p != 0; ++p) {
    if (!IsAsciiDigit(static_cast<unsigned char>(*p))) return false;
  }
  return true;
}

// 1 to 12 when the token's first three letters name a month, else 0.
int MonthFromName(const char* token) {
  for (int i = 0; i < 12; ++i) {
    if (EqualsIgnoreCaseN(token, kMonthNames[i], kMonthNameLength)) return i + 1;
  }
  return 0;
}

// The first three time numbers are hour, minute and second; later ones are
// ignored.
void AddTimeNumber(ScannedDate* scan, int value) {
  if (scan->timeNumbers >= kTimeNumbersUsed) return;
  int* const fields[kTimeNumbersUsed] = {&scan->hour, &scan->minute, &scan->second};
  *fields[scan->timeNumbers++] = value;
}

// am and pm act on the hour read so far; without one they do nothing.
void ApplyMorning(ScannedDate* scan) {
  if (scan->timeNumbers > 0 && scan->hour == 12) scan->hour = 0;
}
void ApplyAfternoon(ScannedDate* scan) {
  if (scan->timeNumbers > 0 && scan->hour < 12) scan->hour += 12;
}

// A month name sets the month; a month number read before it was the day.
void SetMonthFromName(ScannedDate* scan, int month) {
  if (scan->month != 0 && scan->day == 0) scan->day = scan->month;
  scan->month = month;
}

// A number fills the first open field whose range it fits: month, day,
// then year. A 0 in the month's or the day's place is dropped.
void FillDateNumber(ScannedDate* scan, int value) {
  if (scan->month == 0 && value <= kMaxMonthNumber) {
    scan->month = value;
  } else if (scan->day == 0 && value <= kMaxDayNumber) {
    scan->day = value;
  } else if (scan->year == 0) {
    scan->year = value <= kLastCenturyYear ? 2000 + value : value;
  }
}

// One token (a NUL-terminated run of letters and digits), with whether the
// byte that ended it was a colon.
void ClassifyToken(const char* token, bool endedByColon, ScannedDate* scan) {
  bool isTimeNumber = endedByColon || scan->previousEndedByColon;
  scan->previousEndedByColon = endedByColon;
  if (isTimeNumber) {
    AddTimeNumber(scan, LeadingDigitsValue(token));
    return;
  }
  if (EqualsIgnoreCase(token, "am")) {
    ApplyMorning(scan);
    return;
  }
  if (EqualsIgnoreCase(token, "pm")) {
    ApplyAfternoon(scan);
    return;
  }
  if (scan->month == 0 || scan->day == 0) {
    int month = MonthFromName(token);
    if (month != 0) {
      SetMonthFromName(scan, month);
      return;
    }
  }
  if (IsAllDigits(token)) FillDateNumber(scan, LeadingDigitsValue(token));
}

// Reads the hhmm and the byte after a zone sign; true with the zone value
// (seconds west of UTC) when exactly four digits follow and then white
// space or the end of the text.
bool ReadZoneDigits(const char* digits, bool east, int32_t* zone) {
  for (int i = 0; i < kZoneDigits; ++i) {
    if (!IsAsciiDigit(static_cast<unsigned char>(digits[i]))) return false;
  }
  unsigned char after = static_cast<unsigned char>(digits[kZoneDigits]);
  if (after != 0 && !IsWhiteSpace(after)) return false;
  int hours = (digits[0] - '0') * 10 + (digits[1] - '0');
  int minutes = (digits[2] - '0') * 10 + (digits[3] - '0');
  int32_t west = hours * kSecondsPerHour + minutes * kSecondsPerMinute;
  *zone = east ? -west : west;
  return true;
}

// Splits the working copy into tokens in one pass, ending each token in
// place with a NUL. A sign can start a zone token only where no token is
// running, that is at the start or right after a separating byte. A zone
// token is not one of the classified tokens, so it does not break the run
// of time numbers after a colon.
void ScanDateText(char* text, ScannedDate* scan) {
  char* tokenStart = nullptr;
  for (char* p = text;; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (IsAsciiLetterOrDigit(c)) {
      if (tokenStart == nullptr) tokenStart = p;
      continue;
    }
    if (tokenStart != nullptr) {
      *p = 0;
      ClassifyToken(tokenStart, c == ':', scan);
      tokenStart = nullptr;
    } else if ((c == '+' || c == '-') && ReadZoneDigits(p + 1, c == '+', &scan->zone)) {
      scan->hasZone = true;
      p += kZoneDigits;  // the loop steps onto the white space or the end
      continue;
    }
    if (c == 0) return;
  }
}

// The year the text means, or `currentYear` when it gave none or one
// outside 70-99 and 1900 on.
int CombinedYear(int scannedYear, int currentYear) {
  if (scannedYear > kLastCenturyYear && scannedYear < 100) return kFirstFullYear + scannedYear;
  if (scannedYear >= kFirstFullYear) return scannedYear;
  return currentYear;
}

// The text's fields over the current local date, as local time with the
// daylight-saving status of now.
platform::CalendarTime CombineWithNow(const ScannedDate& scan, const platform::CalendarTime& now) {
  platform::CalendarTime fields = now;
  if (scan.month != 0) fields.month = scan.month - 1;
  if (scan.day != 0) fields.day = scan.day;
  fields.year = CombinedYear(scan.year, now.year);
  fields.hour = scan.hour;
  fields.minute = scan.minute;
  fields.second = scan.second;
  fields.daylight = now.daylight > 0 ? 1 : 0;
  return fields;
}

// Stores the two results where the caller asked for them.
void StoreDateResults(int64_t time, int64_t zone, int32_t* timeOut, int32_t* zoneOut) {
  if (timeOut != nullptr) *timeOut = static_cast<int32_t>(time);
  if (zoneOut != nullptr) *zoneOut = static_cast<int32_t>(zone);
}

// Parses the working copy; false when the date is no time value.
bool ParseDateCopy(char* copy, bool toLocalTime, int32_t* timeOut, int32_t* zoneOut) {
  ScannedDate scan;
  ScanDateText(copy, &scan);

  platform::CalendarTime now;
  if (!platform::LocalTime(platform::TimeNow(), &now)) return false;
  platform::CalendarTime fields = CombineWithNow(scan, now);
  int64_t converted = 0;
  if (!platform::MakeLocalTime(&fields, &converted) || !IsTimeValue(converted)) return false;

  int64_t localZone = ZoneInForce(LocalStandardOffset(), now.daylight > 0);
  if (!scan.hasZone) {
    StoreDateResults(converted, localZone, timeOut, zoneOut);
  } else if (!toLocalTime) {
    StoreDateResults(converted, scan.zone, timeOut, zoneOut);
  } else {
    int64_t moment = converted + scan.zone - localZone;
    if (!IsTimeValue(moment)) return false;
    StoreDateResults(moment, localZone, timeOut, zoneOut);
  }
  return true;
}

}  // namespace

int32_t LocalStandardOffset() { return platform::StandardOffsetWest(); }

char* FormatDate(int32_t time, int32_t zone, char* buffer, int size) {
  if (buffer == nullptr || size < 1) return nullptr;
  int64_t seconds = time;
  int64_t zoneShown = zone;
  platform::CalendarTime local;
  if (time == 0) {
    seconds = platform::TimeNow();
    if (!IsTimeValue(seconds) || !platform::LocalTime(seconds, &local)) return nullptr;
    zoneShown = ZoneInForce(zone, local.daylight > 0);
  } else if (!IsTimeValue(seconds) || !platform::LocalTime(seconds, &local)) {
    return nullptr;
  }

  int64_t zoneAmount = zoneShown < 0 ? -zoneShown : zoneShown;
  char text[kFormattedDateSize];
  platform::FormatText(text, sizeof(text), "%s, %02d %s %d %02d:%02d:%02d %c%02d%02d",
                       kWeekdayNames[local.weekday], local.day, kMonthNames[local.month],
                       local.year, local.hour, local.minute, local.second,
                       zoneShown > 0 ? '-' : '+', static_cast<int>(zoneAmount / kSecondsPerHour),
                       static_cast<int>(zoneAmount % kSecondsPerHour / kSecondsPerMinute));
  CopyBounded(buffer, size, text);
  return buffer;
}

bool ParseDate(const char* text, bool toLocalTime, int32_t* time, int32_t* zone) {
  StoreDateResults(0, LocalStandardOffset(), time, zone);
  if (text == nullptr || *text == 0) return false;
  char* copy = CopyString(text);
  if (copy == nullptr) return false;
  int32_t parsedTime = 0;
  int32_t parsedZone = 0;
  bool parsed = ParseDateCopy(copy, toLocalTime, &parsedTime, &parsedZone);
  platform::Free(copy);
  if (parsed) StoreDateResults(parsedTime, parsedZone, time, zone);
  return parsed;
}

}  // namespace ornamail

using namespace ornamail;

extern "C" {

MIME_EXTERN char* MIMEAPI MimeFormatDateA(int32_t time, int32_t zone, char* buffer, int size) {
  return FormatDate(time, zone, buffer, size);
}

MIME_EXTERN MIMEWCHAR* MIMEAPI MimeFormatDateW(int32_t time, int32_t zone, MIMEWCHAR* buffer,
                                               int size) {
  if (buffer == nullptr || size < 1) return nullptr;
  // No date text is longer than kFormattedDateSize - 1 bytes, so a larger
  // caller size cannot change the result and the temporary stays small.
  int ansiSize = size < kFormattedDateSize ? size : kFormattedDateSize;
  AnsiBuffer ansi(static_cast<size_t>(ansiSize) + 1);
  if (ansi.failed() || FormatDate(time, zone, ansi.data(), ansiSize) == nullptr) return nullptr;
  AnsiToWideTerminated(ansi.data(), buffer, size);
  return buffer;
}

MIME_EXTERN int MIMEAPI MimeParseDateA(const char* text, int localTime, int32_t* time,
                                       int32_t* zone) {
  return ParseDate(text, localTime != 0, time, zone) ? 1 : 0;
}

MIME_EXTERN int MIMEAPI MimeParseDateW(const MIMEWCHAR* text, int localTime, int32_t* time,
                                       int32_t* zone) {
  AnsiArgument ansi(text);
  // A text that could not be converted fails like a missing one, leaving
  // the same results.
  return ParseDate(ansi.failed() ? nullptr : ansi.get(), localTime != 0, time, zone) ? 1 : 0;
}

}  // extern "C"
