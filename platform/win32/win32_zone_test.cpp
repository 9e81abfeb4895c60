#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32/win32.h"
#include "platform/win32/win32_hooks.h"
#include "platform/win32/win32_hooks_testutil.h"

namespace {

using Morwick::platform::TimeZoneInformationFor;
using Morwick::platform::testing::ScopedMachineZone;
using Morwick::platform::testing::ScopedSystemTime;

struct Rule {
  int month, dayOfWeek, week, hour, minute;
};

struct ZoneCase {
  const char* zone;
  LONG bias, standardBias, daylightBias;
  Rule daylightDate, standardDate;
  const char16_t* standardName;
  const char16_t* daylightName;
};

void ExpectRule(const SYSTEMTIME& actual, const Rule& expected, const char* which) {
  SCOPED_TRACE(which);
  EXPECT_EQ(actual.wYear, 0);
  EXPECT_EQ(actual.wMonth, expected.month);
  EXPECT_EQ(actual.wDayOfWeek, expected.dayOfWeek);
  EXPECT_EQ(actual.wDay, expected.week);
  EXPECT_EQ(actual.wHour, expected.hour);
  EXPECT_EQ(actual.wMinute, expected.minute);
  EXPECT_EQ(actual.wSecond, 0);
  EXPECT_EQ(actual.wMilliseconds, 0);
}

const ZoneCase kZones2013[] = {
    {"Europe/Berlin", -60, 0, -60, {3, 0, 5, 2, 0}, {10, 0, 5, 3, 0},
     u"Central European Standard Time", u"Central European Summer Time"},
    {"America/New_York", 300, 0, -60, {3, 0, 2, 2, 0}, {11, 0, 1, 2, 0},
     u"Eastern Standard Time", u"Eastern Daylight Time"},
    {"Australia/Sydney", -600, 0, -60, {10, 0, 1, 2, 0}, {4, 0, 1, 3, 0},
     // Cut to the 31 units the record holds.
     u"Australian Eastern Standard Tim", u"Australian Eastern Daylight Tim"},
    {"Asia/Tokyo", -540, 0, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, u"Japan Standard Time", nullptr},
    {"UTC", 0, 0, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, u"Coordinated Universal Time", nullptr},
};

TEST(ZoneRecord, DerivesWin32RulesFor2013) {
  for (const ZoneCase& c : kZones2013) {
    SCOPED_TRACE(c.zone);
    TIME_ZONE_INFORMATION tzi;
    ASSERT_TRUE(TimeZoneInformationFor(c.zone, 2013, tzi));
    EXPECT_EQ(tzi.Bias, c.bias);
    EXPECT_EQ(tzi.StandardBias, c.standardBias);
    EXPECT_EQ(tzi.DaylightBias, c.daylightBias);
    ExpectRule(tzi.DaylightDate, c.daylightDate, "DaylightDate");
    ExpectRule(tzi.StandardDate, c.standardDate, "StandardDate");
    EXPECT_EQ(std::u16string(tzi.StandardName), c.standardName);
    if (c.daylightName != nullptr) {
      EXPECT_EQ(std::u16string(tzi.DaylightName), c.daylightName);
    }
  }
}

TEST(ZoneRecord, FollowsTheRulesOfTheYearAsked) {
  // The United States moved its changes in 2007: April week 1 to March week 2.
  TIME_ZONE_INFORMATION tzi;
  ASSERT_TRUE(TimeZoneInformationFor("America/New_York", 2005, tzi));
  ExpectRule(tzi.DaylightDate, {4, 0, 1, 2, 0}, "DaylightDate 2005");
  ExpectRule(tzi.StandardDate, {10, 0, 5, 2, 0}, "StandardDate 2005");
  ASSERT_TRUE(TimeZoneInformationFor("America/New_York", 2008, tzi));
  ExpectRule(tzi.DaylightDate, {3, 0, 2, 2, 0}, "DaylightDate 2008");
}

TEST(ZoneRecord, RefusesUnknownZonesAndYears) {
  TIME_ZONE_INFORMATION tzi;
  EXPECT_FALSE(TimeZoneInformationFor("Mars/Olympus_Mons", 2013, tzi));
  EXPECT_FALSE(TimeZoneInformationFor("Europe/Berlin", 1600, tzi));
  EXPECT_THROW(Morwick::platform::SetMachineTimeZone("Mars/Olympus_Mons"), std::invalid_argument);
}

struct NowCase {
  const char* zone;
  int year, month, day, hour, minute;
  DWORD expected;
};

TEST(GetTimeZoneInformation, TellsThePeriodOfTheCurrentTime) {
  const NowCase cases[] = {
      {"Europe/Berlin", 2013, 3, 31, 0, 59, TIME_ZONE_ID_STANDARD},
      {"Europe/Berlin", 2013, 3, 31, 1, 0, TIME_ZONE_ID_DAYLIGHT},
      {"Europe/Berlin", 2013, 10, 27, 0, 59, TIME_ZONE_ID_DAYLIGHT},
      {"Europe/Berlin", 2013, 10, 27, 1, 0, TIME_ZONE_ID_STANDARD},
      {"Australia/Sydney", 2013, 1, 15, 0, 0, TIME_ZONE_ID_DAYLIGHT},
      {"Australia/Sydney", 2013, 7, 15, 0, 0, TIME_ZONE_ID_STANDARD},
      {"Asia/Tokyo", 2013, 7, 15, 0, 0, TIME_ZONE_ID_UNKNOWN},
  };
  for (const NowCase& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.month) + "/" + std::to_string(c.day));
    ScopedMachineZone zone(c.zone);
    ScopedSystemTime now(c.year, c.month, c.day, c.hour, c.minute);
    TIME_ZONE_INFORMATION tzi;
    EXPECT_EQ(GetTimeZoneInformation(&tzi), c.expected);
    TIME_ZONE_INFORMATION forYear;
    ASSERT_TRUE(TimeZoneInformationFor(c.zone, c.year, forYear));
    EXPECT_EQ(tzi.Bias, forYear.Bias);
    EXPECT_EQ(tzi.DaylightDate.wMonth, forYear.DaylightDate.wMonth);
  }
}

