#include "writers/ical/recurrence_rules.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "encoding/date_formats.h"
#include "platform/win32/win32_time.h"
#include "writers/ical/recurrence_overrides.h"

namespace Morwick {
namespace {

constexpr std::array<const char*, 7> kDayNames = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
constexpr std::array<const char*, 5> kWeekOrdinals = {"1", "2", "3", "4", "-1"};

enum RecurFrequency : std::uint16_t { kDaily = 0x200A, kWeekly = 0x200B, kMonthly = 0x200C, kYearly = 0x200D };
enum PatternType : std::uint16_t { kDay = 0, kWeek = 1, kMonth = 2, kMonthNth = 3, kMonthEnd = 4 };
enum EndType : std::uint32_t { kEndByDate = 0x2021, kEndAfterCount = 0x2022 };

constexpr std::uint64_t kFileTimeUnitsPerMinute = 600000000ull;

// The month of a day index within the non-leap year 1601, which a yearly pattern's
// FirstDateTime counts in.
int MonthOfFirstDateTime(std::uint32_t firstDateTime) {
  constexpr std::array<std::uint32_t, 12> kMonthLengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const std::uint32_t day = firstDateTime / kMinutesPerDay;
  int month = 0;
  std::uint32_t monthStart = 0;
  for (std::uint32_t length : kMonthLengths) {
    if (monthStart > day) break;
    ++month;
    monthStart += length;
  }
  return month;
}

// FirstDateTime is reduced modulo the period, so with a period of two years or more it may fall
// in a later year of 1601 and name no month; the series' start has the month itself.
int YearlyMonth(const RecurrencePatternStruct& pattern) {
  if (pattern.StartDate == 0) return MonthOfFirstDateTime(pattern.FirstDateTime);
  char text[32] = {};
  MinutesToStringICAL(pattern.StartDate, text, sizeof text);
  const std::string_view date(text);
  if (date.size() < 6) return MonthOfFirstDateTime(pattern.FirstDateTime);
  return (date[4] - '0') * 10 + (date[5] - '0');
}

// Which patterns iCalendar can say, and the interval each counts in.
std::optional<std::string> FrequencyPart(const RecurrencePatternStruct& pattern) {
  const std::uint16_t type = pattern.PatternType;
  const bool monthKind = type == kMonth || type == kMonthNth || type == kMonthEnd;
  std::string text = "FREQ=";
  std::uint32_t interval = 0;
  switch (pattern.RecurFrequency) {
    case kDaily:
      if (type != kDay && type != kWeek) return std::nullopt;
      text += "DAILY";
      if (type == kDay) interval = pattern.Period / kMinutesPerDay;
      break;
    case kWeekly:
      if (type != kDay && type != kWeek) return std::nullopt;
      text += "WEEKLY";
      interval = pattern.Period;
      break;
    case kMonthly:
      if (!monthKind) return std::nullopt;
      text += "MONTHLY";
      interval = pattern.Period;
      break;
    case kYearly:
      if (!monthKind) return std::nullopt;
      text += "YEARLY";
      interval = pattern.Period / 12;
      break;
    default:
      return std::nullopt;
  }
  // An interval of 0 is no iCalendar value; left out, it means every period.
  if (interval > 0) text += ";INTERVAL=" + std::to_string(interval);
  if (pattern.RecurFrequency == kYearly) text += ";BYMONTH=" + std::to_string(YearlyMonth(pattern));
  return text;
}

void AppendByDay(std::uint32_t mask, std::string& text) {
  std::string days;
  AppendDayList(mask, days);
  if (!days.empty()) text += ";BYDAY=" + days;
}

// Outlook puts the 29th, 30th or 31st on a shorter month's last day; a plain BYMONTHDAY would
// make iCalendar skip those months, so the day is the last of 28 to that day the month has.
void AppendMonthDay(std::uint32_t day, std::string& text) {
  if (day < 1 || day > 31) return;
  if (day < 29) {
    text += ";BYMONTHDAY=" + std::to_string(day);
    return;
  }
  text += ";BYMONTHDAY=28";
  for (std::uint32_t d = 29; d <= day; ++d) text += "," + std::to_string(d);
  text += ";BYSETPOS=-1";
}

// Parts whose values are out of range are left out rather than written wrong.
void AppendPatternPart(const RecurrencePatternStruct& pattern, std::string& text) {
  const std::uint32_t first = pattern.PatternTypeSpecific[0];
  switch (pattern.PatternType) {
    case kWeek:
      AppendByDay(first, text);
      break;
    case kMonth:
      AppendMonthDay(first, text);
      break;
    case kMonthNth: {
      AppendByDay(first, text);
      const std::uint32_t week = pattern.PatternTypeSpecific[1];
      if (week >= 1 && week <= kWeekOrdinals.size()) text += std::string(";BYSETPOS=") + kWeekOrdinals[week - 1];
      break;
    }
    case kMonthEnd:
      text += ";BYMONTHDAY=-1";
      break;
    default:
      break;
  }
}

std::string MinutesText(std::uint32_t minutes) {
  char buffer[32] = {};
  MinutesToStringICAL(minutes, buffer, sizeof buffer);
  return buffer;
}


std::uint32_t UtcMinutes(std::uint32_t localMinutes, const TIME_ZONE_INFORMATION& zone) {
  const std::uint64_t units = static_cast<std::uint64_t>(localMinutes) * kFileTimeUnitsPerMinute;
  FILETIME localTime{static_cast<DWORD>(units & 0xFFFFFFFFu), static_cast<DWORD>(units >> 32)};
  SYSTEMTIME local{};
  SYSTEMTIME universal{};
  FILETIME universalTime{};
  if (!FileTimeToSystemTime(&localTime, &local) || !TzSpecificLocalTimeToSystemTime(&zone, &local, &universal) ||
      !SystemTimeToFileTime(&universal, &universalTime)) {
    return localMinutes;
  }
  const std::uint64_t out = (static_cast<std::uint64_t>(universalTime.dwHighDateTime) << 32) | universalTime.dwLowDateTime;
  return static_cast<std::uint32_t>(out / kFileTimeUnitsPerMinute);
}

void AppendEndPart(const AppointmentRecurrencePatternStruct& recurrence, const TIME_ZONE_INFORMATION& zone, bool allDay,
                   std::string& text) {
  const RecurrencePatternStruct& pattern = recurrence.RecurrencePattern;
  if (pattern.EndType == kEndByDate) {
    // Outlook ends a series on a day: every occurrence that starts on it is in. So UNTIL is the
    // last minute of that day, not the last start, which readers that take the start's UTC
    // offset for the whole series lose when a change of daylight saving time lies between.
    // An all-day series has DATE values, and UNTIL must then be a DATE too.
    const std::uint32_t lastMinute = MidnightOf(pattern.EndDate) + kMinutesPerDay - 1;
    text += ";UNTIL=" + (allDay ? LocalText(pattern.EndDate, true) : MinutesText(UtcMinutes(lastMinute, zone)));
  } else if (pattern.EndType == kEndAfterCount) {
    text += ";COUNT=" + std::to_string(pattern.OccurrenceCount);
  }
}

std::string LocalValueParameters(const std::string& zoneId, bool allDay, std::string_view dateTimeValue) {
  if (allDay) return ";VALUE=DATE";
  std::string text = ";TZID=\"" + zoneId + "\"";
  if (!dateTimeValue.empty()) text += std::string(";VALUE=") + std::string(dateTimeValue);
  return text;
}

// Values go on continuation lines, separated by "," with no comma after the last one written.
void AppendValue(std::string& line, bool& first, const std::string& value) {
  line += first ? "" : ",\r\n ";
  line += value;
  first = false;
}

// Only exceptions that name no occurrence they replace: the others are overrides of their own.
void AppendMovedOccurrences(const AppointmentRecurrencePatternStruct& recurrence, const std::string& zoneId,
                            bool allDay, std::string& out) {
  std::string line = "\r\nRDATE" + LocalValueParameters(zoneId, allDay, "PERIOD") + ":";
  bool first = true;
  for (const ExceptionInfoStruct& moved : recurrence.ExceptionInfo) {
    if (moved.StartDateTime == 0 || CanOverride(moved)) continue;
    std::string value = LocalText(moved.StartDateTime, allDay);
    if (!allDay) value += "/" + LocalText(moved.EndDateTime, false);
    AppendValue(line, first, value);
  }
  if (!first) out += line;
}

bool IsOverridden(const AppointmentRecurrencePatternStruct& recurrence, std::uint32_t date) {
  return std::any_of(recurrence.ExceptionInfo.begin(), recurrence.ExceptionInfo.end(), [date](const auto& e) {
    return CanOverride(e) && MidnightOf(e.OriginalStartDate) == date;
  });
}

// The deleted dates include the original dates of the changed occurrences; those stay in the
// series, for their overrides to replace.
void AppendDeletedOccurrences(const AppointmentRecurrencePatternStruct& recurrence, const std::string& zoneId,
                              bool allDay, std::string& out) {
  std::string line = "\r\nEXDATE" + LocalValueParameters(zoneId, allDay, "") + ":\r\n ";
  bool first = true;
  for (std::uint32_t date : recurrence.RecurrencePattern.DeletedInstanceDates) {
    if (date == 0 || IsOverridden(recurrence, date)) continue;
    AppendValue(line, first, LocalText(date + (allDay ? 0 : recurrence.StartTimeOffset), allDay));
  }
  if (!first) out += line;
}

}  // namespace

std::string LocalText(std::uint32_t minutes, bool allDay) {
  std::string text = MinutesText(minutes);
  if (!text.empty() && text.back() == 'Z') text.pop_back();
  if (allDay) text.resize(std::min<std::size_t>(text.size(), 8));
  return text;
}

void AppendDayList(std::uint32_t mask, std::string& text) {
  bool first = true;
  for (std::size_t day = 0; day < kDayNames.size(); ++day) {
    if ((mask & (1u << day)) == 0) continue;
    if (!first) text += ",";
    text += kDayNames[day];
    first = false;
  }
}

void AppendRecurrenceLines(const AppointmentRecurrencePatternStruct& recurrence, const TIME_ZONE_INFORMATION& zone,
                           const std::string& zoneId, bool allDay, std::string& out) {
  const RecurrencePatternStruct& pattern = recurrence.RecurrencePattern;
  std::optional<std::string> rule = FrequencyPart(pattern);
  if (!rule) return;
  AppendPatternPart(pattern, *rule);
  AppendEndPart(recurrence, zone, allDay, *rule);
  if (pattern.FirstDOW < kDayNames.size()) *rule += std::string(";WKST=") + kDayNames[pattern.FirstDOW];
  out += "\r\nRRULE:" + *rule;
  if (recurrence.ExceptionCount > 0 && !recurrence.ExceptionInfo.empty()) {
    AppendMovedOccurrences(recurrence, zoneId, allDay, out);
  }
  if (pattern.DeletedInstanceCount > 0 && !pattern.DeletedInstanceDates.empty()) {
    AppendDeletedOccurrences(recurrence, zoneId, allDay, out);
  }
}

}  // namespace Morwick
