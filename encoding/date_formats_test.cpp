#include "encoding/date_formats.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/win32/win32_time.h"

namespace Morwick {
namespace {

// 2013-03-05 14:03:07 UTC.
constexpr std::uint64_t kInstant = 130069657870000000ull;

FILETIME Time(std::uint64_t intervals) {
  return FILETIME{static_cast<DWORD>(intervals), static_cast<DWORD>(intervals >> 32)};
}

TIME_ZONE_INFORMATION FixedZone(LONG bias) {
  TIME_ZONE_INFORMATION zone{};
  zone.Bias = bias;
  return zone;
}

// Central Europe: daylight from the last Sunday of March 02:00 to the last Sunday of October 03:00.
TIME_ZONE_INFORMATION CentralEurope() {
  TIME_ZONE_INFORMATION zone = FixedZone(-60);
  zone.DaylightBias = -60;
  zone.StandardDate = SYSTEMTIME{0, 10, 0, 5, 3, 0, 0, 0};
  zone.DaylightDate = SYSTEMTIME{0, 3, 0, 5, 2, 0, 0, 0};
  return zone;
}

std::string Rfc822(std::uint64_t t, const TIME_ZONE_INFORMATION* zone, const char* suffix) {
  char out[64] = "untouched";
  const FILETIME time = Time(t);
  FileTimeToStringRFC822(&time, suffix, out, sizeof out, zone);
  // The text appended from fields the caller converted is the same.
  SYSTEMTIME utc{};
  if (zone == nullptr && FileTimeToSystemTime(&time, &utc)) {
    std::string appended = "Date: ";
    AppendDateRFC822(utc, suffix != nullptr ? suffix : "", appended);
    EXPECT_EQ(appended, "Date: " + std::string(out));
  }
  return out;
}

std::string Mbox(std::uint64_t t, const TIME_ZONE_INFORMATION* zone) {
  char out[64] = "untouched";
  const FILETIME time = Time(t);
  FileTimeToStringMBOX(&time, out, sizeof out, zone);
  std::string appended = "From - ";
  AppendDateMBOX(time, zone, appended);
  EXPECT_EQ(appended, "From - " + std::string(out));
  return out;
}

std::pair<std::string, bool> Ical(std::uint64_t t, const TIME_ZONE_INFORMATION* zone, bool dateOnly) {
  char out[64] = "untouched";
  const FILETIME time = Time(t);
  const bool dateForm = FileTimeToStringICAL(&time, out, sizeof out, zone, dateOnly);
  return {out, dateForm};
}

TEST(DateFormats, TheFormsOfOneInstantInUtc) {
  EXPECT_EQ(Rfc822(kInstant, nullptr, "+0000"), "Tue, 05 Mar 2013 14:03:07 +0000");
  EXPECT_EQ(Mbox(kInstant, nullptr), "Tue Mar 05 14:03:07 2013");
  EXPECT_EQ(Ical(kInstant, nullptr, false), std::make_pair(std::string("20130305T140307Z"), false));
  EXPECT_EQ(Ical(kInstant, nullptr, true), std::make_pair(std::string("20130305"), true));
  char vcard[32];
  const FILETIME time = Time(kInstant);
  FileTimeToStringVCARD(&time, vcard, sizeof vcard);
  EXPECT_STREQ(vcard, "2013-03-05");
  char16_t wide[11];
  FileTimeToStringVCARDW(&time, wide, 11);
  EXPECT_EQ(std::u16string(wide), u"2013-03-05");
}

// The mail dates are put together field by field: every field keeps its width at both ends of
// the FILETIME range, and a year of five digits is written whole.
TEST(DateFormats, MailDatesAtTheEndsOfTheRange) {
  constexpr std::uint64_t kLast = 0x7FFFFFFFFFFFFFFFull;  // 30828-09-14 02:48:05.477 UTC
  const struct {
    std::uint64_t time;
    const char* rfc822;
    const char* mbox;
  } cases[] = {
      {0, "Mon, 01 Jan 1601 00:00:00 +0000", "Mon Jan 01 00:00:00 1601"},
      {kLast, "Thu, 14 Sep 30828 02:48:05 +0000", "Thu Sep 14 02:48:05 30828"},
      {kInstant + 10'000'000ull * (3600 * 9 + 60 * 56 + 52), "Tue, 05 Mar 2013 23:59:59 +0000",
       "Tue Mar 05 23:59:59 2013"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rfc822(c.time, nullptr, "+0000"), c.rfc822);
    EXPECT_EQ(Mbox(c.time, nullptr), c.mbox);
  }
  EXPECT_EQ(Rfc822(kInstant, nullptr, nullptr), "Tue, 05 Mar 2013 14:03:07 ");
}

TEST(DateFormats, LocalTimeInAGivenZone) {
  const TIME_ZONE_INFORMATION east = FixedZone(-60);
  EXPECT_EQ(Ical(kInstant, &east, false), std::make_pair(std::string("20130305T150307"), false));
  EXPECT_EQ(Rfc822(kInstant, &east, "+0100"), "Tue, 05 Mar 2013 15:03:07 +0100");
  EXPECT_EQ(Mbox(kInstant, &east), "Tue Mar 05 15:03:07 2013");
  // 23:30 UTC is the next day one hour east, and the date-only form takes the local date.
  const std::uint64_t lateEvening = kInstant + (9ull * 3600 + 27 * 60 - 7) * 10'000'000;
  EXPECT_EQ(Ical(lateEvening, &east, true), std::make_pair(std::string("20130306"), true));
  EXPECT_EQ(Ical(lateEvening, nullptr, true), std::make_pair(std::string("20130305"), true));

  const TIME_ZONE_INFORMATION cet = CentralEurope();
  const std::uint64_t july = kInstant + 118ull * 24 * 3600 * 10'000'000;  // 2013-07-01 14:03:07 UTC
  EXPECT_EQ(Ical(july, &cet, false).first, "20130701T160307");
  EXPECT_EQ(Ical(kInstant, &cet, false).first, "20130305T150307");
  // A zone record that does not convert: its UTC fields, still without "Z" since a zone was given.
  TIME_ZONE_INFORMATION damaged = CentralEurope();
  damaged.DaylightDate.wMonth = 13;
  EXPECT_EQ(Ical(kInstant, &damaged, false).first, "20130305T140307");
  const TIME_ZONE_INFORMATION west = FixedZone(300);
  EXPECT_EQ(Mbox(kInstant, &west), "Tue Mar 05 09:03:07 2013");
}

TEST(DateFormats, NothingToFormat) {
  char out[16] = "untouched";
  FileTimeToStringRFC822(nullptr, "+0000", out, sizeof out, nullptr);
  FileTimeToStringMBOX(nullptr, out, sizeof out, nullptr);
  FileTimeToStringVCARD(nullptr, out, sizeof out);
  EXPECT_FALSE(FileTimeToStringICAL(nullptr, out, sizeof out, nullptr, true));
  EXPECT_STREQ(out, "untouched");
  char16_t wide[11] = u"untouched";
  FileTimeToStringVCARDW(nullptr, wide, 11);
  EXPECT_EQ(std::u16string(wide), u"untouched");

  const FILETIME time = Time(kInstant);
  FileTimeToStringMBOX(&time, nullptr, 64, nullptr);
  EXPECT_FALSE(FileTimeToStringICAL(&time, nullptr, 64, nullptr, true));
  // No calendar date: the text is empty rather than made up.
  const FILETIME beyond = Time(0x8000000000000000ull);
  EXPECT_FALSE(FileTimeToStringICAL(&beyond, out, sizeof out, nullptr, true));
  EXPECT_STREQ(out, "");
  std::string appended = "From - ";
  AppendDateMBOX(beyond, nullptr, appended);
  EXPECT_EQ(appended, "From - ");
}

TEST(DateFormats, TextsEndWithinTheBuffer) {
  char out[8] = {};
  const FILETIME time = Time(kInstant);
  FileTimeToStringMBOX(&time, out, sizeof out, nullptr);
  EXPECT_STREQ(out, "Tue Mar");
  // Cut inside the date, inside the zone text, and with room for exactly the whole text.
  const std::string whole = "Tue, 05 Mar 2013 14:03:07 +0100";
  for (const std::size_t size : {std::size_t{1}, std::size_t{9}, whole.size() - 2, whole.size() + 1}) {
    std::array<char, 40> cut{};
    cut.fill('#');
    FileTimeToStringRFC822(&time, "+0100", cut.data(), size, nullptr);
    EXPECT_EQ(std::string(cut.data()), whole.substr(0, size - 1)) << "room for " << size;
    EXPECT_EQ(cut[size], '#') << "room for " << size;
  }
  char16_t wide[6] = {};
  FileTimeToStringVCARDW(&time, wide, 6);
  EXPECT_EQ(std::u16string(wide), u"2013-");
}

TEST(MinutesToStringICAL, UtcDateTimes) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "16010101T000000Z"},
      {static_cast<std::uint32_t>(kInstant / 600'000'000), "20130305T140300Z"},
      {0xFFFFFFFFu, "97670216T041500Z"},
  };
  for (const auto& [minutes, expected] : cases) {
    char out[64];
    MinutesToStringICAL(minutes, out, sizeof out);
    EXPECT_STREQ(out, expected);
  }
}

