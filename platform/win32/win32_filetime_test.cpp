#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win32/win32.h"
#include "platform/win32/win32_hooks.h"

namespace {

FILETIME Ft(std::uint64_t v) { return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)}; }
std::uint64_t Value(const FILETIME& ft) { return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kUnixEpoch = 116'444'736'000'000'000;

struct Known {
  std::uint64_t ticks;
  WORD year, month, dayOfWeek, day, hour, minute, second, ms;
};

const Known kKnown[] = {
    {0, 1601, 1, 1, 1, 0, 0, 0, 0},
    {kUnixEpoch, 1970, 1, 4, 1, 0, 0, 0, 0},
    {kUnixEpoch + 1362492187 * kTicksPerSecond, 2013, 3, 2, 5, 14, 3, 7, 0},
    {kUnixEpoch + 951782400 * kTicksPerSecond + 1234 * 10'000, 2000, 2, 2, 29, 0, 0, 1, 234},
    {kUnixEpoch - 2203891200ull * kTicksPerSecond, 1900, 3, 4, 1, 0, 0, 0, 0},
    {0x7FFFFFFFFFFFFFFFull, 30828, 9, 4, 14, 2, 48, 5, 477},
};

TEST(FileTimeToSystemTime, GivesCalendarFieldsWithTheDayOfWeek) {
  for (const Known& k : kKnown) {
    SCOPED_TRACE(k.ticks);
    const FILETIME ft = Ft(k.ticks);
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, k.year);
    EXPECT_EQ(st.wMonth, k.month);
    EXPECT_EQ(st.wDayOfWeek, k.dayOfWeek);
    EXPECT_EQ(st.wDay, k.day);
    EXPECT_EQ(st.wHour, k.hour);
    EXPECT_EQ(st.wMinute, k.minute);
    EXPECT_EQ(st.wSecond, k.second);
    EXPECT_EQ(st.wMilliseconds, k.ms);
  }
}

TEST(FileTimeToSystemTime, RefusesTheUpperHalfOfTheRange) {
  for (const std::uint64_t v : {0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull}) {
    const FILETIME ft = Ft(v);
    SYSTEMTIME st{};
    EXPECT_FALSE(FileTimeToSystemTime(&ft, &st));
  }
}

TEST(SystemTimeToFileTime, RoundTripsToTheMillisecond) {
  for (const Known& k : kKnown) {
    if (k.year > 30827) continue;  // beyond what SYSTEMTIME accepts back
    SCOPED_TRACE(k.ticks);
    const SYSTEMTIME st{k.year, k.month, 6 /* ignored */, k.day, k.hour, k.minute, k.second, k.ms};
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(Value(ft), k.ticks - k.ticks % 10'000);
  }
  // Sub-millisecond ticks are dropped on the way to SYSTEMTIME and stay dropped.
  const FILETIME fine = Ft(kUnixEpoch + 12'345);
  SYSTEMTIME st{};
  ASSERT_TRUE(FileTimeToSystemTime(&fine, &st));
  FILETIME back{};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
  EXPECT_EQ(Value(back), kUnixEpoch + 10'000);
}

// Every day of the first 800 years (two whole 400-year cycles, with 1700, 1800 and 1900 that
// have no leap day and 2000 that has), then a day in every 97 up to the last year: each date
// follows the day before it, and converts back to the same instant (up to the last year a
// SYSTEMTIME converts back from).
TEST(FileTimeToSystemTime, WalksTheCalendarDayByDay) {
  constexpr std::uint64_t kTicksPerDay = 86'400 * kTicksPerSecond;
  constexpr std::uint64_t kLastDay = 0x7FFFFFFFFFFFFFFFull / kTicksPerDay - 1;
  SYSTEMTIME before{};
  for (std::uint64_t day = 0; day <= kLastDay; day += day < 292'194 ? 1 : 97) {
    // A time of day that changes from one day to the next, up to the last millisecond.
    const std::uint64_t clock = (day * 7'777'777 % 86'400'000) * 10'000;
    const FILETIME ft = Ft(day * kTicksPerDay + clock);
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << day;
    if (st.wYear > 30827) break;
    FILETIME back{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &back)) << day;
    ASSERT_EQ(Value(back), Value(ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    ASSERT_EQ(st.wDayOfWeek, (day + 1) % 7) << day;
    if (day > 0 && day < 292'194) {
      const bool nextDay = st.wDay == before.wDay + 1 && st.wMonth == before.wMonth && st.wYear == before.wYear;
      const bool nextMonth = st.wDay == 1 && (st.wMonth == before.wMonth + 1 || (st.wMonth == 1 && before.wMonth == 12));
      ASSERT_TRUE(nextDay || nextMonth) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    }
    before = st;
  }
}

TEST(SystemTimeToFileTime, ValidatesEveryField) {
  const SYSTEMTIME bad[] = {
      {1600, 12, 0, 31, 0, 0, 0, 0}, {30828, 1, 0, 1, 0, 0, 0, 0}, {2013, 13, 0, 1, 0, 0, 0, 0},
      {2013, 2, 0, 29, 0, 0, 0, 0},  {2100, 2, 0, 29, 0, 0, 0, 0},  {2013, 1, 0, 0, 0, 0, 0, 0},
      {2013, 1, 0, 1, 24, 0, 0, 0},  {2013, 1, 0, 1, 0, 60, 0, 0},  {2013, 1, 0, 1, 0, 0, 60, 0},
      {2013, 1, 0, 1, 0, 0, 0, 1000},
  };
  for (const SYSTEMTIME& st : bad) {
    FILETIME ft{};
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
  }
  const SYSTEMTIME leap{2000, 2, 0, 29, 23, 59, 59, 999};
  FILETIME ft{};
  EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));
}

TEST(GetSystemTime, ReadsThePinnedClock) {
  const SYSTEMTIME pinned{2013, 3, 0, 5, 14, 3, 7, 250};
  Morwick::platform::SetSystemTimeOverride(pinned);
  SYSTEMTIME now{};
  GetSystemTime(&now);
  Morwick::platform::SetSystemTimeOverride(std::nullopt);
  EXPECT_EQ(now.wYear, 2013);
  EXPECT_EQ(now.wDayOfWeek, 2);
  EXPECT_EQ(now.wMilliseconds, 250);
  SYSTEMTIME real{};
  GetSystemTime(&real);
  EXPECT_GE(real.wYear, 2024);
}

}  // namespace
