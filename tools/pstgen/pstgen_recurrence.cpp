/*
 * Turns the description of a recurring series into the days it falls on and into the binary
 * recurrence values that appointments and tasks store. The days come first: each blob tests day
 * after day against the pattern and takes its counts, end date and changed occurrences from that
 * list. Frequency, pattern type, period and pattern fields are separate switches over the same
 * pattern, so a new pattern has to be considered in each of them. Dates go out as local minutes
 * since 1601, and the order of the writes is the layout of the blob.
 */
#include "tools/pstgen/pstgen_recurrence.h"

#include <algorithm>

#include "tools/pstgen/pstgen_blob.h"

namespace Morwick::pstgen {
namespace {

// [MS-OXOCAL] constants of the recurrence blob.
constexpr std::uint16_t kFrequencyDaily = 0x200A;
constexpr std::uint16_t kFrequencyWeekly = 0x200B;
constexpr std::uint16_t kFrequencyMonthly = 0x200C;
constexpr std::uint16_t kFrequencyYearly = 0x200D;
constexpr std::uint16_t kPatternDay = 0, kPatternWeek = 1, kPatternMonth = 2, kPatternMonthNth = 3, kPatternMonthEnd = 4;
constexpr std::uint32_t kEndByDate = 0x2021, kEndAfterCount = 0x2022, kEndNever = 0x2023;
constexpr std::uint32_t kWeekdayMask = 0x3E;
// What Outlook stores for a series without end: ten occurrences and 31 December 4500.
constexpr std::uint32_t kNeverOccurrenceCount = 10;
constexpr std::uint32_t kNeverEndDate = 0x5AE980DF;
constexpr std::uint16_t kOverrideSubject = 0x0001;
constexpr std::uint16_t kOverrideLocation = 0x0010;
constexpr std::uint16_t kOverrideSubType = 0x0080;
constexpr std::int64_t kMinutesPerWeek = 7 * kMinutesPerDay;

bool IsMonthKind(SeriesPattern p) {
  return p == SeriesPattern::kMonthly || p == SeriesPattern::kMonthNth || p == SeriesPattern::kMonthEnd ||
         p == SeriesPattern::kYearly || p == SeriesPattern::kYearlyNth;
}

// Months from one period to the next. A yearly series takes 12 and ignores the interval.
std::uint32_t MonthPeriod(const SeriesSpec& s) {
  return s.pattern == SeriesPattern::kYearly || s.pattern == SeriesPattern::kYearlyNth ? 12 : s.interval;
}

// The first day of the week that holds `day`, by the series' first day of the week.
std::int64_t WeekStart(std::int64_t day, std::uint32_t firstDayOfWeek) {
  // Adding 7 keeps the left side of % from going negative. With weeks from Monday (1), a Wednesday
  // (3) goes back (3 - 1 + 7) % 7 = 2 days and a Sunday (0) goes back 6.
  return day - (DayOfWeek(day) - static_cast<int>(firstDayOfWeek) + 7) % 7;
}

// Whether `day` is the n-th (5: the last) day of its month among the days of the mask.
bool IsNthOfMonth(std::int64_t day, std::uint32_t mask, std::uint32_t week) {
  const CivilDate date = DateOfDayNumber(day);
  const std::int64_t first = DayNumber(CivilDate{date.year, date.month, 1});
  const std::int64_t last = first + DaysInMonth(date.year, date.month) - 1;
  std::vector<std::int64_t> matching;
  for (std::int64_t d = first; d <= last; ++d) {
    if (mask & (1u << DayOfWeek(d))) matching.push_back(d);
  }
  if (matching.empty()) return false;
  // Tested before the index, since 5 means the last match and not the fifth: with a Monday mask it
  // finds the fourth Monday of a month that has only four.
  if (week >= 5) return matching.back() == day;
  return week >= 1 && week <= matching.size() && matching[week - 1] == day;
}

// Judges one day on its own, without knowing earlier matches. It expects a day not before firstDay
// and an interval of at least 1, which is the divisor for daily, weekly and monthly patterns.
bool MatchesPattern(const SeriesSpec& s, std::int64_t day, std::int64_t firstDay) {
  const CivilDate date = DateOfDayNumber(day);
  const int dow = DayOfWeek(day);
  // Months between two periods drop out here, so the cases below look only at the day within its
  // month.
  if (IsMonthKind(s.pattern) && (MonthNumber(date) - MonthNumber(s.first)) % MonthPeriod(s) != 0) return false;
  switch (s.pattern) {
    case SeriesPattern::kDaily:
      return (day - firstDay) % s.interval == 0;
    case SeriesPattern::kEveryWeekday:
      return (kWeekdayMask & (1u << dow)) != 0;
    case SeriesPattern::kWeekly:
      // Counts calendar weeks, not spans of seven days from the first occurrence. Take interval 2,
      // weeks from Monday, and a series on Mondays and Wednesdays that begins on a Wednesday: the
      // Monday five days later lies in week 1 and is skipped, the one twelve days later lies in
      // week 2 and counts.
      return (s.dayMask & (1u << dow)) != 0 &&
             ((WeekStart(day, s.firstDayOfWeek) - WeekStart(firstDay, s.firstDayOfWeek)) / 7) % s.interval == 0;
    case SeriesPattern::kMonthly:
    case SeriesPattern::kYearly: {
      // A day beyond the month's end falls on its last day.
      const int wanted = std::min<int>(static_cast<int>(s.dayOfMonth), DaysInMonth(date.year, date.month));
      return date.day == wanted;
    }
    case SeriesPattern::kMonthNth:
    case SeriesPattern::kYearlyNth:
      return IsNthOfMonth(day, s.dayMask, s.week);
    case SeriesPattern::kMonthEnd:
      return date.day == DaysInMonth(date.year, date.month);
  }
  return false;
}

std::uint16_t FrequencyOf(SeriesPattern p) {
  switch (p) {
    case SeriesPattern::kDaily:
    // Daily here although PatternTypeOf files it under weeks: the blob states it as a daily series
    // with a mask of weekdays.
    case SeriesPattern::kEveryWeekday:
      return kFrequencyDaily;
    case SeriesPattern::kWeekly:
      return kFrequencyWeekly;
    case SeriesPattern::kYearly:
    case SeriesPattern::kYearlyNth:
      return kFrequencyYearly;
    default:
      return kFrequencyMonthly;
  }
}

std::uint16_t PatternTypeOf(SeriesPattern p) {
  switch (p) {
    case SeriesPattern::kDaily:
      return kPatternDay;
    case SeriesPattern::kEveryWeekday:
    case SeriesPattern::kWeekly:
      return kPatternWeek;
    case SeriesPattern::kMonthly:
    case SeriesPattern::kYearly:
      return kPatternMonth;
    case SeriesPattern::kMonthNth:
    case SeriesPattern::kYearlyNth:
      return kPatternMonthNth;
    case SeriesPattern::kMonthEnd:
      return kPatternMonthEnd;
  }
  return kPatternDay;
}

// The unit changes with the pattern: minutes for daily series, months for monthly and yearly ones,
// weeks for weekly ones. Every third day gives 3 * 1440 = 4320.
std::uint32_t PeriodOf(const SeriesSpec& s) {
  switch (s.pattern) {
    case SeriesPattern::kDaily:
      return static_cast<std::uint32_t>(s.interval * kMinutesPerDay);
    case SeriesPattern::kEveryWeekday:
      return 1;
    default:
      return IsMonthKind(s.pattern) ? MonthPeriod(s) : s.interval;
  }
}

// FirstDateTime: where the first period of the series lies, reduced modulo the period, as
// [MS-OXOCAL] computes it for each frequency.
std::uint32_t FirstDateTimeOf(const SeriesSpec& s) {
  const std::int64_t firstDay = DayNumber(s.first);
  switch (s.pattern) {
    case SeriesPattern::kDaily:
      return static_cast<std::uint32_t>((firstDay * kMinutesPerDay) % PeriodOf(s));
    case SeriesPattern::kEveryWeekday:
    case SeriesPattern::kWeekly:
      // Starts from the beginning of the week, so the weekday of the first occurrence does not
      // matter. If that is day 21 and the interval is 2, the result is 30240 % 20160 = 10080, the
      // second of the two weeks.
      return static_cast<std::uint32_t>((WeekStart(firstDay, s.firstDayOfWeek) * kMinutesPerDay) %
                                        (static_cast<std::int64_t>(PeriodOf(s)) * kMinutesPerWeek));
    default: {
      // Months differ in length, so the remainder is taken in months and then turned into a date
      // from January 1601 on. A yearly series with remainder 2 gives 1 March 1601, 59 days or
      // 84960 minutes.
      const int months = MonthNumber(s.first) % static_cast<int>(MonthPeriod(s));
      const CivilDate start{1601 + months / 12, months % 12 + 1, 1};
      return static_cast<std::uint32_t>(DayNumber(start) * kMinutesPerDay);
    }
  }
}

// The number of fields has to agree with the type that PatternTypeOf announces: none for days, one
// for weeks and days of the month, two for the n-th weekday. A field too many or too few would
// shift the rest of the blob.
void PutPatternSpecific(BlobWriter& out, const SeriesSpec& s) {
  switch (s.pattern) {
    case SeriesPattern::kDaily:
      break;
    case SeriesPattern::kEveryWeekday:
      out.Dword(kWeekdayMask);
      break;
    case SeriesPattern::kWeekly:
      out.Dword(s.dayMask);
      break;
    case SeriesPattern::kMonthly:
    case SeriesPattern::kYearly:
      out.Dword(s.dayOfMonth);
      break;
    case SeriesPattern::kMonthNth:
    case SeriesPattern::kYearlyNth:
      out.Dword(s.dayMask).Dword(s.week);
      break;
    case SeriesPattern::kMonthEnd:
      out.Dword(31);
      break;
  }
}

std::uint32_t Minutes(std::int64_t m) { return static_cast<std::uint32_t>(m); }

std::uint32_t Midnight(std::int64_t localMinutes) {
  return Minutes(localMinutes - localMinutes % kMinutesPerDay);
}

// The caller has to pass days up to movedIndex. A series at 9:00 for 60 minutes, moved by 60,
// gives 9:00 to 10:00 as the original and 10:00 to 11:00 as the moved time.
MovedOccurrence MovedException(const SeriesSpec& s, const std::vector<std::int64_t>& days) {
  MovedOccurrence e;
  e.original.start = days[s.movedIndex] * kMinutesPerDay + s.startMinute;
  e.original.end = e.original.start + s.durationMinutes;
  e.moved.start = e.original.start + s.movedByMinutes;
  e.moved.end = e.moved.start + s.durationMinutes;
  if (s.movedAllDay) {
    // The day is taken after the shift, so a move across midnight makes the new day the whole one.
    e.moved.start = Midnight(e.moved.start);
    e.moved.end = e.moved.start + kMinutesPerDay;
  }
  return e;
}

// The 8-bit form of a subject or location: Windows-1252 agrees with Latin-1 for the letters
// the sample uses.
std::string Narrow(const std::u16string& text) {
  std::string out;
  // One byte for each UTF-16 unit keeps the length of the source. PutExtendedException writes the
  // same text again in its wide form.
  for (char16_t c : text) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  return out;
}

void PutNarrowText(BlobWriter& out, const std::u16string& text) {
  const std::string narrow = Narrow(text);
  out.Word(static_cast<std::uint16_t>(narrow.size() + 1)).Word(static_cast<std::uint16_t>(narrow.size())).Text(narrow);
}

// Both exception parts take their flags from here, so they agree on which fields are present. A
// new subject on an occurrence turned all-day gives 0x0001 | 0x0080 = 0x0081.
std::uint16_t OverrideFlagsOf(const SeriesSpec& s) {
  return static_cast<std::uint16_t>((s.movedSubject.empty() ? 0 : kOverrideSubject) |
                                    (s.movedLocation.empty() ? 0 : kOverrideLocation) |
                                    (s.movedAllDay ? kOverrideSubType : 0));
}

void PutExceptionInfo(BlobWriter& out, const SeriesSpec& s, const MovedOccurrence& e) {
  const std::uint16_t flags = OverrideFlagsOf(s);
  out.Dword(Minutes(e.moved.start)).Dword(Minutes(e.moved.end)).Dword(Minutes(e.original.start)).Word(flags);
  if (flags & kOverrideSubject) PutNarrowText(out, s.movedSubject);
  if (flags & kOverrideLocation) PutNarrowText(out, s.movedLocation);
  if (flags & kOverrideSubType) out.Dword(1);
}

void PutExtendedException(BlobWriter& out, const SeriesSpec& s, const MovedOccurrence& e) {
  const std::uint16_t flags = OverrideFlagsOf(s);
  out.Dword(4).Dword(0);  // change highlight: nothing highlighted
  out.Dword(0);           // ReservedBlockEE1Size
  // Times and wide texts belong here only if a text was overridden. With the all-day change alone,
  // the part ends after the three values above, 12 bytes.
  if ((flags & (kOverrideSubject | kOverrideLocation)) == 0) return;
  out.Dword(Minutes(e.moved.start)).Dword(Minutes(e.moved.end)).Dword(Minutes(e.original.start));
  if (flags & kOverrideSubject) out.Word(static_cast<std::uint16_t>(s.movedSubject.size())).Wide(s.movedSubject);
  if (flags & kOverrideLocation) out.Word(static_cast<std::uint16_t>(s.movedLocation.size())).Wide(s.movedLocation);
  out.Dword(0);  // ReservedBlockEE2Size
}

void PutEnd(BlobWriter& out, const SeriesSpec& s, const std::vector<std::int64_t>& days) {
  switch (s.end) {
    case SeriesEnd::kByDate:
      out.Dword(kEndByDate).Dword(static_cast<std::uint32_t>(days.size()));
      break;
    case SeriesEnd::kAfterCount:
      out.Dword(kEndAfterCount).Dword(s.count);
      break;
    case SeriesEnd::kNever:
      out.Dword(kEndNever).Dword(kNeverOccurrenceCount);
      break;
  }
}

std::uint32_t EndDateOf(const SeriesSpec& s, const std::vector<std::int64_t>& days) {
  switch (s.end) {
    case SeriesEnd::kByDate:
      return LocalMinutes(DayNumber(s.until), 0);
    case SeriesEnd::kAfterCount:
      return LocalMinutes(days.back(), 0);
    case SeriesEnd::kNever:
      break;
  }
  return kNeverEndDate;
}

}  // namespace

// Walks day by day from the first day, which is itself listed only if it matches; the end date is
// included. Without an end date only the limit or the count stops the loop, so the pattern must
// match some day.
std::vector<std::int64_t> PatternDays(const SeriesSpec& series, std::size_t limit) {
  std::vector<std::int64_t> days;
  const std::int64_t firstDay = DayNumber(series.first);
  const std::int64_t lastDay = series.end == SeriesEnd::kByDate ? DayNumber(series.until) : INT64_MAX;
  if (series.end == SeriesEnd::kAfterCount) limit = std::min<std::size_t>(limit, series.count);
  for (std::int64_t day = firstDay; day <= lastDay && days.size() < limit; ++day) {
    if (MatchesPattern(series, day, firstDay)) days.push_back(day);
  }
  return days;
}

MovedOccurrence MovedOccurrenceOf(const SeriesSpec& series) {
  return MovedException(series, PatternDays(series, series.movedIndex + 1));
}

std::vector<Occurrence> SeriesOccurrences(const SeriesSpec& series, std::size_t limit) {
  const std::vector<std::int64_t> days = PatternDays(series, limit);
  std::vector<Occurrence> out;
  for (std::size_t i = 0; i < days.size(); ++i) {
    // Checked before the move, so an index used for both drops the occurrence. The limit counts
    // days of the pattern, so the result can be one shorter.
    if (i == series.deletedIndex) continue;
    if (i == series.movedIndex) {
      out.push_back(MovedException(series, days).moved);
      continue;
    }
    const std::int64_t start = days[i] * kMinutesPerDay + series.startMinute;
    out.push_back(Occurrence{start, start + series.durationMinutes});
  }
  return out;
}

namespace {

// The RecurrencePattern up to its deleted dates.
void PutPatternHead(BlobWriter& out, const SeriesSpec& s, const std::vector<std::int64_t>& days) {
  out.Word(0x3004).Word(0x3004).Word(FrequencyOf(s.pattern)).Word(PatternTypeOf(s.pattern)).Word(0);
  out.Dword(FirstDateTimeOf(s)).Dword(PeriodOf(s)).Dword(0);
  PutPatternSpecific(out, s);
  PutEnd(out, s, days);
  out.Dword(s.firstDayOfWeek);
}

}  // namespace

platform::Bytes TaskRecurrenceBlob(const SeriesSpec& s) {
  // A series without end needs only its first day here, as its count and end date are fixed
  // values. Otherwise the series' own end bounds the list.
  const std::vector<std::int64_t> days = PatternDays(s, s.end == SeriesEnd::kNever ? 64 : SIZE_MAX);
  BlobWriter out;
  PutPatternHead(out, s, days);
  out.Dword(0).Dword(0);  // no deleted, no modified occurrence
  out.Dword(LocalMinutes(days.front(), 0)).Dword(EndDateOf(s, days));
  return out.Take();
}

platform::Bytes AppointmentRecurrenceBlob(const SeriesSpec& s) {
  // Every occurrence up to the end, or the first ones of a series without end: enough to hold
  // the deleted and the moved one.
  const std::vector<std::int64_t> days = PatternDays(s, s.end == SeriesEnd::kNever ? 64 : SIZE_MAX);
  const MovedOccurrence moved = MovedException(s, days);
  // The moved occurrence is also listed as deleted on its old day, or the pattern would still show
  // it there. Both indexes must lie within the days and differ, or one date would be listed twice.
  std::vector<std::uint32_t> deleted = {LocalMinutes(days[s.deletedIndex], 0), Midnight(moved.original.start)};
  // The blob lists its dates in ascending order, while movedIndex may come before deletedIndex.
  std::sort(deleted.begin(), deleted.end());

  BlobWriter out;
  PutPatternHead(out, s, days);
  out.Dword(static_cast<std::uint32_t>(deleted.size()));
  for (std::uint32_t d : deleted) out.Dword(d);
  out.Dword(1).Dword(Midnight(moved.moved.start));
  out.Dword(LocalMinutes(days.front(), 0)).Dword(EndDateOf(s, days));

  out.Dword(0x3006).Dword(0x3009);
  // Minutes from midnight of the occurrence's day: 9:00 for an hour gives 540 and 600, and an
  // occurrence running past midnight has an end above 1440.
  out.Dword(static_cast<std::uint32_t>(s.startMinute)).Dword(static_cast<std::uint32_t>(s.startMinute + s.durationMinutes));
  // Has to match the number of modified dates above, since each has its exception.
  out.Word(1);
  PutExceptionInfo(out, s, moved);
  out.Dword(0);  // ReservedBlock1Size
  PutExtendedException(out, s, moved);
  out.Dword(0);  // ReservedBlock2Size
  return out.Take();
}

std::int32_t RecurrenceTypeOf(SeriesPattern pattern) {
  switch (FrequencyOf(pattern)) {
    case kFrequencyDaily:
      return 1;
    case kFrequencyWeekly:
      return 2;
    case kFrequencyMonthly:
      return 3;
    default:
      return 4;
  }
}

}  // namespace Morwick::pstgen
