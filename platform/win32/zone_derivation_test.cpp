#include "platform/win32/zone_derivation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/win32/civil_calendar.h"
#include "platform/win32/zone_rules.h"
#include "platform/win32/zone_source.h"

namespace {

using namespace Morwick::platform;

constexpr std::int64_t kQuarterHour = 900;

class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTz() {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;

 private:
  std::optional<std::string> saved_;
};

std::int64_t UnixSecondsAt(int year, int month, int day) {
  return civil::DaysFrom1601(year, month, day) * 86'400 - civil::kSecondsFrom1601To1970;
}

std::int64_t CLibraryOffset(std::int64_t unixSeconds) {
  std::tm tm{};
  const auto t = static_cast<std::time_t>(unixSeconds);
  return localtime_r(&t, &tm) != nullptr ? tm.tm_gmtoff : -1;
}

// The offset the record gives for a UTC instant, the way a Win32 caller reads it.
std::optional<std::int64_t> RecordOffset(const TIME_ZONE_INFORMATION& tzi, std::int64_t unixSeconds) {
  const std::int64_t ticks = (unixSeconds + civil::kSecondsFrom1601To1970) * civil::kTicksPerSecond;
  bool daylight = false;
  if (zone::HasDaylightPeriod(tzi)) {
    const auto inDaylight = zone::IsDaylightAtUtc(tzi, ticks);
    if (!inDaylight) return std::nullopt;
    daylight = *inDaylight;
  }
  return -zone::BiasMinutes(tzi, daylight) * 60;
}

// Years (or their last months) whose offsets follow at most one daylight period, so that one
// record tells every instant of them: the record made from the C library's zone must then give the C library's
// offset everywhere, transitions to the second included.
TEST(ZoneDerivation, RecordOfAYearGivesTheCLibraryOffsetAtEveryInstant) {
  struct {
    const char* tz;
    int year;
    bool daylight;
    int fromMonth = 1;  // where the year's one daylight period begins to tell it all
  } const cases[] = {
      {"Europe/Berlin", 2026, true},
      {"Asia/Tokyo", 2026, false},
      {"Asia/Kolkata", 2026, false},  // half-hour offset
      {"Australia/Sydney", 2026, true},  // daylight time spans the turn of the year
      {"Pacific/Auckland", 2025, true},
      {"America/New_York", 2006, true},  // April to October
      {"America/New_York", 2007, true},  // March to November: the rules changed
      {"America/Sao_Paulo", 2018, true},
      {"America/Sao_Paulo", 2020, false},  // daylight time abolished in 2019
      {"Europe/Moscow", 2010, true},
      {"Europe/Moscow", 2012, false},  // permanent +4
      {"Europe/Moscow", 2015, false},  // back to +3
      // Daylight time for one week of October, after the last Brazilian summer ended in February.
      {"America/Boa_Vista", 2000, true, 3},
      {"Australia/Lord_Howe", 2026, true},  // half-hour daylight shift
      {"America/St_Johns", 2026, true},  // -3:30
      {"CET-1CEST,M3.5.0,M10.5.0/3", 2026, true},
      {"<+0330>-3:30", 2026, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.year));
    ScopedTz tz(c.tz);
    const auto source = zone::MakeProcessZoneSource(std::nullopt);
    const TIME_ZONE_INFORMATION tzi = zone::DeriveZoneRecord(*source, c.year);
    EXPECT_EQ(zone::HasDaylightPeriod(tzi), c.daylight);
    const std::int64_t end = UnixSecondsAt(c.year + 1, 1, 1);
    int mismatches = 0;
    for (std::int64_t t = UnixSecondsAt(c.year, c.fromMonth, 1); t < end && mismatches < 3; t += kQuarterHour) {
      for (const std::int64_t at : {t - 1, t}) {
        const auto offset = RecordOffset(tzi, at);
        if (offset == CLibraryOffset(at)) continue;
        ++mismatches;
        ADD_FAILURE() << "at unix second " << at << " the C library says " << CLibraryOffset(at)
                      << ", the record " << (offset ? std::to_string(*offset) : std::string("nothing"));
      }
    }
  }
}

// A zone source made up for the test: offsets that change at chosen instants.
class SteppedSource final : public zone::ZoneSource {
 public:
  struct Step {
    std::int64_t at;
    std::int64_t offset;
  };
  SteppedSource(std::int64_t initial, std::vector<Step> steps) : initial_(initial), steps_(std::move(steps)) {}

  zone::ZoneOffset OffsetAt(std::int64_t unixSeconds) const override {
    std::int64_t offset = initial_;
    for (const Step& s : steps_)
      if (unixSeconds >= s.at) offset = s.offset;
    return {offset};
  }
  std::u16string NameAt(std::int64_t, bool daylight) const override { return daylight ? u"D" : u"S"; }

 private:
  std::int64_t initial_;
  std::vector<Step> steps_;
};

// Changes that follow one another closely are each found: clocks going back in two steps a
// day apart (out of double summer time) end the daylight period at the second step, in the
// offset that then holds all winter.
TEST(ZoneDerivation, ChangesCloseTogetherAreEachSeen) {
  const SteppedSource source(0, {{UnixSecondsAt(2026, 4, 5) + 3600, 3600},
                                 {UnixSecondsAt(2026, 5, 3) + 3600, 7200},
                                 {UnixSecondsAt(2026, 10, 10) + 3600, 3600},
                                 {UnixSecondsAt(2026, 10, 11) + 3600, 0}});
  const TIME_ZONE_INFORMATION tzi = zone::DeriveZoneRecord(source, 2026);
  EXPECT_EQ(tzi.Bias, 0);
  EXPECT_EQ(tzi.DaylightBias, -60);
  EXPECT_EQ(tzi.DaylightDate.wMonth, 4);
  EXPECT_EQ(tzi.DaylightDate.wDay, 1);  // first Sunday
  EXPECT_EQ(tzi.DaylightDate.wHour, 1);
  EXPECT_EQ(tzi.StandardDate.wMonth, 10);
  EXPECT_EQ(tzi.StandardDate.wDayOfWeek, 0);
  EXPECT_EQ(tzi.StandardDate.wDay, 2);   // second Sunday
  EXPECT_EQ(tzi.StandardDate.wHour, 2);  // wall clock in the offset before the change
}

}  // namespace
