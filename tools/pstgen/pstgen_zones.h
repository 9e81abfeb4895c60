// The time zones of the sample's series, with the rules Windows keeps for them, and the zone
// properties Outlook writes from those rules.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mapi/property_bag.h"
#include "tools/pstgen/pstgen_civil_time.h"

namespace Morwick::pstgen {

// A yearly transition as Windows states it: the n-th (5 = last) weekday of a month at a time.
struct ZoneTransition {
  std::uint16_t month = 0;  // 0: the zone keeps one offset all year
  std::uint16_t dayOfWeek = 0;
  std::uint16_t week = 0;
  std::uint16_t hour = 0;
};

struct SampleZone {
  const char* ianaName;
  const char16_t* keyName;      // the Windows registry name
  const char16_t* description;  // what Outlook shows and stores as the zone's description
  std::int32_t bias;            // minutes to add to standard local time for UTC
  std::int32_t daylightBias;
  ZoneTransition toStandard;
  ZoneTransition toDaylight;
  std::uint16_t ruleYear;  // the first year the rule holds
};

enum SampleZoneIndex { kBerlin, kNewYork, kTokyo, kSampleZoneCount };
const SampleZone& ZoneOf(SampleZoneIndex index);

// UTC minutes since 1601 of a local wall-clock time by the zone's rules.
std::int64_t UtcMinutesOfLocal(const SampleZone& zone, std::int64_t localMinutes);

// PidLidTimeZoneStruct.
platform::Bytes TimeZoneStructBlob(const SampleZone& zone);
// A TZDEFINITION with the zone's one rule; `recurring` marks it as the rule of a series
// (PidLidAppointmentTimeZoneDefinitionRecur) rather than of a start or end display.
platform::Bytes TimeZoneDefinitionBlob(const SampleZone& zone, bool recurring);

}  // namespace Morwick::pstgen
