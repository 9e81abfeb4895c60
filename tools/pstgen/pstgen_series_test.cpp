// The sample's recurring series: the table says what Outlook would have made, the zone rules
// agree with libical's own zone data, and the calendar brackwater writes from the blobs is
// expanded by libical into exactly the occurrences the series holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

#include "platform/testing/skip_or_fail_testutil.h"
#include "tools/pstgen/pstgen_sample_series.h"
#include "tools/pstgen/pstgen_testutil.h"
#include "writers/ical/calendar_readers_testutil.h"
#ifdef TESSALY_HAVE_LIBICAL
#include <libical/ical.h>
#endif

namespace Morwick::pstgen::testing {
namespace {

// How many pattern days of a series without end are compared.
constexpr std::size_t kOpenSeriesDays = 20;
constexpr std::int64_t kMinutes1601To1970 = 134774LL * 1440;

std::int64_t UnixSeconds(std::int64_t utcMinutes1601) { return (utcMinutes1601 - kMinutes1601To1970) * 60; }

std::size_t DaysCompared(const SeriesSpec& s) { return s.end == SeriesEnd::kNever ? kOpenSeriesDays : SIZE_MAX; }

TEST(SampleSeries, CoverEveryPatternAndEndInZonesWithAndWithoutDaylightSaving) {
  std::set<std::pair<SeriesPattern, SeriesEnd>> kinds;
  std::set<SampleZoneIndex> zones;
  for (const SeriesSpec& s : SampleSeries()) {
    kinds.insert({s.pattern, s.end});
    zones.insert(s.zone);
  }
  EXPECT_EQ(kinds.size(), 8u * 3u);
  EXPECT_EQ(zones.size(), static_cast<std::size_t>(kSampleZoneCount));
}

// Outlook starts a series on its first occurrence and never lets a moved occurrence pass its
// neighbours; the deleted and the moved one must be real occurrences.
TEST(SampleSeries, AreSeriesOutlookCouldHaveMade) {
  for (const SeriesSpec& s : SampleSeries()) {
    SCOPED_TRACE(Utf8(s.subject));
    const std::vector<std::int64_t> days = PatternDays(s, DaysCompared(s));
    ASSERT_GT(days.size(), std::max(s.deletedIndex, s.movedIndex) + 1);
    EXPECT_EQ(days.front(), DayNumber(s.first));
    EXPECT_NE(s.deletedIndex, s.movedIndex);
    EXPECT_GT(s.movedIndex, 0u);
    if (s.end == SeriesEnd::kAfterCount) {
      EXPECT_EQ(days.size(), s.count);
    }
    if (s.end == SeriesEnd::kByDate) {
      EXPECT_LE(days.back(), DayNumber(s.until));
    }
    const std::int64_t moved = days[s.movedIndex] * kMinutesPerDay + s.startMinute + s.movedByMinutes;
    EXPECT_GT(moved, days[s.movedIndex - 1] * kMinutesPerDay + s.startMinute + s.durationMinutes);
    if (s.movedIndex + 1 < days.size()) {
      EXPECT_LT(moved + s.durationMinutes, days[s.movedIndex + 1] * kMinutesPerDay + s.startMinute);
    }
    EXPECT_FALSE(s.movedSubject.empty() && s.movedLocation.empty());
  }
}

// A few dates by hand, so that the pattern arithmetic itself is held to the calendar.
TEST(SampleSeries, PatternDaysFallOnTheDatesACalendarShows) {
  struct Case {
    const char16_t* subject;
    std::vector<CivilDate> firstDays;
  };
  const std::vector<Case> cases = {
      {u"Jour fixe Mo/Mi", {{2025, 3, 17}, {2025, 3, 19}, {2025, 3, 31}, {2025, 4, 2}}},
      {u"Weekend hike", {{2025, 1, 11}, {2025, 1, 12}, {2025, 1, 25}, {2025, 1, 26}}},
      {u"Last Friday drinks", {{2025, 1, 31}, {2025, 2, 28}, {2025, 3, 28}, {2025, 4, 25}}},
      {u"First weekday planning", {{2025, 3, 3}, {2025, 4, 1}, {2025, 5, 1}, {2025, 6, 2}}},
      {u"Bimonthly invoice run", {{2025, 2, 28}, {2025, 4, 30}, {2025, 6, 30}, {2025, 8, 31}}},
      {u"Sommerzeit: Uhren prüfen", {{2025, 3, 30}, {2026, 3, 29}, {2027, 3, 28}, {2028, 3, 26}}},
      {u"Coming of Age Day", {{2025, 1, 13}, {2026, 1, 12}, {2027, 1, 11}, {2028, 1, 10}}},
  };
  for (const Case& c : cases) {
    const auto s = std::find_if(SampleSeries().begin(), SampleSeries().end(),
                                [&](const SeriesSpec& x) { return x.subject == c.subject; });
    ASSERT_NE(s, SampleSeries().end()) << Utf8(c.subject);
    const std::vector<std::int64_t> days = PatternDays(*s, c.firstDays.size());
    ASSERT_EQ(days.size(), c.firstDays.size());
    for (std::size_t i = 0; i < days.size(); ++i) EXPECT_EQ(DateOfDayNumber(days[i]), c.firstDays[i]) << Utf8(c.subject) << " " << i;
  }
}

#ifdef TESSALY_HAVE_LIBICAL
// UTC seconds of a local wall-clock time by libical's own zone data.
std::int64_t LibicalUtc(const char* zoneName, const CivilDate& date, int minuteOfDay) {
  icaltimezone* zone = icaltimezone_get_builtin_timezone(zoneName);
  icaltimetype t = icaltime_null_time();
  t.year = date.year;
  t.month = date.month;
  t.day = date.day;
  t.hour = minuteOfDay / 60;
  t.minute = minuteOfDay % 60;
  t = icaltime_set_timezone(&t, zone);
  return static_cast<std::int64_t>(icaltime_as_timet_with_zone(t, zone));
}

TEST(SampleZones, AgreeWithLibicalsZoneDataAroundEveryChange) {
  for (int z = 0; z < kSampleZoneCount; ++z) {
    const SampleZone& zone = ZoneOf(static_cast<SampleZoneIndex>(z));
    if (icaltimezone_get_builtin_timezone(zone.ianaName) == nullptr) GTEST_SKIP() << "libical has no zone data";
    for (int year : {2025, 2026, 2030}) {
      // Every day at 00:30 and 04:00 local: each side of every change, and outside the hour
      // that a change skips or repeats, where a local time names no one instant.
      for (std::int64_t day = DayNumber({year, 1, 1}); day < DayNumber({year + 1, 1, 1}); ++day) {
        for (int minute : {30, 240}) {
          const std::int64_t ours = UnixSeconds(UtcMinutesOfLocal(zone, day * kMinutesPerDay + minute));
          ASSERT_EQ(ours, LibicalUtc(zone.ianaName, DateOfDayNumber(day), minute)) << zone.ianaName << " day " << day;
        }
      }
    }
  }
}

#ifdef BRACKWATER_PATH
using Starts = std::vector<std::int64_t>;

// Occurrence starts of one VEVENT by libical: its RRULE run from DTSTART, less its EXDATEs,
// with its RDATEs, all read in the zones the TZIDs name.
Starts LibicalStarts(icalcomponent* calendar, icalcomponent* event, std::int64_t horizon, std::string& error) {
  icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
  const icaltimetype start = icalproperty_get_datetime_with_component(dtstart, event);
  if (start.zone == nullptr && !start.is_date) error += "DTSTART has no zone libical finds; ";
  std::set<std::int64_t> starts;
  auto utc = [](icaltimetype t) { return static_cast<std::int64_t>(icaltime_as_timet_with_zone(t, t.zone)); };
  icalproperty* rrule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
  if (rrule == nullptr) {
    error += "no RRULE; ";
    return {};
  }
  icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rrule), start);
  for (icaltimetype t = icalrecur_iterator_next(it); it && !icaltime_is_null_time(t); t = icalrecur_iterator_next(it)) {
    t.zone = start.zone;
    if (utc(t) > horizon) break;
    starts.insert(utc(t));
  }
  if (it) icalrecur_iterator_free(it);
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
    const icaltimetype x = icalproperty_get_datetime_with_component(p, event);
    if (starts.erase(utc(x)) == 0) error += std::string("EXDATE ") + icaltime_as_ical_string(x) + " is no occurrence; ";
  }
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
    const icaldatetimeperiodtype r = icalproperty_get_rdate(p);
    icaltimetype t = icaltime_is_null_time(r.time) ? r.period.start : r.time;
    icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    if (tzid != nullptr) t.zone = icalcomponent_get_timezone(calendar, icalparameter_get_tzid(tzid));
    if (t.zone == nullptr && !icaltime_is_utc(t) && !t.is_date) error += "RDATE without a zone; ";
    starts.insert(utc(t));
  }
  // The overrides of the series move the occurrences their RECURRENCE-IDs name.
  const std::string uid = icalcomponent_get_uid(event);
  for (icalcomponent* o = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); o;
       o = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    icalproperty* rid = icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY);
    if (rid == nullptr || uid != icalcomponent_get_uid(o)) continue;
    const icaltimetype original = icalproperty_get_datetime_with_component(rid, o);
    if (starts.erase(utc(original)) == 0) {
      error += std::string("RECURRENCE-ID ") + icaltime_as_ical_string(original) + " is no occurrence; ";
    }
    starts.insert(utc(icalproperty_get_datetime_with_component(icalcomponent_get_first_property(o, ICAL_DTSTART_PROPERTY), o)));
  }
  return Starts(starts.begin(), starts.end());
}

