// POSIX backend: the current time, local-time conversion and its inverse
// with daylight saving, and the time-zone setting (TZ, else the system's).
#include <time.h>

#include <cstdint>

#include "platform/calendar.h"
#include "platform/platform.h"

namespace ornamail {
namespace platform {

namespace {

// time_t may be narrower than 64 bits on some systems.
bool FitsTimeT(int64_t seconds) { return static_cast<int64_t>(static_cast<time_t>(seconds)) == seconds; }

}  // namespace

void TimeZoneInit() { tzset(); }

int64_t TimeNow() { return static_cast<int64_t>(time(nullptr)); }

bool LocalTime(int64_t seconds, CalendarTime* out) {
  if (out == nullptr || !FitsTimeT(seconds)) return false;
  time_t value = static_cast<time_t>(seconds);
  struct tm tm {};
  if (localtime_r(&value, &tm) == nullptr) return false;
  return CalendarFromTm(tm, out);
}

bool MakeLocalTime(const CalendarTime* in, int64_t* seconds) {
  struct tm tm;
  if (in == nullptr || seconds == nullptr || !TmFromCalendar(*in, &tm)) return false;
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

}  // namespace platform
}  // namespace ornamail
