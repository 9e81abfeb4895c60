// The moved and changed occurrences of a series as calendar programs take them: each one an
// override of the series bound to the occurrence it replaces by the start that occurrence had,
// carrying its own times and whatever else changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "writers/ical/recurrence_structs.h"

namespace Morwick {

struct OccurrenceOverride {
  std::uint32_t originalDate = 0;  // local midnight of the occurrence the pattern gives
  std::uint32_t start = 0;         // local minutes since 1601
  std::uint32_t end = 0;
  std::optional<std::u16string> subject;
  std::optional<std::u16string> location;
  std::optional<bool> allDay;
  std::optional<std::uint32_t> busyStatus;
  std::optional<bool> reminderSet;
  std::optional<std::int32_t> reminderDelta;
};

// Whether an exception names the occurrence it replaces and its own start, so that an
// override can say it; the others can only be extra periods of the series.
bool CanOverride(const ExceptionInfoStruct& exception);

// The overrides of the exceptions that CanOverride, in the blob's order, the first one for
// each occurrence. A changed subject or location comes from the extended exception's wide
// text, else from the 8-bit one.
std::vector<OccurrenceOverride> OverridesOf(const AppointmentRecurrencePatternStruct& recurrence);

inline constexpr std::uint32_t kMinutesPerDay = 1440;
inline std::uint32_t MidnightOf(std::uint32_t localMinutes) { return localMinutes - localMinutes % kMinutesPerDay; }

}  // namespace Morwick