// Whether the occurrence is a whole day: all of a whole-day series, or the one moved and made
// a whole day.
bool IsWholeDay(const SeriesSpec& s, const Occurrence& o) {
  return s.allDay || (s.movedAllDay && o == MovedOccurrenceOf(s).moved);
}

// Readers give the dates of a whole day as midnight UTC.
std::int64_t StartSeconds(const SeriesSpec& s, const Occurrence& o) {
  return UnixSeconds(IsWholeDay(s, o) ? o.start : UtcMinutesOfLocal(ZoneOf(s.zone), o.start));
}

Starts ExpectedStarts(const SeriesSpec& s) {
  Starts out;
  for (const Occurrence& o : SeriesOccurrences(s, DaysCompared(s))) out.push_back(StartSeconds(s, o));
  std::sort(out.begin(), out.end());
  return out;
}

class ExportedSeries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = ScratchFolder("series");
    const auto store = dir_ / "sample.pst";
    ASSERT_EQ(RunCommand(std::string(PSTGEN_PATH) + " sample " + Quoted(store), dir_ / "pstgen.log"), 0);
    ASSERT_EQ(RunCommand(std::string(BRACKWATER_PATH) + " export --merge-events -o " + Quoted(dir_ / "out") + " " +
                      Quoted(store),
                  dir_ / "export.log"),
              0)
        << ReadAll(dir_ / "export.log");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_ / "out")) {
      // The calendar's merged file; the task and journal folders have theirs.
      if (entry.path().filename() != "Calendar_Events.ics") continue;
      icsPath_ = entry.path();
      ics_ = ReadAll(entry.path());
    }
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

  static inline std::filesystem::path dir_;
  static inline std::string ics_;
  static inline std::filesystem::path icsPath_;
};

