#include "tools/pstgen/pstgen_zones.h"

#include <array>

#include "tools/pstgen/pstgen_blob.h"

namespace Morwick::pstgen {
namespace {

constexpr std::array<SampleZone, kSampleZoneCount> kZones = {{
    {"Europe/Berlin", u"W. Europe Standard Time", u"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna", -60,
     -60, {10, 0, 5, 3}, {3, 0, 5, 2}, 2000},
    {"America/New_York", u"Eastern Standard Time", u"(UTC-05:00) Eastern Time (US & Canada)", 300, -60,
     {11, 0, 1, 2}, {3, 0, 2, 2}, 2007},
    {"Asia/Tokyo", u"Tokyo Standard Time", u"(UTC+09:00) Osaka, Sapporo, Tokyo", -540, 0, {}, {}, 2000},
}};
static_assert(kZones.size() == kSampleZoneCount);

// TZRULE flags of [MS-OXOCAL]: the rule in force now, and the rule a series recurs in.
constexpr std::uint16_t kRuleEffective = 0x0002;
constexpr std::uint16_t kRuleRecurCurrent = 0x0001;

// Local minutes of a transition in a year, in the wall-clock time in force just before it.
std::int64_t TransitionMinutes(const ZoneTransition& rule, int year) {
  const std::int64_t first = DayNumber(CivilDate{year, rule.month, 1});
  const int lastDay = DaysInMonth(year, rule.month);
  std::int64_t day = first + (rule.dayOfWeek - DayOfWeek(first) + 7) % 7 + 7 * (rule.week - 1);
  while (day >= first + lastDay) day -= 7;
  return day * kMinutesPerDay + rule.hour * 60;
}

void PutSystemTime(BlobWriter& out, const ZoneTransition& rule) {
  out.Word(0).Word(rule.month).Word(rule.dayOfWeek).Word(rule.week).Word(rule.hour).Word(0).Word(0).Word(0);
}

}  // namespace

const SampleZone& ZoneOf(SampleZoneIndex index) { return kZones[index]; }

std::int64_t UtcMinutesOfLocal(const SampleZone& zone, std::int64_t localMinutes) {
  if (zone.toDaylight.month == 0) return localMinutes + zone.bias;
  const int year = DateOfDayNumber(localMinutes / kMinutesPerDay).year;
  const std::int64_t daylightStarts = TransitionMinutes(zone.toDaylight, year);
  // The standard transition is stated in daylight wall-clock time.
  const std::int64_t daylightEnds = TransitionMinutes(zone.toStandard, year);
  const bool daylight = localMinutes >= daylightStarts && localMinutes < daylightEnds;
  return localMinutes + zone.bias + (daylight ? zone.daylightBias : 0);
}

platform::Bytes TimeZoneStructBlob(const SampleZone& zone) {
  BlobWriter out;
  out.Dword(static_cast<std::uint32_t>(zone.bias)).Dword(0).Dword(static_cast<std::uint32_t>(zone.daylightBias));
  out.Word(0);
  PutSystemTime(out, zone.toStandard);
  out.Word(0);
  PutSystemTime(out, zone.toDaylight);
  return out.Take();
}

platform::Bytes TimeZoneDefinitionBlob(const SampleZone& zone, bool recurring) {
  const std::u16string key = zone.keyName;
  BlobWriter out;
  out.Byte(0x02).Byte(0x01);
  // The header's size counts wReserved, cchKeyName, the key name and cRules.
  out.Word(static_cast<std::uint16_t>(6 + 2 * key.size())).Word(0x0002);
  out.Word(static_cast<std::uint16_t>(key.size())).Wide(key).Word(1);
  out.Byte(0x02).Byte(0x01).Word(0x003E);
  out.Word(recurring ? kRuleEffective | kRuleRecurCurrent : kRuleEffective).Word(zone.ruleYear);
  for (int i = 0; i < 14; ++i) out.Byte(0);
  out.Dword(static_cast<std::uint32_t>(zone.bias)).Dword(0).Dword(static_cast<std::uint32_t>(zone.daylightBias));
  PutSystemTime(out, zone.toStandard);
  PutSystemTime(out, zone.toDaylight);
  return out.Take();
}

}  // namespace Morwick::pstgen
