// The backends' side of the fault seam declared in platform.h: every
// backend calls these first in each allocation and file operation, and
// fails the operation when they answer true. The countdowns behind them are
// portable and shared by all backends.
#ifndef ORNAMAIL_PLATFORM_FAULT_SEAM_H
#define ORNAMAIL_PLATFORM_FAULT_SEAM_H

#include "platform/platform.h"

namespace ornamail {
namespace platform {

// True when this allocation is to fail.
bool AllocationFaultDue();
// True when this file operation is to fail; remembers which one it was.
bool FileFaultDue(FileOperation operation);

}  // namespace platform
}  // namespace ornamail

#endif  // ORNAMAIL_PLATFORM_FAULT_SEAM_H