TEST_F(ExportedSeries, LibicalExpandsEverySeriesIntoItsOccurrences) {
  ASSERT_FALSE(ics_.empty()) << "no calendar file in the export";
  icalcomponent* calendar = icalparser_parse_string(ics_.c_str());
  ASSERT_NE(calendar, nullptr) << "libical cannot read the calendar";
  std::map<std::string, icalcomponent*> events;
  for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
       e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    if (icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY) != nullptr) continue;
    if (const char* summary = icalcomponent_get_summary(e)) events[summary] = e;
  }
  for (const SeriesSpec& s : SampleSeries()) {
    const std::string subject = Utf8(s.subject);
    SCOPED_TRACE(subject);
    ASSERT_TRUE(events.count(subject)) << "no event";
    const Starts expected = ExpectedStarts(s);
    std::string error;
    // A series without end is compared over its first pattern days.
    const std::int64_t horizon = s.end == SeriesEnd::kNever ? expected.back() : INT64_MAX;
    const Starts actual = LibicalStarts(calendar, events[subject], horizon, error);
    const icaltimetype start = icalcomponent_get_dtstart(events[subject]);
    EXPECT_EQ(icaltime_is_date(start) != 0, s.allDay);
    EXPECT_EQ(error, "");
    EXPECT_EQ(actual, expected);
  }
  icalcomponent_free(calendar);
}

struct Seen {
  std::int64_t start;
  bool date;
  std::string summary;
  std::string location;
  friend bool operator==(const Seen&, const Seen&) = default;
  friend bool operator<(const Seen& a, const Seen& b) { return a.start < b.start; }
};

void PrintTo(const Seen& s, std::ostream* os) {
  *os << s.start << (s.date ? " date " : " ") << s.summary << " @ " << s.location;
}

