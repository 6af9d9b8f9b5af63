// POSIX backend: the current time, local-time conversion and its inverse
// with daylight saving, and the time-zone setting (TZ, else the system's).
#include <time.h>

#include <climits>
#include <cstdint>

#include "platform/platform.h"

namespace ornamail {
namespace platform {

namespace {

constexpr int kTmYearBase = 1900;  // struct tm counts years from 1900

// time_t may be narrower than 64 bits on some systems.
bool FitsTimeT(int64_t seconds) { return static_cast<int64_t>(static_cast<time_t>(seconds)) == seconds; }

bool ToCalendarTime(const struct tm& tm, CalendarTime* out) {
  if (tm.tm_year > INT_MAX - kTmYearBase) return false;
  out->year = tm.tm_year + kTmYearBase;
  out->month = tm.tm_mon;
  out->day = tm.tm_mday;
  out->hour = tm.tm_hour;
  out->minute = tm.tm_min;
  out->second = tm.tm_sec;
  out->weekday = tm.tm_wday;
  out->daylight = tm.tm_isdst;
  return true;
}

}  // namespace

void TimeZoneInit() { tzset(); }

int64_t TimeNow() { return static_cast<int64_t>(time(nullptr)); }

bool LocalTime(int64_t seconds, CalendarTime* out) {
  if (out == nullptr || !FitsTimeT(seconds)) return false;
  time_t value = static_cast<time_t>(seconds);
  struct tm tm {};
  if (localtime_r(&value, &tm) == nullptr) return false;
  return ToCalendarTime(tm, out);
}

bool MakeLocalTime(const CalendarTime* in, int64_t* seconds) {
  if (in == nullptr || seconds == nullptr) return false;
  if (in->year < INT_MIN + kTmYearBase) return false;
  struct tm tm {};
  tm.tm_year = in->year - kTmYearBase;
  tm.tm_mon = in->month;
  tm.tm_mday = in->day;
  tm.tm_hour = in->hour;
  tm.tm_min = in->minute;
  tm.tm_sec = in->second;
  tm.tm_isdst = in->daylight;
  // mktime answers -1 both for an error and for one second before 1970;
  // it fills in the weekday only on success, which tells the two apart.
  tm.tm_wday = -1;
  time_t value = mktime(&tm);
  if (value == static_cast<time_t>(-1) && tm.tm_wday == -1) return false;
  *seconds = static_cast<int64_t>(value);
  return true;
}

// `timezone` is set by tzset() to the standard offset in seconds west of UTC.
int32_t StandardOffsetWest() { return static_cast<int32_t>(timezone); }

bool DaylightSavingNow() {
  CalendarTime now;
  return LocalTime(TimeNow(), &now) && now.daylight > 0;
}

}  // namespace platform
}  // namespace ornamail
