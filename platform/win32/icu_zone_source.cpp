#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/tznames.h>

#include <cmath>

#include "platform/win32/zone_source.h"

namespace Morwick::platform::zone {
namespace {

std::u16string ToU16(const icu::UnicodeString& s) {
  return std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

class IcuZoneSource final : public ZoneSource {
 public:
  explicit IcuZoneSource(std::unique_ptr<icu::TimeZone> zone) : zone_(std::move(zone)) {
    UErrorCode status = U_ZERO_ERROR;
    names_.reset(icu::TimeZoneNames::createInstance(icu::Locale::getEnglish(), status));
    if (U_FAILURE(status)) names_.reset();
    icu::UnicodeString id;
    zone_->getID(id);
    status = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(id, canonicalId_, status);
    if (U_FAILURE(status)) canonicalId_ = id;
  }

  ZoneOffset OffsetAt(std::int64_t unixSeconds) const override {
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone_->getOffset(static_cast<UDate>(unixSeconds) * 1000.0, false, raw, dst, status);
    if (U_FAILURE(status)) return {};
    return {(static_cast<std::int64_t>(raw) + dst) / 1000};
  }

  // ICU's long English names ("Central European Standard Time"), as Windows names its zones.
  std::u16string NameAt(std::int64_t unixSeconds, bool daylight) const override {
    icu::UnicodeString name;
    if (names_) {
      names_->getDisplayName(canonicalId_, daylight ? UTZNM_LONG_DAYLIGHT : UTZNM_LONG_STANDARD,
                             static_cast<UDate>(unixSeconds) * 1000.0, name);
      if (name.isBogus() || name.isEmpty())
        names_->getDisplayName(canonicalId_, UTZNM_LONG_STANDARD, static_cast<UDate>(unixSeconds) * 1000.0, name);
    }
    if (name.isBogus() || name.isEmpty()) zone_->getDisplayName(daylight, icu::TimeZone::LONG, icu::Locale::getEnglish(), name);
    return ToU16(name);
  }

 private:
  std::unique_ptr<icu::TimeZone> zone_;
  std::unique_ptr<icu::TimeZoneNames> names_;
  icu::UnicodeString canonicalId_;
};

}  // namespace

std::unique_ptr<ZoneSource> MakeIcuZoneSource(const std::string& ianaName) {
  if (ianaName.empty()) return nullptr;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(ianaName)));
  icu::UnicodeString id;
  if (!zone || zone->getID(id) == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) return nullptr;
  return std::make_unique<IcuZoneSource>(std::move(zone));
}

}  // namespace Morwick::platform::zone
