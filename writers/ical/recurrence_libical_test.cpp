// Real recurrence patterns in a zone with daylight saving, written by the calendar writer and
// expanded again by libical: the occurrences must be those the blob describes.
#include <gtest/gtest.h>

#include <ostream>

#include "platform/testing/skip_or_fail_testutil.h"
#include "platform/win32/win32_hooks_testutil.h"
#include "writers/ical/blob_builder_testutil.h"
#include "writers/ical/calendar_testutil.h"

namespace Morwick::ical_test {
namespace {

using testing::LocalMinutes;
using testing::SeriesBlob;

struct LocalTime {
  int year, month, day, hour, minute;
};

struct SeriesCase {
  const char* name;
  SeriesBlob blob;
  LocalTime first;                 // the first occurrence, 09:00-10:00 unless moved
  std::vector<LocalTime> pattern;  // every occurrence of the pattern up to `until`
  LocalTime deleted;               // one occurrence deleted
  LocalTime movedFrom, movedTo;    // one occurrence moved, by an hour of the day or a day
  LocalTime until;                 // how far to expand a series without end
  std::string ruleLine;
};

constexpr std::uint32_t kNeverEnds = 0x2023;
constexpr std::uint32_t kEndsByDate = 0x2021;
constexpr std::uint32_t kEndsAfterCount = 0x2022;
constexpr std::uint32_t kNoEndDate = 0x5AE980DF;

std::uint32_t Midnight(const LocalTime& t) { return LocalMinutes(t.year, t.month, t.day); }
std::uint32_t Minutes(const LocalTime& t) { return LocalMinutes(t.year, t.month, t.day, t.hour, t.minute); }

// Fills in what every case shares: 09:00 to 10:00, one deleted and one moved occurrence.
SeriesBlob Complete(SeriesBlob blob, const SeriesCase& c) {
  blob.startTimeOffset = 9 * 60;
  blob.endTimeOffset = 10 * 60;
  blob.startDate = Midnight(c.first);
  if (blob.endType == kNeverEnds) blob.endDate = kNoEndDate;
  if (blob.endType != kNeverEnds) blob.endDate = Midnight(c.pattern.back());
  blob.deleted = {Midnight(c.deleted), Midnight(c.movedFrom)};
  std::sort(blob.deleted.begin(), blob.deleted.end());
  blob.modified = {Midnight(c.movedTo)};
  blob.exceptions = {{Minutes(c.movedTo), Minutes(c.movedTo) + 60, Minutes(c.movedFrom)}};
  return blob;
}

SeriesBlob Blob(std::uint16_t frequency, std::uint16_t type, std::uint32_t period, std::uint32_t first,
                std::uint32_t second, std::uint32_t endType, std::uint32_t count, std::uint32_t firstDateTime = 0) {
  SeriesBlob blob;
  blob.frequency = frequency;
  blob.patternType = type;
  blob.period = period;
  blob.specific[0] = first;
  blob.specific[1] = second;
  blob.endType = endType;
  blob.occurrenceCount = count;
  blob.firstDateTime = firstDateTime;
  return blob;
}

std::vector<LocalTime> At9(std::initializer_list<std::array<int, 3>> dates) {
  std::vector<LocalTime> out;
  for (const auto& d : dates) out.push_back({d[0], d[1], d[2], 9, 0});
  return out;
}

std::vector<SeriesCase> Cases() {
  std::vector<SeriesCase> cases;
  {
    SeriesCase c{"EveryTwoDaysTenTimes", {}, {2026, 3, 20, 9, 0},
                 At9({{2026, 3, 20}, {2026, 3, 22}, {2026, 3, 24}, {2026, 3, 26}, {2026, 3, 28}, {2026, 3, 30},
                      {2026, 4, 1}, {2026, 4, 3}, {2026, 4, 5}, {2026, 4, 7}}),
                 {2026, 3, 24, 9, 0}, {2026, 3, 30, 9, 0}, {2026, 3, 30, 14, 0}, {2026, 12, 31, 0, 0},
                 "RRULE:FREQ=DAILY;INTERVAL=2;COUNT=10;WKST=SU"};
    c.blob = Blob(0x200A, 0, 2880, 0, 0, kEndsAfterCount, 10);
    cases.push_back(c);
  }
  {
    SeriesCase c{"EveryWeekdayUntilDate", {}, {2026, 3, 27, 9, 0},
                 At9({{2026, 3, 27}, {2026, 3, 30}, {2026, 3, 31}, {2026, 4, 1}, {2026, 4, 2}, {2026, 4, 3},
                      {2026, 4, 6}, {2026, 4, 7}, {2026, 4, 8}, {2026, 4, 9}, {2026, 4, 10}}),
                 {2026, 4, 1, 9, 0}, {2026, 3, 27, 9, 0}, {2026, 3, 27, 11, 30}, {2026, 12, 31, 0, 0},
                 "RRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;UNTIL=20260410T215900Z;WKST=SU"};
    c.blob = Blob(0x200A, 1, 0, 0x3E, 0, kEndsByDate, 11);
    cases.push_back(c);
  }
  {
    SeriesCase c{"EveryOtherWeekMondayWednesdayNoEnd", {}, {2026, 3, 16, 9, 0},
                 At9({{2026, 3, 16}, {2026, 3, 18}, {2026, 3, 30}, {2026, 4, 1}, {2026, 4, 13}, {2026, 4, 15},
                      {2026, 4, 27}, {2026, 4, 29}, {2026, 5, 11}, {2026, 5, 13}, {2026, 5, 25}, {2026, 5, 27}}),
                 {2026, 4, 1, 9, 0}, {2026, 4, 13, 9, 0}, {2026, 4, 14, 9, 0}, {2026, 5, 31, 0, 0},
                 "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;WKST=SU"};
    c.blob = Blob(0x200B, 1, 2, 0x0A, 0, kNeverEnds, 10);
    cases.push_back(c);
  }
  {
    SeriesCase c{"MonthlyOnTheFifteenthSixTimes", {}, {2026, 1, 15, 9, 0},
                 At9({{2026, 1, 15}, {2026, 2, 15}, {2026, 3, 15}, {2026, 4, 15}, {2026, 5, 15}, {2026, 6, 15}}),
                 {2026, 2, 15, 9, 0}, {2026, 4, 15, 9, 0}, {2026, 4, 16, 10, 0}, {2026, 12, 31, 0, 0},
                 "RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=15;COUNT=6;WKST=SU"};
    c.blob = Blob(0x200C, 2, 1, 15, 0, kEndsAfterCount, 6);
    cases.push_back(c);
  }
  {
    SeriesCase c{"SecondTuesdayTenTimes", {}, {2026, 1, 13, 9, 0},
                 At9({{2026, 1, 13}, {2026, 2, 10}, {2026, 3, 10}, {2026, 4, 14}, {2026, 5, 12}, {2026, 6, 9},
                      {2026, 7, 14}, {2026, 8, 11}, {2026, 9, 8}, {2026, 10, 13}}),
                 {2026, 3, 10, 9, 0}, {2026, 5, 12, 9, 0}, {2026, 5, 13, 9, 0}, {2026, 12, 31, 0, 0},
                 "RRULE:FREQ=MONTHLY;INTERVAL=1;BYDAY=TU;BYSETPOS=2;COUNT=10;WKST=SU"};
    c.blob = Blob(0x200C, 3, 1, 0x04, 2, kEndsAfterCount, 10);
    cases.push_back(c);
  }
  {
    SeriesCase c{"LastFridayEveryMonthUntilDate", {}, {2026, 1, 30, 9, 0},
                 At9({{2026, 1, 30}, {2026, 2, 27}, {2026, 3, 27}, {2026, 4, 24}, {2026, 5, 29}}),
                 {2026, 2, 27, 9, 0}, {2026, 3, 27, 9, 0}, {2026, 3, 26, 9, 0}, {2026, 12, 31, 0, 0},
                 "RRULE:FREQ=MONTHLY;INTERVAL=1;BYDAY=FR;BYSETPOS=-1;UNTIL=20260529T215900Z;WKST=SU"};
    c.blob = Blob(0x200C, 3, 1, 0x20, 5, kEndsByDate, 5);
    cases.push_back(c);
  }
  {
    SeriesCase c{"LastDayOfEveryMonth", {}, {2026, 1, 31, 9, 0},
                 At9({{2026, 1, 31}, {2026, 2, 28}, {2026, 3, 31}, {2026, 4, 30}, {2026, 5, 31}, {2026, 6, 30}}),
                 {2026, 4, 30, 9, 0}, {2026, 5, 31, 9, 0}, {2026, 5, 30, 9, 0}, {2026, 12, 31, 0, 0},
                 "RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=-1;COUNT=6;WKST=SU"};
    c.blob = Blob(0x200C, 4, 1, 31, 0, kEndsAfterCount, 6);
    cases.push_back(c);
  }
  {
    // Outlook moves the 31st to the last day of shorter months; none of them may be skipped.
    SeriesCase c{"MonthlyOnTheThirtyFirstSixTimes", {}, {2026, 1, 31, 9, 0},
                 At9({{2026, 1, 31}, {2026, 2, 28}, {2026, 3, 31}, {2026, 4, 30}, {2026, 5, 31}, {2026, 6, 30}}),
                 {2026, 2, 28, 9, 0}, {2026, 4, 30, 9, 0}, {2026, 4, 29, 9, 0}, {2026, 12, 31, 0, 0},
                 "RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=28,29,30,31;BYSETPOS=-1;COUNT=6;WKST=SU"};
    c.blob = Blob(0x200C, 2, 1, 31, 0, kEndsAfterCount, 6);
    cases.push_back(c);
  }
  {
    SeriesCase c{"YearlyOnFifteenthMarchUntilDate", {}, {2026, 3, 15, 9, 0},
                 At9({{2026, 3, 15}, {2027, 3, 15}, {2028, 3, 15}, {2029, 3, 15}, {2030, 3, 15}}),
                 {2027, 3, 15, 9, 0}, {2028, 3, 15, 9, 0}, {2028, 3, 16, 9, 0}, {2031, 12, 31, 0, 0},
                 "RRULE:FREQ=YEARLY;INTERVAL=1;BYMONTH=3;BYMONTHDAY=15;UNTIL=20300315T225900Z;WKST=SU"};
    c.blob = Blob(0x200D, 2, 12, 15, 0, kEndsByDate, 5, LocalMinutes(1601, 3, 1));
    cases.push_back(c);
  }
  {
    SeriesCase c{"YearlyLastSundayOfOctoberFourTimes", {}, {2026, 10, 25, 9, 0},
                 At9({{2026, 10, 25}, {2027, 10, 31}, {2028, 10, 29}, {2029, 10, 28}}),
                 {2027, 10, 31, 9, 0}, {2028, 10, 29, 9, 0}, {2028, 10, 29, 15, 0}, {2031, 12, 31, 0, 0},
                 "RRULE:FREQ=YEARLY;INTERVAL=1;BYMONTH=10;BYDAY=SU;BYSETPOS=-1;COUNT=4;WKST=SU"};
    c.blob = Blob(0x200D, 3, 12, 0x01, 5, kEndsAfterCount, 4, LocalMinutes(1601, 10, 1));
    cases.push_back(c);
  }
  return cases;
}

void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.name; }

std::int64_t Utc(const LocalTime& t) { return LibicalUtcOfLocal("Europe/Berlin", t.year, t.month, t.day, t.hour, t.minute); }

bool Same(const LocalTime& a, const LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute;
}

class RecurrenceExpansion : public ::testing::TestWithParam<SeriesCase> {
 protected:
  Morwick::platform::testing::ScopedMachineZone _machine{"UTC"};
  std::shared_ptr<memory::Store> _store = memory::Store::Create(u"Calendar");
};

TEST_P(RecurrenceExpansion, LibicalGivesTheBlobsOccurrences) {
  if (!HaveLibical()) TESSALY_SKIP_OR_FAIL() << "libical is not installed";
  const SeriesCase& c = GetParam();
  const TIME_ZONE_INFORMATION berlin = ZoneRecord("Europe/Berlin");
  const std::int64_t firstUtc = Utc(c.first);
  const std::uint64_t units = (static_cast<std::uint64_t>(firstUtc) + 11644473600ull) * 10000000ull;
  const FILETIME start{static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
  const std::uint64_t endUnits = units + 3600ull * 10000000ull;
  const FILETIME end{static_cast<DWORD>(endUnits), static_cast<DWORD>(endUnits >> 32)};
  auto& message = _store->Root().AddMessage().Set(PR_SUBJECT_W, u"Series");
  MakeRecurring(message, testing::BuildAppointmentRecurrence(Complete(c.blob, c)), berlin,
                u"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna", start, end);

  const WrittenEvent written = WriteOneEvent(message.Open().get());
  ASSERT_EQ(written.result, 0);
  const std::vector<std::string> lines = UnfoldedLines(written.ics);
  EXPECT_NE(std::find(lines.begin(), lines.end(), c.ruleLine), lines.end()) << written.ics;
  EXPECT_EQ(written.ics.find("ERROR"), std::string::npos);

  std::vector<std::int64_t> expected;
  for (const LocalTime& t : c.pattern) {
    if (Same(t, c.deleted) || Same(t, c.movedFrom)) continue;
    expected.push_back(Utc(t));
  }
  expected.push_back(Utc(c.movedTo));
  std::sort(expected.begin(), expected.end());

  std::string error;
  const auto occurrences = LibicalOccurrences(written.ics, Utc(c.until), error);
  ASSERT_TRUE(occurrences.has_value()) << error << "\n" << written.ics;
  EXPECT_EQ(*occurrences, expected) << written.ics;
}

class RecurrenceExpansionAllDay : public ::testing::Test {
 protected:
  Morwick::platform::testing::ScopedMachineZone _machine{"UTC"};
  std::shared_ptr<memory::Store> _store = memory::Store::Create(u"Calendar");
};

INSTANTIATE_TEST_SUITE_P(Patterns, RecurrenceExpansion, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SeriesCase>& info) { return info.param.name; });

// An all-day series counts in dates: DTSTART, EXDATE and the override's RECURRENCE-ID and
// times are DATE values, UNTIL too.
TEST_F(RecurrenceExpansionAllDay, DatesOfAnAllDaySeries) {
  if (!HaveLibical()) TESSALY_SKIP_OR_FAIL() << "libical is not installed";
  SeriesBlob blob = Blob(0x200B, 1, 1, 0x02, 0, kEndsByDate, 5);
  blob.startDate = LocalMinutes(2026, 3, 16);
  blob.endDate = LocalMinutes(2026, 4, 13);
  blob.endTimeOffset = 1440;
  blob.deleted = {LocalMinutes(2026, 3, 23), LocalMinutes(2026, 3, 30)};
  blob.modified = {LocalMinutes(2026, 3, 31)};
  blob.exceptions = {{LocalMinutes(2026, 3, 31), LocalMinutes(2026, 4, 1), LocalMinutes(2026, 3, 30)}};
  auto& message = _store->Root().AddMessage().Set(PR_SUBJECT_W, u"Holiday");
  message.SetNamed(PSETID_Appointment, 0x8215, PT_BOOLEAN, true);
  MakeRecurring(message, testing::BuildAppointmentRecurrence(blob), ZoneRecord("Europe/Berlin"), u"Berlin",
                FileTimeOf(2026, 3, 15, 23, 0), FileTimeOf(2026, 3, 16, 23, 0));
  const WrittenEvent written = WriteOneEvent(message.Open().get());
  const std::vector<std::string> lines = UnfoldedLines(written.ics);
  for (const char* line : {"DTSTART;VALUE=DATE:20260316", "RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO;UNTIL=20260413;WKST=SU",
                           "EXDATE;VALUE=DATE:20260323", "RECURRENCE-ID;VALUE=DATE:20260330",
                           "DTSTART;VALUE=DATE:20260331", "DTEND;VALUE=DATE:20260401"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << written.ics;
  }
  std::string error;
  const auto occurrences = LibicalOccurrences(written.ics, Utc({2026, 12, 31, 0, 0}), error);
  ASSERT_TRUE(occurrences.has_value()) << error << "\n" << written.ics;
  EXPECT_EQ(occurrences->size(), 4u) << written.ics;
}

}  // namespace
}  // namespace Morwick::ical_test
