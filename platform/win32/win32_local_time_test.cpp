#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/win32/win32.h"
#include "platform/win32/win32_hooks.h"
#include "platform/win32/utc_time_testutil.h"
#include "platform/win32/win32_hooks_testutil.h"

namespace {

using Morwick::platform::TimeZoneInformationFor;

using Morwick::platform::testing::SystemTimeOf;

std::string Text(const SYSTEMTIME& st) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
                st.wMinute, st.wSecond);
  return buf;
}

TIME_ZONE_INFORMATION Zone(const char* name, int year = 2013) {
  TIME_ZONE_INFORMATION tzi{};
  EXPECT_TRUE(TimeZoneInformationFor(name, year, tzi)) << name;
  return tzi;
}

struct Conversion {
  const char* zone;
  SYSTEMTIME utc;
  const char* local;
};

// The hour before and after each change, and the seconds around it.
const Conversion kConversions[] = {
    {"Europe/Berlin", SystemTimeOf(2013, 3, 31, 0, 0), "2013-03-31 01:00:00"},
    {"Europe/Berlin", SystemTimeOf(2013, 3, 31, 0, 59, 59), "2013-03-31 01:59:59"},
    {"Europe/Berlin", SystemTimeOf(2013, 3, 31, 1, 0), "2013-03-31 03:00:00"},
    {"Europe/Berlin", SystemTimeOf(2013, 3, 31, 2, 0), "2013-03-31 04:00:00"},
    {"Europe/Berlin", SystemTimeOf(2013, 10, 27, 0, 0), "2013-10-27 02:00:00"},
    {"Europe/Berlin", SystemTimeOf(2013, 10, 27, 0, 59, 59), "2013-10-27 02:59:59"},
    {"Europe/Berlin", SystemTimeOf(2013, 10, 27, 1, 0), "2013-10-27 02:00:00"},
    {"Europe/Berlin", SystemTimeOf(2013, 10, 27, 2, 0), "2013-10-27 03:00:00"},
    {"America/New_York", SystemTimeOf(2013, 3, 10, 6, 0), "2013-03-10 01:00:00"},
    {"America/New_York", SystemTimeOf(2013, 3, 10, 6, 59, 59), "2013-03-10 01:59:59"},
    {"America/New_York", SystemTimeOf(2013, 3, 10, 7, 0), "2013-03-10 03:00:00"},
    {"America/New_York", SystemTimeOf(2013, 3, 10, 8, 0), "2013-03-10 04:00:00"},
    {"America/New_York", SystemTimeOf(2013, 11, 3, 5, 0), "2013-11-03 01:00:00"},
    {"America/New_York", SystemTimeOf(2013, 11, 3, 5, 59, 59), "2013-11-03 01:59:59"},
    {"America/New_York", SystemTimeOf(2013, 11, 3, 6, 0), "2013-11-03 01:00:00"},
    {"America/New_York", SystemTimeOf(2013, 11, 3, 7, 0), "2013-11-03 02:00:00"},
    {"America/New_York", SystemTimeOf(2013, 1, 1, 3, 0), "2012-12-31 22:00:00"},
    {"Australia/Sydney", SystemTimeOf(2013, 1, 15, 0, 0), "2013-01-15 11:00:00"},
    {"Australia/Sydney", SystemTimeOf(2013, 4, 6, 15, 59, 59), "2013-04-07 02:59:59"},
    {"Australia/Sydney", SystemTimeOf(2013, 4, 6, 16, 0), "2013-04-07 02:00:00"},
    {"Australia/Sydney", SystemTimeOf(2013, 7, 1, 0, 0), "2013-07-01 10:00:00"},
    {"Australia/Sydney", SystemTimeOf(2013, 10, 5, 15, 59, 59), "2013-10-06 01:59:59"},
    {"Australia/Sydney", SystemTimeOf(2013, 10, 5, 16, 0), "2013-10-06 03:00:00"},
    {"Australia/Sydney", SystemTimeOf(2013, 12, 31, 14, 0), "2014-01-01 01:00:00"},
    {"Asia/Tokyo", SystemTimeOf(2013, 7, 1, 0, 0), "2013-07-01 09:00:00"},
    {"Asia/Tokyo", SystemTimeOf(2013, 12, 31, 20, 0), "2014-01-01 05:00:00"},
};

TEST(SystemTimeToTzSpecificLocalTime, AppliesTheWin32RuleAroundEachChange) {
  for (const Conversion& c : kConversions) {
    SCOPED_TRACE(std::string(c.zone) + " " + Text(c.utc));
    const TIME_ZONE_INFORMATION tzi = Zone(c.zone);
    SYSTEMTIME local{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tzi, &c.utc, &local));
    EXPECT_EQ(Text(local), c.local);
  }
}