TEST(GetDayOfWeek, KnownDates) {
  const std::array<int, 4> cases[] = {
      {1, 3, 2000, 3}, {29, 2, 2000, 2}, {1, 1, 1601, 1}, {1, 1, 1980, 2}, {5, 3, 2013, 2}, {31, 12, 1999, 5},
  };
  for (const auto& [day, month, year, expected] : cases)
    EXPECT_EQ(GetDayOfWeek(day, month, year), expected) << year << "-" << month << "-" << day;
}

std::string Transition(WORD year, WORD month, WORD dayOfWeek, WORD week, WORD hour) {
  char out[64] = "untouched";
  const SYSTEMTIME rule{year, month, dayOfWeek, week, hour, 0, 0, 0};
  TransitionDateToStringICAL(rule, out, sizeof out);
  return out;
}

TEST(TransitionDateToStringICAL, TheNthWeekdayOfTheMonth) {
  EXPECT_EQ(Transition(1980, 3, 0, 2, 2), "19800309T020000");
  EXPECT_EQ(Transition(1980, 3, 0, 5, 2), "19800330T020000");
  EXPECT_EQ(Transition(1980, 9, 0, 1, 2), "19800907T020000");
  EXPECT_EQ(Transition(1980, 2, 0, 5, 2), "19800224T020000");
  EXPECT_EQ(Transition(1980, 2, 5, 5, 3), "19800229T030000");  // the leap day is a Friday
  EXPECT_EQ(Transition(1980, 10, 0, 5, 3), "19801026T030000");
}