// What a calendar shows of a series: every occurrence at its time, the moved one with the
// subject and location it was given.
std::vector<Seen> ExpectedOccurrences(const SeriesSpec& s) {
  const MovedOccurrence moved = MovedOccurrenceOf(s);
  std::vector<Seen> out;
  for (const Occurrence& o : SeriesOccurrences(s, DaysCompared(s))) {
    const bool isMoved = o == moved.moved;
    out.push_back({StartSeconds(s, o), IsWholeDay(s, o),
                   Utf8(isMoved && !s.movedSubject.empty() ? s.movedSubject : s.subject),
                   Utf8(isMoved && !s.movedLocation.empty() ? s.movedLocation : s.location)});
  }
  std::sort(out.begin(), out.end());
  return out;
}

using Reader = Morwick::ical_test::ReaderAnswer (*)(const std::filesystem::path&, std::int64_t, std::int64_t);

// Every series as the reader expands it: exactly the blob's occurrences, the moved ones at
// their new time with their changed texts, none of the deleted ones.
void ExpectReaderExpandsEverySeries(const std::filesystem::path& ics, Reader read) {
  // Past the end of every series that ends; those without end are compared over their first days.
  constexpr std::int64_t kYear2034 = 2019686400;
  const Morwick::ical_test::ReaderAnswer whole = read(ics, 0, kYear2034);
  ASSERT_TRUE(whole.readable) << whole.output.substr(0, 2000);
  EXPECT_FALSE(whole.damagedText);
  for (const SeriesSpec& s : SampleSeries()) {
    const std::string subject = Utf8(s.subject);
    SCOPED_TRACE(subject);
    const auto master = std::find_if(whole.events.begin(), whole.events.end(), [&](const auto& e) {
      return e.summary == subject && e.recurrenceId == "-";
    });
    ASSERT_NE(master, whole.events.end()) << "no series among " << whole.events.size() << " events";
    // Outlook's own id, so that a calendar that has the series already knows it again.
    EXPECT_EQ(master->uid.rfind("040000008200E00074C5B7101A82E00800000000", 0), 0u) << master->uid;
    std::vector<Seen> expected = ExpectedOccurrences(s);
    const std::int64_t last = s.end == SeriesEnd::kNever ? std::min(expected.back().start, kYear2034) : kYear2034;
    std::erase_if(expected, [last](const Seen& e) { return e.start > last; });
    std::vector<Seen> actual;
    for (const auto& o : whole.occurrences) {
      if (o.uid == master->uid && o.start <= last) actual.push_back({o.start, o.date, o.summary, o.location});
    }
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, expected);
  }
}

TEST_F(ExportedSeries, IcalJsIteratesEverySeriesWithItsOverrides) {
  if (!Morwick::ical_test::HaveIcalJs()) TESSALY_SKIP_OR_FAIL() << "ical.js is not installed (tools/setup.sh)";
  std::cout << "readers: " << Morwick::ical_test::ReaderVersions();
  ExpectReaderExpandsEverySeries(icsPath_, Morwick::ical_test::ReadWithIcalJs);
}

TEST_F(ExportedSeries, RecurringIcalEventsExpandsEverySeriesWithItsOverrides) {
  if (!Morwick::ical_test::HavePythonIcalendar()) {
    TESSALY_SKIP_OR_FAIL() << "python3-icalendar or python3-recurring-ical-events is not installed";
  }
  ExpectReaderExpandsEverySeries(icsPath_, Morwick::ical_test::ReadWithPythonIcalendar);
}

// One VTIMEZONE per zone in a merged file, each with daylight rules exactly where the zone
// has daylight saving time.
TEST_F(ExportedSeries, EachZoneIsWrittenOnceWithItsDaylightRules) {
  icalcomponent* calendar = icalparser_parse_string(ics_.c_str());
  ASSERT_NE(calendar, nullptr);
  for (int z = 0; z < kSampleZoneCount; ++z) {
    const SampleZone& zone = ZoneOf(static_cast<SampleZoneIndex>(z));
    const std::string description = Utf8(zone.description);
    int found = 0;
    for (icalcomponent* tz = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); tz;
         tz = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
      icalproperty* id = icalcomponent_get_first_property(tz, ICAL_TZID_PROPERTY);
      if (id == nullptr || description != icalproperty_get_tzid(id)) continue;
      ++found;
      const bool daylight = icalcomponent_get_first_component(tz, ICAL_XDAYLIGHT_COMPONENT) != nullptr;
      EXPECT_EQ(daylight, zone.toDaylight.month != 0) << description;
    }
    EXPECT_EQ(found, 1) << description;
  }
  icalcomponent_free(calendar);
}
#endif
#endif

}  // namespace
}  // namespace Morwick::pstgen::testing
