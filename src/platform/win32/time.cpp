// Win32 backend: the current time, local-time conversion and its inverse,
// and the time-zone setting, from the C runtime's time-zone functions (TZ
// when it is set, else the system's time-zone information). The runtime
// handles the moments from 1970 to the end of 3000; the daylight-saving
// rules it applies are its own (a TZ value gets the United States rules).
#include <time.h>

#include <climits>
#include <cstdint>

#include "platform/platform.h"

namespace ornamail {
namespace platform {

namespace {

constexpr int kTmYearBase = 1900;  // struct tm counts years from 1900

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

void TimeZoneInit() { _tzset(); }

int64_t TimeNow() { return static_cast<int64_t>(_time64(nullptr)); }

bool LocalTime(int64_t seconds, CalendarTime* out) {
  if (out == nullptr || seconds < 0) return false;
  const __time64_t value = static_cast<__time64_t>(seconds);
  struct tm tm {};
  if (_localtime64_s(&tm, &value) != 0) return false;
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
  // The runtime answers -1 for every moment it cannot represent, and it
  // represents none before 1970.
  const __time64_t value = _mktime64(&tm);
  if (value < 0) return false;
  *seconds = static_cast<int64_t>(value);
  return true;
}

// _tzset() sets _timezone to the standard offset in seconds west of UTC.
int32_t StandardOffsetWest() { return static_cast<int32_t>(_timezone); }

bool DaylightSavingNow() {
  CalendarTime now;
  return LocalTime(TimeNow(), &now) && now.daylight > 0;
}

}  // namespace platform
}  // namespace ornamail
