// Recurring series as Outlook keeps them: the pattern, its end, one deleted and one moved
// occurrence, and the AppointmentRecurrencePattern blob ([MS-OXOCAL]) that says all of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mapi/property_bag.h"
#include "tools/pstgen/pstgen_civil_time.h"
#include "tools/pstgen/pstgen_zones.h"

namespace Morwick::pstgen {

enum class SeriesPattern { kDaily, kEveryWeekday, kWeekly, kMonthly, kMonthNth, kMonthEnd, kYearly, kYearlyNth };
enum class SeriesEnd { kByDate, kAfterCount, kNever };

struct SeriesSpec {
  std::u16string subject;
  std::u16string location;
  SampleZoneIndex zone = kBerlin;
  SeriesPattern pattern = SeriesPattern::kDaily;
  std::uint32_t interval = 1;  // days, weeks or months; yearly series recur every 12 months
  std::uint32_t dayMask = 0;   // bit 0 Sunday ... bit 6 Saturday
  std::uint32_t dayOfMonth = 0;
  std::uint32_t week = 0;  // 1 to 4, or 5 for the last
  std::uint32_t firstDayOfWeek = 0;
  CivilDate first;  // the day of the first occurrence
  int startMinute = 0;  // local wall-clock minute of the day
  int durationMinutes = 60;
  bool allDay = false;  // starts at local midnight and lasts whole days
  SeriesEnd end = SeriesEnd::kNever;
  std::uint32_t count = 0;  // ends after this many occurrences
  CivilDate until;          // ends on this day
  std::size_t deletedIndex = 1;
  std::size_t movedIndex = 2;
  int movedByMinutes = 60;
  std::u16string movedSubject;   // empty: the moved occurrence keeps the series' subject
  std::u16string movedLocation;  // empty: it keeps the location
  bool movedAllDay = false;      // the moved occurrence becomes a whole day, the day it moved to
};

// Local start and end minutes (since 1601) of one occurrence.
struct Occurrence {
  std::int64_t start = 0;
  std::int64_t end = 0;
  friend bool operator==(const Occurrence&, const Occurrence&) = default;
};

// The days the pattern gives from the first occurrence on, up to its end or `limit` days.
std::vector<std::int64_t> PatternDays(const SeriesSpec& series, std::size_t limit);
// The occurrences of the series as a calendar shows them: the deleted one gone, the moved one
// at its new time, in the order of the pattern.
std::vector<Occurrence> SeriesOccurrences(const SeriesSpec& series, std::size_t limit);

// The moved occurrence: where the pattern puts it, and where it was moved to.
struct MovedOccurrence {
  Occurrence original;
  Occurrence moved;
};
MovedOccurrence MovedOccurrenceOf(const SeriesSpec& series);

// PidLidAppointmentRecur.
platform::Bytes AppointmentRecurrenceBlob(const SeriesSpec& series);
// PidLidTaskRecurrence: the RecurrencePattern alone, dates only, no occurrence changed.
platform::Bytes TaskRecurrenceBlob(const SeriesSpec& series);
// PidLidRecurrenceType: 1 daily ... 6 yearly on the n-th day.
std::int32_t RecurrenceTypeOf(SeriesPattern pattern);

}  // namespace Morwick::pstgen
