#include "writers/mime/zone_suffix.h"

#include <gtest/gtest.h>

#include "platform/win32/win32_hooks.h"
#include "platform/win32/win32_time.h"

namespace Morwick::mime_detail {
namespace {

FILETIME At(int year, int month, int day, int hour) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  FILETIME ft{};
  EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
  return ft;
}

TIME_ZONE_INFORMATION Zone(const char* name, int year) {
  TIME_ZONE_INFORMATION zone{};
  EXPECT_TRUE(Morwick::platform::TimeZoneInformationFor(name, year, zone)) << name;
  return zone;
}

TEST(ZoneSuffix, IsTheOffsetInForceAtThatInstant) {
  const TIME_ZONE_INFORMATION berlin = Zone("Europe/Berlin", 2013);
  EXPECT_EQ(ZoneSuffix(At(2013, 1, 15, 12), berlin), "+0100");
  EXPECT_EQ(ZoneSuffix(At(2013, 7, 15, 12), berlin), "+0200");
  const TIME_ZONE_INFORMATION newYork = Zone("America/New_York", 2013);
  EXPECT_EQ(ZoneSuffix(At(2013, 1, 15, 12), newYork), "-0500");
  EXPECT_EQ(ZoneSuffix(At(2013, 7, 15, 12), newYork), "-0400");
  EXPECT_EQ(ZoneSuffix(At(2013, 7, 15, 12), Zone("Asia/Kolkata", 2013)), "+0530");
}

// The local time handed back is the instant moved by the offset written, so that the date
// printed from it and the offset belong together.
TEST(ZoneSuffix, GivesTheLocalTimeItFoundTheOffsetFor) {
  const TIME_ZONE_INFORMATION berlin = Zone("Europe/Berlin", 2013);
  const TIME_ZONE_INFORMATION kolkata = Zone("Asia/Kolkata", 2013);
  const struct {
    FILETIME time;
    const TIME_ZONE_INFORMATION* zone;
    const char* suffix;
    std::int64_t minutesAhead;
  } cases[] = {
      {At(2013, 1, 15, 12), &berlin, "+0100", 60},
      {At(2013, 7, 15, 23), &berlin, "+0200", 120},
      {At(2013, 7, 15, 20), &kolkata, "+0530", 330},
  };
  for (const auto& c : cases) {
    FILETIME local{};
    EXPECT_EQ(ZoneSuffix(c.time, *c.zone, local), c.suffix);
    const auto ticks = [](const FILETIME& t) {
      return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    EXPECT_EQ(ticks(local) - ticks(c.time), c.minutesAhead * 600000000) << c.suffix;
  }
  // No calendar time at all: the instant itself, with no offset.
  const FILETIME beyond{0xFFFFFFFFu, 0x80000000u};
  FILETIME local{};
  EXPECT_EQ(ZoneSuffix(beyond, berlin, local), "-0000");
  EXPECT_EQ(local.dwHighDateTime, beyond.dwHighDateTime);
  EXPECT_EQ(local.dwLowDateTime, beyond.dwLowDateTime);
}

TEST(ZoneSuffix, ZeroOffsetIsWrittenWithMinus) {
  EXPECT_EQ(ZoneSuffix(At(2013, 7, 15, 12), Zone("UTC", 2013)), "-0000");
  EXPECT_EQ(ZoneSuffix(At(2013, 1, 15, 12), Zone("Europe/London", 2013)), "-0000");
}

}  // namespace
}  // namespace Morwick::mime_detail
