// Where a zone's offsets come from: ICU's zone data for a named IANA zone, or the C library's
// localtime rules for the process's own zone (TZ).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Morwick::platform::zone {

struct ZoneOffset {
  std::int64_t seconds = 0;  // local - UTC
  bool operator==(const ZoneOffset&) const = default;
};

class ZoneSource {
 public:
  virtual ~ZoneSource() = default;
  virtual ZoneOffset OffsetAt(std::int64_t unixSeconds) const = 0;
  // The zone's name for the period holding the instant (standard or daylight).
  virtual std::u16string NameAt(std::int64_t unixSeconds, bool daylight) const = 0;
};

// Null when ICU does not know the zone.
std::unique_ptr<ZoneSource> MakeIcuZoneSource(const std::string& ianaName);
// The process's zone through localtime_r. Names come from ICU when the zone has a known IANA
// name, else from the C library's abbreviations.
std::unique_ptr<ZoneSource> MakeProcessZoneSource(const std::optional<std::string>& ianaName);

// The IANA name of the process's zone when one can be told (TZ, else /etc/localtime).
std::optional<std::string> ProcessZoneIanaName();

}  // namespace Morwick::platform::zone
