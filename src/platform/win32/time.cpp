// Win32 backend: the current time, local-time conversion and its inverse,
// and the time-zone setting, from the C runtime's time-zone functions (TZ
// when it is set, else the system's time-zone information). The runtime
// handles the moments from 1970 to the end of 3000; the daylight-saving
// rules it applies are its own, whatever rule a TZ value states.
#include <time.h>

#include <cstdint>

#include "platform/calendar.h"
#include "platform/platform.h"

namespace ornamail {
namespace platform {

void TimeZoneInit() { _tzset(); }

int64_t TimeNow() { return static_cast<int64_t>(_time64(nullptr)); }

bool LocalTime(int64_t seconds, CalendarTime* out) {
  if (out == nullptr || seconds < 0) return false;
  const __time64_t value = static_cast<__time64_t>(seconds);
  struct tm tm {};
  if (_localtime64_s(&tm, &value) != 0) return false;
  return CalendarFromTm(tm, out);
}

bool MakeLocalTime(const CalendarTime* in, int64_t* seconds) {
  struct tm tm;
  if (in == nullptr || seconds == nullptr || !TmFromCalendar(*in, &tm)) return false;
  // The runtime answers -1 for every moment it cannot represent, and it
  // represents none before 1970.
  const __time64_t value = _mktime64(&tm);
  if (value < 0) return false;
  *seconds = static_cast<int64_t>(value);
  return true;
}

// _tzset() sets _timezone to the standard offset in seconds west of UTC.
int32_t StandardOffsetWest() { return static_cast<int32_t>(_timezone); }

}  // namespace platform
}  // namespace ornamail
