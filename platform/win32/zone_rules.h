// The Win32 reading of a TIME_ZONE_INFORMATION: which period an instant falls in, by the two
// recurring transition rules, each given as a wall-clock time of the period it ends.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/win32/win32_types.h"

namespace Morwick::platform::zone {

// A zone has a daylight period only when both rules name a month.
bool HasDaylightPeriod(const TIME_ZONE_INFORMATION& tzi);
// Wall-clock ticks of a rule's transition in a year; nullopt for a malformed rule.
std::optional<std::int64_t> RuleInstantInYear(const SYSTEMTIME& rule, int year);
// Whether a UTC instant lies in the daylight period; nullopt when a rule is malformed.
std::optional<bool> IsDaylightAtUtc(const TIME_ZONE_INFORMATION& tzi, std::int64_t utcTicks);
// Whether a wall-clock time lies in the daylight period. A wall-clock time that occurs twice
// when clocks go back counts as daylight (its first occurrence); one skipped when clocks go
// forward counts as daylight as well.
std::optional<bool> IsDaylightAtLocal(const TIME_ZONE_INFORMATION& tzi, std::int64_t localTicks);
// The offset UTC - local, in minutes, for the period.
std::int64_t BiasMinutes(const TIME_ZONE_INFORMATION& tzi, bool daylight);

}  // namespace Morwick::platform::zone