// Every rule of 1980 lands on its weekday, in its week, or on the last such day for week 5.
TEST(TransitionDateToStringICAL, EveryRuleOf1980) {
  const int lengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (WORD month = 1; month <= 12; ++month)
    for (WORD weekday = 0; weekday <= 6; ++weekday)
      for (WORD week = 1; week <= 5; ++week) {
        const std::string text = Transition(1980, month, weekday, week, 0);
        ASSERT_EQ(text.size(), 15u);
        const int day = std::stoi(text.substr(6, 2));
        EXPECT_EQ(std::stoi(text.substr(4, 2)), month);
        EXPECT_EQ(GetDayOfWeek(day, month, 1980), weekday);
        if (week < 5) EXPECT_EQ((day - 1) / 7 + 1, week) << text;
        else EXPECT_GT(day + 7, lengths[month - 1]) << text;
      }
}

TEST(TransitionDateToStringICAL, DamagedRulesGiveNoDate) {
  for (const auto& [month, weekday, week] : {std::array<WORD, 3>{0, 0, 1}, {13, 0, 1}, {3, 7, 1}, {3, 0, 0}, {3, 0, 6}}) {
    char out[64] = "untouched";
    const SYSTEMTIME rule{1980, month, weekday, week, 2, 0, 0, 0};
    EXPECT_FALSE(TransitionDateToStringICAL(rule, out, sizeof out));
    EXPECT_STREQ(out, "");
  }
}

}  // namespace
}  // namespace Morwick