TEST(TzSpecificLocalTimeToSystemTime, InvertsEveryUnambiguousWallClock) {
  for (const Conversion& c : kConversions) {
    SCOPED_TRACE(std::string(c.zone) + " " + Text(c.utc));
    const TIME_ZONE_INFORMATION tzi = Zone(c.zone);
    SYSTEMTIME local{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tzi, &c.utc, &local));
    SYSTEMTIME back{};
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(&tzi, &local, &back));
    // A wall-clock time seen twice when clocks go back maps to its first (daylight) instant.
    const bool secondOfTwo = (std::string(c.zone) == "Europe/Berlin" && Text(c.utc) == "2013-10-27 01:00:00") ||
                             (std::string(c.zone) == "America/New_York" && Text(c.utc) == "2013-11-03 06:00:00") ||
                             (std::string(c.zone) == "Australia/Sydney" && Text(c.utc) == "2013-04-06 16:00:00");
    if (secondOfTwo) {
      EXPECT_EQ(back.wHour, (c.utc.wHour + 23) % 24);
    } else {
      EXPECT_EQ(Text(back), Text(c.utc));
    }
  }
}

TEST(SystemTimeToTzSpecificLocalTime, NullZoneIsTheMachineZone) {
  Morwick::platform::testing::ScopedMachineZone zone("Europe/Berlin");
  const SYSTEMTIME summer = SystemTimeOf(2013, 7, 1, 12, 0);
  const SYSTEMTIME winter = SystemTimeOf(2013, 1, 1, 12, 0);
  SYSTEMTIME local{};
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &summer, &local));
  EXPECT_EQ(Text(local), "2013-07-01 14:00:00");
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &winter, &local));
  EXPECT_EQ(Text(local), "2013-01-01 13:00:00");
}

TEST(SystemTimeToTzSpecificLocalTime, FillsTheDayOfWeek) {
  const TIME_ZONE_INFORMATION tzi = Zone("Asia/Tokyo");
  const SYSTEMTIME utc = SystemTimeOf(2013, 3, 5, 20, 0);  // a Tuesday in UTC, Wednesday in Tokyo
  SYSTEMTIME local{};
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tzi, &utc, &local));
  EXPECT_EQ(local.wDayOfWeek, 3);
}

TEST(SystemTimeToTzSpecificLocalTime, RefusesInvalidInput) {
  const TIME_ZONE_INFORMATION berlin = Zone("Europe/Berlin");
  const SYSTEMTIME bad[] = {SystemTimeOf(2013, 13, 1, 0, 0), SystemTimeOf(2013, 0, 1, 0, 0), SystemTimeOf(2013, 2, 29, 0, 0),
                            SystemTimeOf(2013, 4, 31, 0, 0), SystemTimeOf(2013, 1, 1, 24, 0), SystemTimeOf(2013, 1, 1, 0, 60),
                            SystemTimeOf(1600, 12, 31, 0, 0)};
  for (const SYSTEMTIME& st : bad) {
    SCOPED_TRACE(Text(st));
    SYSTEMTIME out{};
    EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(&berlin, &st, &out));
    EXPECT_FALSE(TzSpecificLocalTimeToSystemTime(&berlin, &st, &out));
  }
  TIME_ZONE_INFORMATION broken = berlin;
  broken.DaylightDate.wDay = 6;  // no sixth week
  const SYSTEMTIME fine = SystemTimeOf(2013, 7, 1, 0, 0);
  SYSTEMTIME out{};
  EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(&broken, &fine, &out));
  EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(&berlin, &fine, nullptr));
}

TEST(SystemTimeToTzSpecificLocalTime, MonthZeroMeansNoDaylightPeriod) {
  TIME_ZONE_INFORMATION tzi = Zone("Europe/Berlin");
  tzi.DaylightDate.wMonth = 0;
  const SYSTEMTIME summer = SystemTimeOf(2013, 7, 1, 12, 0);
  SYSTEMTIME local{};
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tzi, &summer, &local));
  EXPECT_EQ(Text(local), "2013-07-01 13:00:00");
}

TEST(SystemTimeToTzSpecificLocalTime, HonoursHandMadeRules) {
  // A record as Outlook stores one: bias one hour east, daylight from the last Sunday of March
  // 02:00 to the last Sunday of October 03:00, checked in a year other than the one derived.
  TIME_ZONE_INFORMATION tzi{};
  tzi.Bias = -60;
  tzi.DaylightBias = -60;
  tzi.DaylightDate = SYSTEMTIME{0, 3, 0, 5, 2, 0, 0, 0};
  tzi.StandardDate = SYSTEMTIME{0, 10, 0, 5, 3, 0, 0, 0};
  const SYSTEMTIME before = SystemTimeOf(2020, 3, 29, 0, 59, 59);
  const SYSTEMTIME after = SystemTimeOf(2020, 3, 29, 1, 0);
  SYSTEMTIME local{};
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tzi, &before, &local));
  EXPECT_EQ(Text(local), "2020-03-29 01:59:59");
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tzi, &after, &local));
  EXPECT_EQ(Text(local), "2020-03-29 03:00:00");
}

}  // namespace
