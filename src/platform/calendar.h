// The backends' shared conversions between the C library's broken-down
// time (struct tm) and the contract's CalendarTime.
#ifndef ORNAMAIL_PLATFORM_CALENDAR_H
#define ORNAMAIL_PLATFORM_CALENDAR_H

#include <ctime>

#include "platform/platform.h"

namespace ornamail {
namespace platform {

// Copies `tm` into `out`; false when its year does not fit an int.
bool CalendarFromTm(const struct tm& tm, CalendarTime* out);
// Fills `tm` from `in` (the weekday left out); false when the year cannot
// be counted from 1900 in an int.
bool TmFromCalendar(const CalendarTime& in, struct tm* tm);

}  // namespace platform
}  // namespace ornamail

#endif  // ORNAMAIL_PLATFORM_CALENDAR_H
