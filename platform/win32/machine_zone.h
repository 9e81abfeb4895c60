// The machine zone as TIME_ZONE_INFORMATION records, shared by the time functions.
#pragma once

#include "platform/win32/win32_types.h"

namespace Morwick::platform {

// The machine zone's record for a year (the pinned zone, else the process's zone).
TIME_ZONE_INFORMATION MachineZoneForYear(int year);

}  // namespace Morwick::platform
