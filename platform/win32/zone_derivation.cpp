#include "platform/win32/zone_derivation.h"

#include <algorithm>
#include <vector>

#include "platform/win32/civil_calendar.h"

namespace Morwick::platform::zone {
namespace {

constexpr std::int64_t kDaySeconds = 86'400;
// Offsets are sampled three days apart and each change seen is then narrowed to the second:
// under two hundred lookups a year instead of one every few hours. A change undone within one
// step would go unseen; the shortest such spell in the zone data since 1970 is a week (daylight
// time in parts of Brazil in October 2000), the next ones are Argentine spells of 12 days.
constexpr std::int64_t kScanStepSeconds = 3 * kDaySeconds;

struct Transition {
  std::int64_t at;  // first second of the new offset, Unix time
  ZoneOffset before;
  ZoneOffset after;
};

std::int64_t UnixSecondsAtYearStart(int year) {
  return civil::DaysFrom1601(year, 1, 1) * kDaySeconds - civil::kSecondsFrom1601To1970;
}

// Narrows a change seen between lo and hi (lo's offset differs from hi's) to the second.
Transition Pinpoint(const ZoneSource& source, std::int64_t lo, std::int64_t hi) {
  const ZoneOffset before = source.OffsetAt(lo);
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (source.OffsetAt(mid) == before) lo = mid;
    else hi = mid;
  }
  return {hi, before, source.OffsetAt(hi)};
}

int LocalYearBefore(const Transition& t) {
  const std::int64_t local = t.at + t.before.seconds + civil::kSecondsFrom1601To1970;
  return civil::SystemTimeFromTicks(local * civil::kTicksPerSecond).wYear;
}

// Transitions whose wall-clock time (in the offset before them) falls in the year. The scan goes
// on from each change found, so two changes within one step (to double summer time, say) are
// both seen.
std::vector<Transition> TransitionsOfYear(const ZoneSource& source, int year) {
  std::vector<Transition> found;
  const std::int64_t end = UnixSecondsAtYearStart(year + 1) + 2 * kDaySeconds;
  std::int64_t t = UnixSecondsAtYearStart(year) - 2 * kDaySeconds;
  ZoneOffset current = source.OffsetAt(t);
  while (t < end) {
    const std::int64_t step = t + kScanStepSeconds;
    const ZoneOffset next = source.OffsetAt(step);
    if (next == current) {
      t = step;
      continue;
    }
    const Transition tr = Pinpoint(source, t, step);
    if (LocalYearBefore(tr) == year) found.push_back(tr);
    t = tr.at;
    current = tr.after;
  }
  return found;
}

LONG RoundToMinutes(std::int64_t seconds) {
  return static_cast<LONG>(seconds >= 0 ? (seconds + 30) / 60 : -((-seconds + 30) / 60));
}

// Windows counts the week of the month 1 to 4, and 5 for the last such weekday.
SYSTEMTIME RuleOf(const Transition& t) {
  const std::int64_t local = t.at + t.before.seconds + civil::kSecondsFrom1601To1970;
  const SYSTEMTIME when = civil::SystemTimeFromTicks(local * civil::kTicksPerSecond);
  SYSTEMTIME rule{};
  rule.wMonth = when.wMonth;
  rule.wDayOfWeek = when.wDayOfWeek;
  const bool last = when.wDay + 7 > civil::DaysInMonth(when.wYear, when.wMonth);
  rule.wDay = static_cast<WORD>(last ? 5 : (when.wDay - 1) / 7 + 1);
  rule.wHour = when.wHour;
  rule.wMinute = when.wMinute;
  rule.wSecond = when.wSecond;
  return rule;
}

void StoreName(WCHAR (&field)[32], const std::u16string& name) {
  const std::size_t n = std::min<std::size_t>(name.size(), 31);
  std::copy_n(name.data(), n, field);
  field[n] = u'\0';
}

}  // namespace

TIME_ZONE_INFORMATION DeriveZoneRecord(const ZoneSource& source, int year) {
  TIME_ZONE_INFORMATION tzi{};
  const std::vector<Transition> transitions = TransitionsOfYear(source, year);
  const auto rise = std::find_if(transitions.begin(), transitions.end(),
                                 [](const Transition& t) { return t.after.seconds > t.before.seconds; });
  const auto fall = std::find_if(transitions.rbegin(), transitions.rend(),
                                 [](const Transition& t) { return t.after.seconds < t.before.seconds; });
  if (rise == transitions.end() || fall == transitions.rend()) {
    const std::int64_t yearEnd = UnixSecondsAtYearStart(year + 1) - 1;
    tzi.Bias = -RoundToMinutes(source.OffsetAt(yearEnd).seconds);
    StoreName(tzi.StandardName, source.NameAt(yearEnd, false));
    StoreName(tzi.DaylightName, source.NameAt(yearEnd, true));
    return tzi;
  }
  const std::int64_t standard = fall->after.seconds;
  tzi.Bias = -RoundToMinutes(standard);
  tzi.StandardBias = 0;
  tzi.DaylightBias = -RoundToMinutes(rise->after.seconds - standard);
  tzi.DaylightDate = RuleOf(*rise);
  tzi.StandardDate = RuleOf(*fall);
  StoreName(tzi.StandardName, source.NameAt(fall->at + kDaySeconds, false));
  StoreName(tzi.DaylightName, source.NameAt(rise->at + kDaySeconds, true));
  return tzi;
}

}  // namespace Morwick::platform::zone
