/*
 * Builds a fixed table of recurring appointments and writes each as one calendar message with its
 * moved occurrence attached. BuildSeries composes the specs from small helpers, SampleSeries keeps
 * the single finished table, and WriteSampleSeries walks it and hands each spec with its position
 * to SeriesItem. All times, blobs and texts of a message are derived from that one spec, so they
 * agree as long as nothing is set by hand beside it. Times are handled as local minutes and become
 * UTC through the zone of the series only when a property is written.
 */
#include "tools/pstgen/pstgen_sample_series.h"

#include <array>
#include <memory>

#include "platform/mapi/mapi_guids.h"
#include "tools/pstgen/pstgen_props.h"
#include "tools/pstgen/pstgen_sample.h"

namespace Morwick::pstgen {
namespace {

using platform::pst::MessageSpec;
using platform::pst::PstWriter;
using P = SeriesPattern;
using E = SeriesEnd;

// Bit n stands for day n of the week with Sunday as 0, so kMon | kWed is 2 + 8 = 10 and kWeekdays
// is 62.
constexpr std::uint32_t kMon = 1u << 1, kTue = 1u << 2, kWed = 1u << 3, kThu = 1u << 4, kFri = 1u << 5;
constexpr std::uint32_t kSat = 1u << 6, kSun = 1u << 0, kWeekdays = kMon | kTue | kWed | kThu | kFri;
constexpr int kDay = 24 * 60;

// Sets only what every series needs. Interval, day mask, week, day of month and end keep the
// defaults of SeriesSpec until the caller changes them, and a series given neither EndsOn nor
// EndsAfter runs without end. The start is kept as minutes after local midnight, so 7:30 becomes
// 450.
SeriesSpec Series(std::u16string subject, std::u16string location, SampleZoneIndex zone, P pattern, CivilDate first,
                  int hour, int minute, int duration, std::uint32_t firstDayOfWeek) {
  SeriesSpec s;
  s.subject = std::move(subject);
  s.location = std::move(location);
  s.zone = zone;
  s.pattern = pattern;
  s.first = first;
  s.startMinute = hour * 60 + minute;
  s.durationMinutes = duration;
  s.firstDayOfWeek = firstDayOfWeek;
  return s;
}

// Changes the spec in place and returns the same object, so that the call can be nested inside
// Changes. The date is a limit and need not be an occurrence itself.
SeriesSpec& EndsOn(SeriesSpec& s, CivilDate until) {
  s.end = E::kByDate;
  s.until = until;
  return s;
}

SeriesSpec& EndsAfter(SeriesSpec& s, std::uint32_t count) {
  s.end = E::kAfterCount;
  s.count = count;
  return s;
}

// The two indexes are zero-based positions among the pattern days, counted before the deletion
// takes effect. They must differ, the moved one must not be the first, and byMinutes is a signed
// shift of the local start that must not carry it past a neighbour. An empty subject or location
// means that text is unchanged, and at least one of them must be given; the series test holds the
// table to all this.
SeriesSpec& Changes(SeriesSpec& s, std::size_t deleted, std::size_t moved, int byMinutes, std::u16string subject,
                    std::u16string location) {
  s.deletedIndex = deleted;
  s.movedIndex = moved;
  s.movedByMinutes = byMinutes;
  s.movedSubject = std::move(subject);
  s.movedLocation = std::move(location);
  return s;
}

// Dates are chosen so that the series in Berlin and New York cross a change of daylight
// saving time, and so that a few stress the rules: a weekly pair split by the first day of
// the week, the first weekday of a month, a last Friday and last Sunday.
std::vector<SeriesSpec> BuildSeries() {
  std::vector<SeriesSpec> all;
  // Taking the spec by value stores a copy, because Changes returns a reference to the one local
  // that the next row overwrites.
  auto add = [&all](SeriesSpec s) { all.push_back(std::move(s)); };
  SeriesSpec s;

  // Each row begins by assigning a whole new spec, which clears the interval, masks and end left
  // by the row before.
  s = Series(u"Stand-up alle zwei Tage", u"Raum 1", kBerlin, P::kDaily, {2025, 3, 24}, 9, 0, 30, 1);
  s.interval = 2;
  // Every second day from 24 March gives 24, 26, 28 and 30 March. Index 1 deletes the 26th, and
  // index 3 moves the 30th, the day Berlin changes to summer time, from 9:00 to 10:30.
  add(Changes(EndsOn(s, {2025, 4, 11}), 1, 3, 90, u"Stand-up (später)", u""));
  s = Series(u"Morning run", u"Central Park", kNewYork, P::kDaily, {2025, 3, 5}, 7, 30, 45, 0);
  add(Changes(EndsAfter(s, 10), 2, 4, 120, u"", u"Hudson River Park"));
  s = Series(u"Watering the garden", u"Garden", kTokyo, P::kDaily, {2025, 1, 6}, 12, 0, 60, 0);
  s.interval = 3;
  add(Changes(s, 1, 2, 60, u"Watering (late)", u""));

  s = Series(u"Tägliche Abstimmung", u"Teams", kBerlin, P::kEveryWeekday, {2025, 10, 20}, 8, 15, 15, 1);
  // Weekends take no index: from Monday 20 October, index 6 is Tuesday the 28th, after the clocks
  // went back on the 26th.
  add(Changes(EndsAfter(s, 15), 3, 6, 30, u"", u"Raum 2"));
  s = Series(u"Close of business report", u"Desk", kNewYork, P::kEveryWeekday, {2025, 10, 29}, 17, 0, 60, 0);
  add(Changes(EndsOn(s, {2025, 11, 14}), 2, 5, -60, u"Early report", u"Lobby"));
  s = Series(u"Lunch break", u"Canteen", kTokyo, P::kEveryWeekday, {2025, 6, 2}, 10, 0, 60, 0);
  add(Changes(s, 1, 3, 120, u"Late lunch", u""));

  s = Series(u"Jour fixe Mo/Mi", u"Raum 3.14", kBerlin, P::kWeekly, {2025, 3, 17}, 14, 0, 90, 1);
  s.interval = 2;
  s.dayMask = kMon | kWed;
  add(Changes(EndsOn(s, {2025, 5, 31}), 2, 3, kDay, u"Jour fixe (verschoben)", u""));
  s = Series(u"Choir practice", u"St. Mark's", kNewYork, P::kWeekly, {2025, 2, 25}, 18, 30, 60, 0);
  s.dayMask = kTue | kThu;
  add(Changes(EndsAfter(s, 12), 1, 4, 60, u"", u"Community hall"));
  // Weeks start on Monday here, so Saturday 11 and Sunday 12 January share a week and the next
  // pair is 25 and 26 January. With weeks starting on Sunday, the 12th would open a week that the
  // interval of 2 skips.
  s = Series(u"Weekend hike", u"Mount Takao", kTokyo, P::kWeekly, {2025, 1, 11}, 10, 0, 240, 1);
  s.interval = 2;
  s.dayMask = kSat | kSun;
  add(Changes(s, 2, 1, 120, u"Weekend hike (late start)", u""));

  s = Series(u"Monatsabschluss", u"Buchhaltung", kBerlin, P::kMonthly, {2025, 1, 15}, 11, 0, 60, 1);
  s.dayOfMonth = 15;
  add(Changes(EndsAfter(s, 6), 1, 2, kDay, u"", u"Raum 4"));
  s = Series(u"Rent review", u"Office", kNewYork, P::kMonthly, {2025, 1, 28}, 16, 0, 30, 0);
  s.interval = 2;
  s.dayOfMonth = 28;
  // A move may go backwards: index 3 is 28 July, and minus one day puts it on 27 July at the same
  // hour.
  add(Changes(EndsOn(s, {2025, 12, 31}), 1, 3, -kDay, u"Rent review (early)", u""));
  s = Series(u"Quarterly checkup", u"Clinic", kTokyo, P::kMonthly, {2025, 2, 5}, 8, 0, 60, 0);
  s.interval = 3;
  s.dayOfMonth = 5;
  add(Changes(s, 1, 2, 180, u"", u"Clinic annex"));

  s = Series(u"Zweiter Dienstag: Stammtisch", u"Brauhaus", kBerlin, P::kMonthNth, {2025, 1, 14}, 19, 0, 120, 1);
  s.dayMask = kTue;
  s.week = 2;
  add(Changes(EndsAfter(s, 10), 2, 3, 60, u"Stammtisch (später)", u""));
  s = Series(u"Last Friday drinks", u"The Pub", kNewYork, P::kMonthNth, {2025, 1, 31}, 17, 30, 90, 0);
  s.dayMask = kFri;
  // Week 5 means the last such day of the month, not a fifth one: in February 2025 it falls on the
  // 28th, which is the fourth Friday.
  s.week = 5;
  add(Changes(EndsOn(s, {2025, 8, 31}), 1, 2, -kDay, u"", u"Rooftop bar"));
  s = Series(u"First weekday planning", u"Room A", kTokyo, P::kMonthNth, {2025, 3, 3}, 9, 30, 60, 0);
  // With several days in the mask, the week counts the matching days together. Week 1 is then the
  // first day from Monday to Friday: 3 March, since March 2025 begins on a Saturday, then 1 April
  // and 1 May.
  s.dayMask = kWeekdays;
  s.week = 1;
  add(Changes(s, 1, 2, kDay, u"Planning (moved)", u""));

  s = Series(u"Monatsende: Bericht", u"Büro", kBerlin, P::kMonthEnd, {2025, 1, 31}, 16, 0, 60, 1);
  add(Changes(EndsOn(s, {2025, 9, 30}), 2, 4, -kDay, u"", u"Homeoffice"));
  s = Series(u"Bimonthly invoice run", u"Finance", kNewYork, P::kMonthEnd, {2025, 2, 28}, 9, 0, 60, 0);
  // The month's length decides the day, so two-month steps from 28 February give 30 April, 30 June
  // and 31 August.
  s.interval = 2;
  add(Changes(EndsAfter(s, 6), 1, 3, 120, u"Invoice run (late)", u""));
  s = Series(u"Month-end backup", u"Server room", kTokyo, P::kMonthEnd, {2025, 4, 30}, 22, 0, 60, 0);
  add(Changes(s, 1, 2, -120, u"", u"Remote"));

  s = Series(u"Jahresgespräch", u"Chefbüro", kBerlin, P::kYearly, {2025, 3, 15}, 10, 0, 60, 1);
  s.dayOfMonth = 15;
  // Moved to the next day and made a whole day there.
  s.movedAllDay = true;
  add(Changes(s, 1, 2, kDay, u"Jahresgespräch (verschoben)", u""));
  s = Series(u"Independence Day barbecue", u"Backyard", kNewYork, P::kYearly, {2025, 7, 4}, 12, 0, 240, 0);
  // Yearly rows give only the day here; the month is that of the first date.
  s.dayOfMonth = 4;
  add(Changes(EndsAfter(s, 5), 1, 3, 60, u"", u"Riverside park"));
  s = Series(u"Year-end party", u"Hall", kTokyo, P::kYearly, {2025, 12, 1}, 18, 0, 180, 0);
  s.dayOfMonth = 1;
  add(Changes(EndsOn(s, {2032, 12, 31}), 2, 1, kDay, u"Year-end party (moved)", u""));

  s = Series(u"Thanksgiving dinner", u"Grandma's", kNewYork, P::kYearlyNth, {2025, 11, 27}, 15, 0, 180, 0);
  s.dayMask = kThu;
  s.week = 4;
  add(Changes(s, 1, 2, 120, u"Thanksgiving dinner (late)", u""));
  s = Series(u"Sommerzeit: Uhren prüfen", u"Zuhause", kBerlin, P::kYearlyNth, {2025, 3, 30}, 10, 0, 30, 1);
  s.dayMask = kSun;
  s.week = 5;
  add(Changes(EndsAfter(s, 5), 2, 1, 60, u"", u"Werkstatt"));
  s = Series(u"Coming of Age Day", u"City hall", kTokyo, P::kYearlyNth, {2025, 1, 13}, 10, 0, 120, 0);
  s.dayMask = kMon;
  s.week = 2;
  add(Changes(EndsOn(s, {2031, 1, 31}), 1, 3, 60, u"Ceremony (later)", u""));
  // A whole-day series: its times are dates, and the move is by a day.
  s = Series(u"Geburtstag Ana", u"Zuhause", kBerlin, P::kYearly, {2025, 2, 14}, 0, 0, kDay, 1);
  s.dayOfMonth = 14;
  // The start of 0:00 and the duration of kDay in this row go together with the flag, so the
  // occurrence covers exactly one date.
  s.allDay = true;
  add(Changes(s, 1, 2, kDay, u"Geburtstag Ana (nachgefeiert)", u""));
  return all;
}

struct Named {
  const GUID* guid;
  std::uint32_t lid;
  ULONG type;
};
// The values index kSeriesNamed, so both lists must keep the same order. kSeriesFieldCount has to
// stay last because it serves as the number of rows.
enum SeriesField {
  kRecur, kTimeZoneStruct, kTimeZoneDescription, kZoneDefinitionRecur, kZoneDefinitionStart, kZoneDefinitionEnd,
  kRecurring, kRecurrenceType, kRecurrencePattern, kClipStart, kClipEnd, kDuration, kIsRecurring,
  kOccurrenceReplaceTime, kStartWhole, kEndWhole, kLocation, kAllDay, kGlobalObjectId, kSeriesFieldCount
};
constexpr Named kSeriesNamed[] = {
    {&PSETID_Appointment, 0x8216, PT_BINARY},  {&PSETID_Appointment, 0x8233, PT_BINARY},
    {&PSETID_Appointment, 0x8234, PT_UNICODE}, {&PSETID_Appointment, 0x8260, PT_BINARY},
    {&PSETID_Appointment, 0x825E, PT_BINARY},  {&PSETID_Appointment, 0x825F, PT_BINARY},
    {&PSETID_Appointment, 0x8223, PT_BOOLEAN}, {&PSETID_Appointment, 0x8231, PT_LONG},
    {&PSETID_Appointment, 0x8232, PT_UNICODE}, {&PSETID_Appointment, 0x8235, PT_SYSTIME},
    {&PSETID_Appointment, 0x8236, PT_SYSTIME}, {&PSETID_Appointment, 0x8213, PT_LONG},
    {&PSETID_Meeting, 0x0005, PT_BOOLEAN},
    {&PSETID_Appointment, 0x8228, PT_SYSTIME}, {&PSETID_Appointment, 0x820D, PT_SYSTIME},
    {&PSETID_Appointment, 0x820E, PT_SYSTIME}, {&PSETID_Appointment, 0x8208, PT_UNICODE},
    {&PSETID_Appointment, 0x8215, PT_BOOLEAN}, {&PSETID_Meeting, 0x0003, PT_BINARY},
};
// Catches a row that was added or dropped on one side only. Two swapped rows still compile and
// would store values under the wrong property.
static_assert(std::size(kSeriesNamed) == kSeriesFieldCount);

// The tag is asked of the writer each time because ids of named properties belong to a store and
// are not fixed constants.
ULONG Tag(PstWriter& w, SeriesField f) {
  return w.NamedTag(*kSeriesNamed[f].guid, kSeriesNamed[f].lid, kSeriesNamed[f].type);
}

// Minutes count from 1601, as FILETIME does, and must not be negative. One minute is 60 seconds of
// 10,000,000 ticks, hence the factor; the 64-bit result is then split into its low and high
// halves.
FILETIME FileTimeOfMinutes(std::int64_t minutes) {
  const std::uint64_t ticks = static_cast<std::uint64_t>(minutes) * 600000000ull;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

std::u16string PatternName(SeriesPattern p) {
  constexpr std::array<const char16_t*, 8> kNames = {u"daily",   u"every weekday", u"weekly",   u"monthly",
                                                     u"monthly on the n-th day", u"on the last day of the month",
                                                     u"yearly", u"yearly on the n-th day"};
  // The enum value is the index, so the names must follow the order of SeriesPattern, and a new
  // pattern needs its name at the same place.
  return kNames[static_cast<std::size_t>(p)];
}

// Outlook keeps the changed fields of a moved occurrence a second time, as a hidden embedded
// message of the series, found by the original start.
platform::pst::AttachmentSpec ExceptionAttachment(PstWriter& w, const SeriesSpec& s) {
  const SampleZone& zone = ZoneOf(s.zone);
  const MovedOccurrence e = MovedOccurrenceOf(s);
  // The original start, not the moved one, is what ties the exception to its occurrence. It goes
  // into both the embedded message and the attachment, so the two must stay equal.
  const FILETIME replaces = FileTimeOfMinutes(UtcMinutesOfLocal(zone, e.original.start));
  // An exception that changes only its location still carries a subject, that of the series.
  const std::u16string subject = s.movedSubject.empty() ? s.subject : s.movedSubject;
  auto inner = std::make_shared<MessageSpec>();
  inner->props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.OLE.CLASS.{00061055-0000-0000-C000-000000000046}"));
  inner->props.Set(PR_SUBJECT_W, subject);
  inner->props.Set(Tag(w, kStartWhole), FileTimeOfMinutes(UtcMinutesOfLocal(zone, e.moved.start)));
  inner->props.Set(Tag(w, kEndWhole), FileTimeOfMinutes(UtcMinutesOfLocal(zone, e.moved.end)));
  inner->props.Set(Tag(w, kOccurrenceReplaceTime), replaces);
  // The location is written only when it differs, so its absence means that of the series holds.
  if (!s.movedLocation.empty()) inner->props.Set(Tag(w, kLocation), s.movedLocation);
  if (s.movedAllDay) inner->props.Set(Tag(w, kAllDay), true);
  platform::pst::AttachmentSpec a;
  a.props.Set(PR_ATTACH_METHOD, kAttachEmbedded);
  a.props.Set(PR_DISPLAY_NAME_W, subject);
  a.props.Set(kAttachHidden, true);
  a.props.Set(kAttachmentFlags, kAttachmentIsException);
  a.props.Set(kExceptionReplaceTime, replaces);
  // The start and end of the exception in local time, written as if it were UTC.
  a.props.Set(kExceptionStartTime, FileTimeOfMinutes(e.moved.start));
  a.props.Set(kExceptionEndTime, FileTimeOfMinutes(e.moved.end));
  a.embedded = std::move(inner);
  return a;
}

// PidLidGlobalObjectId as Outlook makes it ([MS-OXOCAL]): its class id, no instance date, a
// creation time, reserved bytes and 16 bytes of its own, here made from the series' number.
platform::Bytes GlobalObjectId(std::size_t number) {
  platform::Bytes id = {0x04, 0x00, 0x00, 0x00, 0x82, 0x00, 0xE0, 0x00, 0x74, 0xC5, 0xB7, 0x10, 0x1A, 0x82, 0xE0, 0x08};
  // Four zero bytes in place of the instance date mark the id as that of the whole series.
  id.insert(id.end(), 4, 0x00);
  // A constant creation time makes the id of a series the same on every run.
  const FILETIME created = FileTimeOf(2024, 11, 5, 8, 0);
  for (DWORD part : {created.dwLowDateTime, created.dwHighDateTime}) {
    // Writes each half low byte first, the low half before the high one, which gives the eight
    // bytes of a little-endian FILETIME.
    for (int shift = 0; shift < 32; shift += 8) id.push_back(static_cast<std::uint8_t>(part >> shift));
  }
  id.insert(id.end(), 8, 0x00);
  // The length of the data that follows, 16, as a little-endian 32-bit number. The loop below must
  // fill up exactly that many bytes.
  id.insert(id.end(), {0x10, 0x00, 0x00, 0x00});
  // Two bytes of the number keep the ids apart for up to 65,536 series; number 258 is stored as 02
  // 01. The other 14 bytes are the same in each id.
  id.push_back(static_cast<std::uint8_t>(number));
  id.push_back(static_cast<std::uint8_t>(number >> 8));
  for (int i = 2; i < 16; ++i) id.push_back(static_cast<std::uint8_t>(0x5A ^ i));
  return id;
}

MessageSpec SeriesItem(PstWriter& w, const SeriesSpec& s, std::size_t number) {
  const SampleZone& zone = ZoneOf(s.zone);
  // Local minutes since 1601. The end below is converted to UTC from its own local time, not by
  // adding the duration to the UTC start, so each gets the offset valid at its moment.
  const std::int64_t firstStart = DayNumber(s.first) * kMinutesPerDay + s.startMinute;
  MessageSpec m = Appointment(w, s.subject, s.location, FileTimeOfMinutes(UtcMinutesOfLocal(zone, firstStart)),
                              FileTimeOfMinutes(UtcMinutesOfLocal(zone, firstStart + s.durationMinutes)), s.allDay,
                              s.allDay ? -1 : 15);
  m.props.Set(Tag(w, kRecur), AppointmentRecurrenceBlob(s));
  m.props.Set(Tag(w, kGlobalObjectId), GlobalObjectId(number));
  m.attachments.push_back(ExceptionAttachment(w, s));
  m.props.Set(Tag(w, kTimeZoneStruct), TimeZoneStructBlob(zone));
  m.props.Set(Tag(w, kTimeZoneDescription), std::u16string(zone.description));
  m.props.Set(Tag(w, kZoneDefinitionRecur), TimeZoneDefinitionBlob(zone, true));
  m.props.Set(Tag(w, kZoneDefinitionStart), TimeZoneDefinitionBlob(zone, false));
  m.props.Set(Tag(w, kZoneDefinitionEnd), TimeZoneDefinitionBlob(zone, false));
  m.props.Set(Tag(w, kRecurring), true);
  m.props.Set(Tag(w, kIsRecurring), true);
  m.props.Set(Tag(w, kRecurrenceType), RecurrenceTypeOf(s.pattern));
  m.props.Set(Tag(w, kRecurrencePattern), u"Occurs " + PatternName(s.pattern) + u" in " + zone.description);
  m.props.Set(Tag(w, kDuration), std::int32_t{s.durationMinutes});
  // The clip range holds the first and last days of the series, at midnight UTC.
  m.props.Set(Tag(w, kClipStart), FileTimeOfMinutes(DayNumber(s.first) * kMinutesPerDay));
  // A series without end has no last day to compute, so a date in the far future stands in for it.
  if (s.end == SeriesEnd::kNever) {
    m.props.Set(Tag(w, kClipEnd), FileTimeOf(4500, 8, 31, 23, 59));
  } else {
    // SIZE_MAX asks for all pattern days, which is possible only because endless series took the
    // other branch. The last one counts as the pattern has it, even if that occurrence were
    // deleted or moved.
    m.props.Set(Tag(w, kClipEnd), FileTimeOfMinutes(PatternDays(s, SIZE_MAX).back() * kMinutesPerDay));
  }
  return m;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references into it
// stay valid, and the writer and the tests see the same specs.
const std::vector<SeriesSpec>& SampleSeries() {
  static const std::vector<SeriesSpec> series = BuildSeries();
  return series;
}

// The position in the table becomes part of the global id. A row inserted in the middle therefore
// changes the ids of all series after it, while one added at the end leaves them alone.
void WriteSampleSeries(PstWriter& w, platform::pst::FolderId calendar) {
  for (std::size_t i = 0; i < SampleSeries().size(); ++i) w.AddMessage(calendar, SeriesItem(w, SampleSeries()[i], i));
}

}  // namespace Morwick::pstgen
