#include "writers/ical/recurrence_rules.h"

#include <gtest/gtest.h>

#include <tuple>

#include "writers/ical/blob_builder_testutil.h"
#include "writers/ical/calendar_testutil.h"

namespace Morwick {
namespace {

using testing::LocalMinutes;

TIME_ZONE_INFORMATION Utc() { return TIME_ZONE_INFORMATION{}; }

AppointmentRecurrencePatternStruct Pattern(std::uint16_t frequency, std::uint16_t type, std::uint32_t period,
                                           std::uint32_t first = 0, std::uint32_t second = 0) {
  AppointmentRecurrencePatternStruct recurrence;
  RecurrencePatternStruct& pattern = recurrence.RecurrencePattern;
  pattern.RecurFrequency = frequency;
  pattern.PatternType = type;
  pattern.Period = period;
  pattern.PatternTypeSpecific[0] = first;
  pattern.PatternTypeSpecific[1] = second;
  pattern.EndType = 0x2023;
  return recurrence;
}

std::string Lines(const AppointmentRecurrencePatternStruct& recurrence, bool allDay = false,
                  const TIME_ZONE_INFORMATION& zone = Utc()) {
  std::string out;
  AppendRecurrenceLines(recurrence, zone, "Zone", allDay, out);
  return out;
}

TEST(RecurrenceRules, DayListFollowsTheMaskFromSunday) {
  for (auto [mask, text] : {std::pair{0u, ""}, std::pair{0x01u, "SU"}, std::pair{0x3Eu, "MO,TU,WE,TH,FR"},
                            std::pair{0x41u, "SU,SA"}, std::pair{0xFF80u, ""}}) {
    std::string out;
    AppendDayList(mask, out);
    EXPECT_EQ(out, text) << mask;
  }
}

TEST(RecurrenceRules, RuleTextOfEachPattern) {
  struct Case {
    const char* name;
    AppointmentRecurrencePatternStruct recurrence;
    std::string expected;
  };
  auto withEnd = [](AppointmentRecurrencePatternStruct r, std::uint32_t endType, std::uint32_t count,
                    std::uint32_t firstDOW = 0) {
    r.RecurrencePattern.EndType = endType;
    r.RecurrencePattern.OccurrenceCount = count;
    r.RecurrencePattern.FirstDOW = firstDOW;
    return r;
  };
  auto yearly = [](std::uint16_t type, std::uint32_t first, std::uint32_t second, int month) {
    auto r = Pattern(0x200D, type, 12, first, second);
    r.RecurrencePattern.FirstDateTime = LocalMinutes(1601, month, 1);
    return r;
  };
  AppointmentRecurrencePatternStruct biweekly = withEnd(Pattern(0x200B, 1, 2, 0x0A), 0x2021, 0);
  biweekly.RecurrencePattern.EndDate = LocalMinutes(2026, 6, 29);
  const Case cases[] = {
      {"every third day", Pattern(0x200A, 0, 4320), "\r\nRRULE:FREQ=DAILY;INTERVAL=3;WKST=SU"},
      {"every weekday", withEnd(Pattern(0x200A, 1, 0, 0x3E), 0x2022, 5),
       "\r\nRRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=5;WKST=SU"},
      {"biweekly until", biweekly, "\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20260629T235900Z;WKST=SU"},
      {"second tuesday", withEnd(Pattern(0x200C, 3, 1, 0x04, 2), 0x2022, 10),
       "\r\nRRULE:FREQ=MONTHLY;INTERVAL=1;BYDAY=TU;BYSETPOS=2;COUNT=10;WKST=SU"},
      {"last friday", Pattern(0x200C, 3, 1, 0x20, 5), "\r\nRRULE:FREQ=MONTHLY;INTERVAL=1;BYDAY=FR;BYSETPOS=-1;WKST=SU"},
      {"month end every 2", Pattern(0x200C, 4, 2, 31), "\r\nRRULE:FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=-1;WKST=SU"},
      {"yearly 15 march", yearly(2, 15, 0, 3), "\r\nRRULE:FREQ=YEARLY;INTERVAL=1;BYMONTH=3;BYMONTHDAY=15;WKST=SU"},
      {"yearly end of february", yearly(4, 28, 0, 2), "\r\nRRULE:FREQ=YEARLY;INTERVAL=1;BYMONTH=2;BYMONTHDAY=-1;WKST=SU"},
      {"yearly in december", yearly(2, 24, 0, 12), "\r\nRRULE:FREQ=YEARLY;INTERVAL=1;BYMONTH=12;BYMONTHDAY=24;WKST=SU"},
      // Days past the 28th fall on the last day of a shorter month, as Outlook has them.
      {"monthly on the 31st", Pattern(0x200C, 2, 1, 31),
       "\r\nRRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=28,29,30,31;BYSETPOS=-1;WKST=SU"},
      {"monthly on the 29th", Pattern(0x200C, 2, 1, 29),
       "\r\nRRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=28,29;BYSETPOS=-1;WKST=SU"},
      {"yearly 29 february", yearly(2, 29, 0, 2),
       "\r\nRRULE:FREQ=YEARLY;INTERVAL=1;BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1;WKST=SU"},
      {"week starts monday", withEnd(Pattern(0x200B, 1, 1, 0x02), 0x2023, 0, 1),
       "\r\nRRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO;WKST=MO"},
      // Values outside their ranges leave out their parts rather than write something wrong.
      {"first day of week 9", withEnd(Pattern(0x200B, 1, 1, 0x02), 0x2023, 0, 9),
       "\r\nRRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO"},
      {"week value 7", Pattern(0x200C, 3, 1, 0x04, 7), "\r\nRRULE:FREQ=MONTHLY;INTERVAL=1;BYDAY=TU;WKST=SU"},
      {"no days in mask", Pattern(0x200C, 3, 1, 0x80, 1), "\r\nRRULE:FREQ=MONTHLY;INTERVAL=1;BYSETPOS=1;WKST=SU"},
      {"daily period below a day", Pattern(0x200A, 0, 60), "\r\nRRULE:FREQ=DAILY;WKST=SU"},
      // What iCalendar cannot say gives no rule: the item stays one occurrence.
      {"hijri month", Pattern(0x200C, 0xA, 1, 15), ""},
      {"hijri month nth", Pattern(0x200C, 0xB, 1, 0x04, 2), ""},
      {"hijri month end", Pattern(0x200D, 0xC, 12, 30), ""},
      {"unknown frequency", Pattern(0x2010, 0, 1440), ""},
      {"daily with month pattern", Pattern(0x200A, 2, 1440, 3), ""},
      {"monthly with week pattern", Pattern(0x200C, 1, 1, 0x02), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lines(c.recurrence), c.expected) << c.name;
  }
}

// FirstDateTime is taken modulo the period: with two years it may lie in 1602 and name no
// month of 1601. The month is the series' own.
TEST(RecurrenceRules, YearlyEveryFewYearsKeepsTheMonthOfItsStart) {
  for (const auto& [months, firstDateTime, month] :
       {std::tuple{24u, LocalMinutes(1602, 11, 1), 11}, std::tuple{36u, LocalMinutes(1603, 3, 1), 3},
        std::tuple{12u, LocalMinutes(1601, 3, 1), 3}}) {
    AppointmentRecurrencePatternStruct recurrence = Pattern(0x200D, 2, months, 20);
    recurrence.RecurrencePattern.FirstDateTime = firstDateTime;
    recurrence.RecurrencePattern.StartDate = LocalMinutes(2026, month, 20);
    EXPECT_EQ(Lines(recurrence), "\r\nRRULE:FREQ=YEARLY;INTERVAL=" + std::to_string(months / 12) +
                                     ";BYMONTH=" + std::to_string(month) + ";BYMONTHDAY=20;WKST=SU")
        << months;
  }
}

TEST(RecurrenceRules, UntilIsTheEndOfTheLastDayInUtc) {
  AppointmentRecurrencePatternStruct recurrence = Pattern(0x200B, 1, 1, 0x02);
  recurrence.RecurrencePattern.EndType = 0x2021;
  recurrence.RecurrencePattern.EndDate = LocalMinutes(2026, 7, 6);
  recurrence.StartTimeOffset = 9 * 60 + 30;
  const TIME_ZONE_INFORMATION newYork = ical_test::ZoneRecord("America/New_York");
  EXPECT_EQ(Lines(recurrence, false, newYork), "\r\nRRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO;UNTIL=20260707T035900Z;WKST=SU");
  // An all-day series counts in dates, and so does its end.
  EXPECT_EQ(Lines(recurrence, true, newYork), "\r\nRRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO;UNTIL=20260706;WKST=SU");
}

TEST(RecurrenceRules, DeletedAndMovedOccurrencesAreLocalTimesInTheZone) {
  AppointmentRecurrencePatternStruct recurrence = Pattern(0x200A, 0, 1440);
  recurrence.StartTimeOffset = 8 * 60;
  recurrence.RecurrencePattern.DeletedInstanceCount = 3;
  recurrence.RecurrencePattern.DeletedInstanceDates = {LocalMinutes(2026, 3, 2), 0, LocalMinutes(2026, 3, 4)};
  recurrence.ExceptionCount = 2;
  recurrence.ExceptionInfo.resize(2);
  recurrence.ExceptionInfo[0].StartDateTime = LocalMinutes(2026, 3, 4, 12);
  recurrence.ExceptionInfo[0].EndDateTime = LocalMinutes(2026, 3, 4, 13);
  const std::string rule = "\r\nRRULE:FREQ=DAILY;INTERVAL=1;WKST=SU";
  // An exception without a start and a zero date add nothing, not even a separator.
  EXPECT_EQ(Lines(recurrence),
            rule + "\r\nRDATE;TZID=\"Zone\";VALUE=PERIOD:20260304T120000/20260304T130000"
                   "\r\nEXDATE;TZID=\"Zone\":\r\n 20260302T080000,\r\n 20260304T080000");
  EXPECT_EQ(Lines(recurrence, true),
            rule + "\r\nRDATE;VALUE=DATE:20260304\r\nEXDATE;VALUE=DATE:\r\n 20260302,\r\n 20260304");

  recurrence.ExceptionInfo[0].StartDateTime = 0;
  recurrence.RecurrencePattern.DeletedInstanceDates = {0};
  EXPECT_EQ(Lines(recurrence), rule);
}

TEST(RecurrenceRules, ListsLeftUnreadGiveNoLines) {
  AppointmentRecurrencePatternStruct recurrence = Pattern(0x200A, 0, 1440);
  recurrence.RecurrencePattern.DeletedInstanceCount = 600;
  recurrence.ExceptionCount = 2;
  EXPECT_EQ(Lines(recurrence), "\r\nRRULE:FREQ=DAILY;INTERVAL=1;WKST=SU");
}

}  // namespace
}  // namespace Morwick
