#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <unicode/unistr.h>

#include "platform/win32/zone_source.h"

namespace Morwick::platform::zone {
namespace {

std::optional<std::string> NameAfterZoneinfo(const std::string& path) {
  const std::string marker = "zoneinfo/";
  const auto at = path.rfind(marker);
  if (at == std::string::npos) return std::nullopt;
  std::string name = path.substr(at + marker.size());
  // zoneinfo trees may hold "posix/" and "right/" copies of the same zones.
  for (const char* prefix : {"posix/", "right/"})
    if (name.rfind(prefix, 0) == 0) name.erase(0, std::string(prefix).size());
  if (name.empty()) return std::nullopt;
  return name;
}

std::optional<std::string> NameFromTzVariable(const char* tz) {
  std::string value = tz;
  if (value.empty()) return std::string("UTC");  // the C library reads an empty TZ as UTC
  if (value[0] == ':') value.erase(0, 1);
  if (!value.empty() && value[0] == '/') return NameAfterZoneinfo(value);
  // A POSIX rule text ("CET-1CEST,M3.5.0,M10.5.0/3") names no IANA zone; ICU will not know it.
  return value.empty() ? std::nullopt : std::optional<std::string>(value);
}

std::optional<std::string> NameFromSystemFiles() {
  char target[4096];
  const ssize_t n = readlink("/etc/localtime", target, sizeof target - 1);
  if (n > 0) {
    target[n] = '\0';
    if (auto name = NameAfterZoneinfo(target)) return name;
  }
  std::ifstream file("/etc/timezone");
  std::string line;
  if (file && std::getline(file, line) && !line.empty()) return line;
  return std::nullopt;
}

class ProcessZoneSource final : public ZoneSource {
 public:
  explicit ProcessZoneSource(std::unique_ptr<ZoneSource> names) : names_(std::move(names)) { tzset(); }

  ZoneOffset OffsetAt(std::int64_t unixSeconds) const override {
    std::tm tm{};
    const auto t = static_cast<std::time_t>(unixSeconds);
    if (localtime_r(&t, &tm) == nullptr) return {};
    return {tm.tm_gmtoff};
  }

  std::u16string NameAt(std::int64_t unixSeconds, bool daylight) const override {
    if (names_) return names_->NameAt(unixSeconds, daylight);
    std::tm tm{};
    const auto t = static_cast<std::time_t>(unixSeconds);
    if (localtime_r(&t, &tm) == nullptr || tm.tm_zone == nullptr) return {};
    const icu::UnicodeString name = icu::UnicodeString::fromUTF8(tm.tm_zone);
    return std::u16string(name.getBuffer(), static_cast<std::size_t>(name.length()));
  }

 private:
  std::unique_ptr<ZoneSource> names_;
};

}  // namespace

std::optional<std::string> ProcessZoneIanaName() {
  if (const char* tz = std::getenv("TZ")) return NameFromTzVariable(tz);
  return NameFromSystemFiles();
}

std::unique_ptr<ZoneSource> MakeProcessZoneSource(const std::optional<std::string>& ianaName) {
  return std::make_unique<ProcessZoneSource>(ianaName ? MakeIcuZoneSource(*ianaName) : nullptr);
}

}  // namespace Morwick::platform::zone
