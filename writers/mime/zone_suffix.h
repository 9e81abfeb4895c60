// The zone of an RFC 822 date: the offset of local time from UTC in force at that instant; and
// the instant a message without any time of its own is dated with.
#pragma once

#include <string>

#include "platform/win32/win32_types.h"

namespace Morwick::mime_detail {

// "+hhmm" when local time is ahead of UTC, "-hhmm" otherwise; a zero offset, or an instant the
// zone cannot convert (whose date is then printed in UTC), gives "-0000".
std::string ZoneSuffix(const FILETIME& time, const TIME_ZONE_INFORMATION& zone);
// The same, with the local time it was found from in `local`: a FILETIME whose UTC fields are
// the local ones, or `time` itself when the zone cannot convert it. Printed without a zone it
// gives the local date, so that the Date header costs one conversion.
std::string ZoneSuffix(const FILETIME& time, const TIME_ZONE_INFORMATION& zone, FILETIME& local);

// The calendar fields of `time` in `zone` and their suffix as ZoneSuffix gives it (UTC fields
// and "-0000" when the zone cannot convert the instant), so that the Date header is made from
// one conversion; false, when the instant has no calendar fields at all.
bool LocalDate(const FILETIME& time, const TIME_ZONE_INFORMATION& zone, SYSTEMTIME& fields, std::string& suffix);

// Now, from the UTC clock (GetSystemTime).
FILETIME CurrentFileTime();

}  // namespace Morwick::mime_detail
