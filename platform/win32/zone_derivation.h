// Turns a zone's offsets over one year into the recurring Win32 rules of that year.
#pragma once

#include "platform/win32/win32_types.h"
#include "platform/win32/zone_source.h"

namespace Morwick::platform::zone {

// The year's record: the first rise of the offset opens the daylight period and the last fall
// closes it; a year with no rise or no fall has no daylight period and the bias that holds at
// its end. Transition times are wall-clock times in the offset before the change; wYear is 0.
TIME_ZONE_INFORMATION DeriveZoneRecord(const ZoneSource& source, int year);

}  // namespace Morwick::platform::zone
