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

TEST(ZoneSuffix, ZeroOffsetIsWrittenWithMinus) {
  EXPECT_EQ(ZoneSuffix(At(2013, 7, 15, 12), Zone("UTC", 2013)), "-0000");
  EXPECT_EQ(ZoneSuffix(At(2013, 1, 15, 12), Zone("Europe/London", 2013)), "-0000");
}

}  // namespace
}  // namespace Morwick::mime_detail