// The process's own zone comes from TZ through the C library, POSIX rule texts included.
class ProcessZone : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
  }
  std::optional<std::string> saved_;
};

TEST_F(ProcessZone, ReadsTzByTheCLibraryRules) {
  ScopedSystemTime now(2013, 7, 1, 12, 0);
  struct {
    const char* tz;
    LONG bias, daylightBias;
    Rule daylightDate;
    const char16_t* standardName;
  } const cases[] = {
      {"America/New_York", 300, -60, {3, 0, 2, 2, 0}, u"Eastern Standard Time"},
      {":Europe/Berlin", -60, -60, {3, 0, 5, 2, 0}, u"Central European Standard Time"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", -60, -60, {3, 0, 5, 2, 0}, u"CET"},
      {"JST-9", -540, 0, {0, 0, 0, 0, 0}, u"JST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    setenv("TZ", c.tz, 1);
    TIME_ZONE_INFORMATION tzi;
    GetTimeZoneInformation(&tzi);
    EXPECT_EQ(tzi.Bias, c.bias);
    EXPECT_EQ(tzi.DaylightBias, c.daylightBias);
    ExpectRule(tzi.DaylightDate, c.daylightDate, "DaylightDate");
    EXPECT_EQ(std::u16string(tzi.StandardName), c.standardName);
  }
}

TEST_F(ProcessZone, PinnedZoneWinsOverTz) {
  setenv("TZ", "America/New_York", 1);
  ScopedMachineZone zone("Asia/Tokyo");
  TIME_ZONE_INFORMATION tzi;
  GetTimeZoneInformation(&tzi);
  EXPECT_EQ(tzi.Bias, -540);
}

}  // namespace
