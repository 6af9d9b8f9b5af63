// Broken-down time and the daylight-saving question, the same for every
// backend once it has LocalTime and TimeNow.
#include "platform/calendar.h"

#include <climits>

namespace ornamail {
namespace platform {

namespace {

constexpr int kTmYearBase = 1900;  // struct tm counts years from 1900

}  // namespace

bool CalendarFromTm(const struct tm& tm, CalendarTime* out) {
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

bool TmFromCalendar(const CalendarTime& in, struct tm* tm) {
  if (in.year < INT_MIN + kTmYearBase) return false;
  *tm = {};
  tm->tm_year = in.year - kTmYearBase;
  tm->tm_mon = in.month;
  tm->tm_mday = in.day;
  tm->tm_hour = in.hour;
  tm->tm_min = in.minute;
  tm->tm_sec = in.second;
  tm->tm_isdst = in.daylight;
  return true;
}

bool DaylightSavingNow() {
  CalendarTime now;
  return LocalTime(TimeNow(), &now) && now.daylight > 0;
}

}  // namespace platform
}  // namespace ornamail
