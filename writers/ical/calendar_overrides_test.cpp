// A series whose occurrences were moved, changed and deleted: each change is an override of
// the series, and calendar programs' own readers show exactly the occurrences Outlook does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "platform/testing/skip_or_fail_testutil.h"
#include "platform/win32/win32_hooks_testutil.h"
#include "writers/ical/blob_builder_testutil.h"
#include "writers/ical/calendar_readers_testutil.h"
#include "writers/ical/calendar_testutil.h"
#include "writers/ical/mime_calendar_writer.h"
#include "writers/mime/mime_fixture_testutil.h"

namespace Morwick::ical_test {
namespace {

using testing::LocalMinutes;
using ::testing::Contains;
using ::testing::Not;

// The name stored with the series comes back as the quoted TZID of every local time, so the
// expected lines are built from it. The constructor passes the same name to MakeRecurring as a
// UTF-16 literal, and the two must change together.
constexpr char kZone[] = "W. Europe Standard Time";

// Every Monday 09:00 to 10:00 in Berlin from 2 March 2026, six times: the second moved to the
// Tuesday with a new subject and location, the third made a whole day, the fourth deleted.
class ChangedSeries : public ::testing::Test {
 protected:
  // The body runs after all members are initialised, so the machine zone and the clock are already
  // pinned when the event is written at its end. A test that changes the item afterwards has to
  // write it again.
  ChangedSeries() {
    testing::SeriesBlob blob;
    blob.frequency = 0x200B;
    blob.patternType = 1;
    blob.period = 1;
    blob.specific[0] = 0x02;
    blob.endType = 0x2022;
    blob.occurrenceCount = 6;
    blob.startDate = LocalMinutes(2026, 3, 2);
    // Six weekly occurrences span five weeks: 2 March plus 35 days is 6 April. The end date has to
    // agree with the count above.
    blob.endDate = LocalMinutes(2026, 4, 6);
    // Minutes after local midnight, 540 and 600. The writer adds the start offset to an
    // occurrence's original date to name it in RECURRENCE-ID, which is how 9 March becomes
    // 20260309T090000.
    blob.startTimeOffset = 9 * 60;
    blob.endTimeOffset = 10 * 60;
    // The original days of the changed occurrences are listed here along with the deleted one.
    // `modified` then gives the days the changed ones fall on now, 10 and 16 March, which leaves
    // 23 March as the only one without a replacement.
    blob.deleted = {LocalMinutes(2026, 3, 9), LocalMinutes(2026, 3, 16), LocalMinutes(2026, 3, 23)};
    blob.modified = {LocalMinutes(2026, 3, 10), LocalMinutes(2026, 3, 16)};
    // Each entry gives the new start, the new end and the original start, then the subject, the
    // location and whether it is a whole day. The empty texts of the second entry mean unchanged,
    // so its override is expected to repeat the subject and location of the series.
    blob.exceptions = {
        {LocalMinutes(2026, 3, 10, 11), LocalMinutes(2026, 3, 10, 12), LocalMinutes(2026, 3, 9, 9), u"Weekly; moved",
         u"Raum Köln, 2"},
        {LocalMinutes(2026, 3, 16), LocalMinutes(2026, 3, 17), LocalMinutes(2026, 3, 16, 9), u"", u"", true},
    };
    _item = &_store->Root().AddMessage().Set(PR_SUBJECT_W, u"Weekly").SetNamed(PSETID_Appointment, 0x8208,
                                                                                 PT_UNICODE, u"Raum 1");
    _item->AddRecipient(1, u"Ann", u"ann@example.com");
    // The file times are UTC: 08:00 is 09:00 in Berlin, which is still on winter time on 2 March.
    // They have to name the same moments as the blob's local offsets.
    MakeRecurring(*_item, testing::BuildAppointmentRecurrence(blob), ZoneRecord("Europe/Berlin"),
                  u"W. Europe Standard Time", FileTimeOf(2026, 3, 2, 8, 0), FileTimeOf(2026, 3, 2, 9, 0));
    _written = WriteOneEvent(_item->Open().get());
  }

  // The lines of the n-th VEVENT, unfolded.
  std::vector<std::string> Event(int n) const {
    // Event 0 is the series and the overrides follow in the order of the blob's exceptions. The
    // count starts at -1 so that the first BEGIN:VEVENT makes it 0. If there are fewer events than
    // asked for, the result is empty, which the tests use to show that no further override was
    // written.
    std::vector<std::string> event;
    int seen = -1;
    for (const std::string& line : UnfoldedLines(_written.ics)) {
      if (line == "BEGIN:VEVENT") ++seen;
      if (seen == n) event.push_back(line);
      if (seen == n && line == "END:VEVENT") break;
    }
    return event;
  }

  // With the machine on UTC, a Berlin time in the output can only come from the zone stored with
  // the item. The fixed clock gives the DTSTAMP that the tests compare literally,
  // 20260301T120000Z. Both stand before the other members so that they outlive them.
  Morwick::platform::testing::ScopedMachineZone _machine{"UTC"};
  Morwick::platform::testing::ScopedSystemTime _clock{2026, 3, 1, 12, 0, 0};
  std::shared_ptr<memory::Store> _store = memory::Store::Create(u"Calendar");
  memory::Message* _item = nullptr;
  WrittenEvent _written;
};

TEST_F(ChangedSeries, OnlyTheDeletedOccurrenceIsExcluded) {
  const std::vector<std::string> series = Event(0);
  ASSERT_FALSE(series.empty()) << _written.ics;
  EXPECT_THAT(series, Contains("EXDATE;TZID=\"" + std::string(kZone) + "\":20260323T090000"));
  // The move to 10 March is told by an override alone. An RDATE for the new day as well would make
  // the series produce that occurrence a second time.
  EXPECT_THAT(series, Not(Contains(::testing::StartsWith("RDATE"))));
  EXPECT_THAT(series, Contains("SUMMARY:Weekly"));
}

TEST_F(ChangedSeries, EachChangeIsAnOverrideOfTheSeries) {
  // UID is the second line of a VEVENT, right after BEGIN. The overrides must repeat it exactly,
  // because readers tie an override to its series by UID and RECURRENCE-ID.
  const std::string uid = Event(0).at(1);
  ASSERT_EQ(uid.rfind("UID:", 0), 0u);
  const std::string tz = std::string(";TZID=\"") + kZone + "\":";
  EXPECT_EQ(Event(1), (std::vector<std::string>{
                          "BEGIN:VEVENT", uid, "SUMMARY:Weekly\\; moved", "DTSTAMP:20260301T120000Z",
                          "RECURRENCE-ID" + tz + "20260309T090000", "DTSTART" + tz + "20260310T110000",
                          "DTEND" + tz + "20260310T120000",
                          "ATTENDEE;ROLE=REQ-PARTICIPANT;CN=\"Ann\";RSVP=TRUE:MAILTO:ann@example.com",
                          "DESCRIPTION:note", "LOCATION:Raum Köln\\, 2", "END:VEVENT"}));
  // The whole day still names the occurrence it replaces by date and time, since RECURRENCE-ID
  // follows the kind of start the series has, while DTSTART and DTEND follow the occurrence's own.
  // DTEND is the day after the last one: the stored end, midnight of 17 March, plus 1439 minutes
  // is still on 17 March, so no further day is added.
  EXPECT_EQ(Event(2), (std::vector<std::string>{"BEGIN:VEVENT", uid, "SUMMARY:Weekly", "DTSTAMP:20260301T120000Z",
                                                "RECURRENCE-ID" + tz + "20260316T090000",
                                                "DTSTART;VALUE=DATE:20260316", "DTEND;VALUE=DATE:20260317",
                                                "ATTENDEE;ROLE=REQ-PARTICIPANT;CN=\"Ann\";RSVP=TRUE:MAILTO:ann@example.com",
                                                "DESCRIPTION:note", "LOCATION:Raum 1", "END:VEVENT"}));
  EXPECT_TRUE(Event(3).empty());
}

// The occurrence's own message, found by the start it replaces, gives the override what the
// blob has not: its body and its attendees.
TEST_F(ChangedSeries, TheOccurrencesOwnMessageGivesItsBodyAndAttendees) {
  memory::Attachment& attachment = _item->AddAttachment();
  // This property holds the original start in UTC, and it ties the message to its override: 08:00
  // UTC on 9 March is 09:00 in Berlin, the occurrence that moved to the 10th. The new start would
  // match nothing.
  attachment.Set(PROP_TAG(PT_SYSTIME, 0x7FF9), FileTimeOf(2026, 3, 9, 8, 0));
  memory::Message& exception = attachment.Embedded();
  exception.Set(PR_SUBJECT_W, u"Weekly; moved");
  mime_test::SetBody(exception, u"Bring the slides.\r\n");
  exception.AddRecipient(1, u"Ann", u"ann@example.com");
  exception.AddRecipient(2, u"Bo", u"bo@example.com");
  // An attachment that is no exception is left alone.
  _item->AddAttachment().Set(PROP_TAG(PT_SYSTIME, 0x7FF9), FileTimeOf(2026, 3, 16, 8, 0)).SetData({1, 2, 3});
  // The fixture wrote the event before these attachments existed, so it is written again.
  _written = WriteOneEvent(_item->Open().get());
  EXPECT_THAT(Event(1), Contains("DESCRIPTION:Bring the slides.\\nnote"));
  EXPECT_THAT(Event(1), Contains("ATTENDEE;ROLE=OPT-PARTICIPANT;CN=\"Bo\";RSVP=TRUE:MAILTO:bo@example.com"));
  EXPECT_THAT(Event(2), Contains("DESCRIPTION:note"));
  EXPECT_THAT(Event(2), Not(Contains(::testing::HasSubstr("Bo"))));
}

// An occurrence's own message the series holds and that cannot be read: the override is still
// written from the blob, and the writer counts what it is missing for its caller.
TEST_F(ChangedSeries, AnOccurrencesMessageThatCannotBeReadIsCounted) {
  memory::Attachment& attachment = _item->AddAttachment();
  attachment.Set(PROP_TAG(PT_SYSTIME, 0x7FF9), FileTimeOf(2026, 3, 9, 8, 0));
  mime_test::SetBody(attachment.Embedded(), u"Bring the slides.\r\n");
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::uint32_t lost;
  };
  // The faults are set on the object whose call fails: the item for opening an attachment or its
  // table, the attachment for opening the message inside it. A table that cannot be read counts as
  // one loss, as the number of messages behind it is unknown.
  const Case cases[] = {
      {"it opens", [] {}, 0},
      {"the attachment does not open", [&] { _item->Faults().FailCall("OpenAttach", MAPI_E_CORRUPT_DATA); }, 1},
      {"its message does not open", [&] { attachment.Faults().FailCall("OpenProperty", MAPI_E_CORRUPT_DATA); }, 1},
      {"the attachment table", [&] { _item->Faults().FailCall("GetAttachmentTable", MAPI_E_CORRUPT_DATA); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    // A new writer for each case, so that its count of lost parts starts at zero.
    Morwick::MIMECalendarWriter writer(false);
    std::ostringstream out;
    writer.BeginCalendarProps(out);
    EXPECT_EQ(writer.WriteEvent(out, nullptr, _item->Open().get(), u"", u"note", nullptr), 0);
    writer.EndCalendarProps(out);
    // Event() reads from `_written`, so the text written here has to be put there first.
    _written.ics = out.str();
    EXPECT_EQ(writer.PartsLeftOut(), c.lost);
    EXPECT_THAT(Event(1), Contains("SUMMARY:Weekly\\; moved"));
    // The body stands only in the occurrence's own message, so it must be in the output exactly
    // when nothing was lost. The subject checked above comes from the blob and survives every
    // case.
    EXPECT_EQ(out.str().find("Bring the slides") != std::string::npos, c.lost == 0);
    // Both objects are shared by all cases; a fault left set would add to the next one.
    _item->Faults().Clear();
    attachment.Faults().Clear();
  }
}

// A blob that flags the texts as changed without holding them leaves them to the occurrence's
// own message.
TEST(ChangedTexts, ComeFromTheOccurrencesOwnMessageWhenTheBlobHasNone) {
  Morwick::platform::testing::ScopedMachineZone machine{"UTC"};
  testing::SeriesBlob blob;
  blob.frequency = 0x200A;
  blob.patternType = 0;
  blob.period = 1440;
  blob.endType = 0x2022;
  blob.occurrenceCount = 3;
  blob.startDate = LocalMinutes(2026, 3, 2);
  blob.endDate = LocalMinutes(2026, 3, 4);
  blob.startTimeOffset = 9 * 60;
  blob.endTimeOffset = 10 * 60;
  blob.deleted = {LocalMinutes(2026, 3, 3)};
  blob.modified = {LocalMinutes(2026, 3, 3)};
  testing::SeriesBlob::Moved moved{LocalMinutes(2026, 3, 3, 14), LocalMinutes(2026, 3, 3, 15),
                                   LocalMinutes(2026, 3, 3, 9)};
  // The subject and location are then present in the override but empty, unlike the empty texts in
  // ChangedSeries, which count as unchanged. Present and empty is the case in which WriteOverride
  // turns to the occurrence's own message.
  moved.textsOnlyInMessage = true;
  blob.exceptions = {moved};
  auto store = memory::Store::Create(u"Calendar");
  auto& item = store->Root().AddMessage().Set(PR_SUBJECT_W, u"Daily");
  MakeRecurring(item, testing::BuildAppointmentRecurrence(blob), ZoneRecord("Europe/Berlin"), u"Berlin",
                FileTimeOf(2026, 3, 2, 8, 0), FileTimeOf(2026, 3, 2, 9, 0));
  memory::Attachment& attachment = item.AddAttachment();
  // 08:00 UTC is 09:00 in Berlin, the original start. The changed start, 14:00, would not find the
  // message.
  attachment.Set(PROP_TAG(PT_SYSTIME, 0x7FF9), FileTimeOf(2026, 3, 3, 8, 0));
  attachment.Embedded().Set(PR_SUBJECT_W, u"Daily, later").SetNamed(PSETID_Appointment, 0x8208, PT_UNICODE, u"Hall");
  const std::vector<std::string> lines = UnfoldedLines(WriteOneEvent(item.Open().get()).ics);
  EXPECT_THAT(lines, Contains("SUMMARY:Daily\\, later"));
  EXPECT_THAT(lines, Contains("LOCATION:Hall"));
  EXPECT_THAT(lines, Contains("RECURRENCE-ID;TZID=\"Berlin\":20260303T090000"));
}

// What a user would see of one occurrence, cut down to what the tests compare. The UID and the end
// that the readers also report are left out, so a wrong end does not show here.
struct Shown {
  std::int64_t start;
  bool date;
  std::string summary, location;
  friend bool operator==(const Shown&, const Shown&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the lists when a
// comparison fails.
void PrintTo(const Shown& s, std::ostream* os) { *os << s.start << (s.date ? " date " : " ") << s.summary << " @ " << s.location; }

// Goes through the zone's rules instead of a fixed offset because the series crosses the change to
// summer time on 29 March: 09:00 is 08:00 UTC on 2 March but 07:00 UTC on 30 March.
std::int64_t Berlin(int month, int day, int hour) { return LibicalUtcOfLocal("Europe/Berlin", 2026, month, day, hour, 0); }

// Five of the six occurrences, without the deleted 23 March. They must stay in order of start,
// because Occurrences() sorts the readers' answers that way before the lists are compared.
std::vector<Shown> ExpectedOccurrences() {
  return {{Berlin(3, 2, 9), false, "Weekly", "Raum 1"},
          {Berlin(3, 10, 11), false, "Weekly; moved", "Raum Köln, 2"},
          {1773619200 /* 2026-03-16 as a date */, true, "Weekly", "Raum 1"},
          {Berlin(3, 30, 9), false, "Weekly", "Raum 1"},
          {Berlin(4, 6, 9), false, "Weekly", "Raum 1"}};
}

std::vector<Shown> Occurrences(const ReaderAnswer& answer) {
  std::vector<Shown> shown;
  for (const ReadOccurrence& o : answer.occurrences) shown.push_back({o.start, o.date, o.summary, o.location});
  std::sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.start < b.start; });
  return shown;
}

constexpr std::int64_t kFrom = 1767225600;  // 2026-01-01
constexpr std::int64_t kTo = 1798761600;    // 2027-01-01

TEST_F(ChangedSeries, IcalJsShowsTheOccurrencesOutlookDoes) {
  if (!HaveIcalJs()) TESSALY_SKIP_OR_FAIL() << "ical.js is not installed (tools/setup.sh)";
  const ReaderAnswer answer = ReadTextWithIcalJs(_written.ics, kFrom, kTo);
  ASSERT_TRUE(answer.readable) << answer.output;
  EXPECT_EQ(Occurrences(answer), ExpectedOccurrences()) << _written.ics;
}

TEST_F(ChangedSeries, RecurringIcalEventsShowsTheOccurrencesOutlookDoes) {
  if (!HavePythonIcalendar()) TESSALY_SKIP_OR_FAIL() << "python3-recurring-ical-events is not installed";
  const ReaderAnswer answer = ReadTextWithPythonIcalendar(_written.ics, kFrom, kTo);
  ASSERT_TRUE(answer.readable) << answer.output;
  EXPECT_EQ(Occurrences(answer), ExpectedOccurrences()) << _written.ics;
}

TEST_F(ChangedSeries, LibicalMovesTheOccurrencesTheOverridesName) {
  if (!HaveLibical()) TESSALY_SKIP_OR_FAIL() << "libical is not installed";
  std::string error;
  const auto starts = LibicalOccurrences(_written.ics, kTo, error);
  ASSERT_TRUE(starts.has_value()) << error << "\n" << _written.ics;
  std::vector<std::int64_t> expected;
  // libical gives starts only, and the whole day as midnight in the zone of the series. That is an
  // hour before the midnight UTC the other readers report, so this one value is replaced.
  for (const Shown& s : ExpectedOccurrences()) expected.push_back(s.date ? Berlin(3, 16, 0) : s.start);
  EXPECT_EQ(*starts, expected);
}

}  // namespace
}  // namespace Morwick::ical_test

namespace Morwick::ical_test {
namespace {

// Long texts in several scripts, with the characters that TEXT values escape and quoted
// parameters cannot hold: every reader gives them back as they were, however folded.
TEST(LongTexts, ComeBackWholeInEveryReader) {
  // The same text twice, in UTF-16 for the item and in UTF-8 for the comparison; change both
  // together. The accented letters alone take 80 octets, so folds are certain to fall among
  // characters of two, three and four octets.
  const std::u16string line16 = Repeated(u"é", 40) + u"漢字かな交じり文" + Repeated(u"😀", 30) + u" end";
  const std::string line8 = Repeated("é", 40) + "漢字かな交じり文" + Repeated("😀", 30) + " end";
  auto store = memory::Store::Create(u"Calendar");
  auto& item = store->Root()
                   .AddMessage()
                   .Set(PR_SUBJECT_W, u"Überprüfung; Ergebnisse, Teil 2 — 東京オフィスとの打ち合わせ 😀 und mehr")
                   .SetNamed(PSETID_Appointment, 0x8208, PT_UNICODE, u"Raum \\ 3; Köln, Deutschland — Конференц-зал №1")
                   .SetNamed(PSETID_Appointment, 0x820D, PT_SYSTIME, FileTimeOf(2026, 5, 4, 8, 0))
                   .SetNamed(PSETID_Appointment, 0x820E, PT_SYSTIME, FileTimeOf(2026, 5, 4, 9, 0));
  // The comma and the double quotes in the name are the hard part, as a quoted parameter value
  // cannot contain a double quote. The name itself is not compared; the readers only have to
  // accept the line.
  item.AddRecipient(1, u"Łukasz \"Łuki\" Wiśniewski, PhD", u"lukasz@example.pl");
  mime_test::SetBody(item, u"Zeile 1\r\n" + line16);
  // The note begins with CR LF and a space, which is exactly what a fold looks like. It has to
  // arrive as an escaped line break followed by the space, or a reader would join it to the body.
  const std::string ics = WriteOneEvent(item.Open().get(), false, u"\r\n NOTE : saved").ics;
  const std::int64_t from = 1777852800;  // 2026-05-04
  int readers = 0;
  for (const auto& [have, read] : {std::pair{HaveIcalJs(), &ReadTextWithIcalJs},
                                   std::pair{HavePythonIcalendar(), &ReadTextWithPythonIcalendar}}) {
    if (!have) continue;
    ++readers;
    const ReaderAnswer answer = read(ics, from, from + 86400);
    ASSERT_TRUE(answer.readable) << answer.output;
    // Checked apart from `readable`, which is also true when the reader took the file but found
    // damaged text.
    EXPECT_FALSE(answer.damagedText) << ics;
    ASSERT_EQ(answer.events.size(), 1u) << answer.output;
    EXPECT_EQ(answer.events[0].summary, "Überprüfung; Ergebnisse, Teil 2 — 東京オフィスとの打ち合わせ 😀 und mehr");
    // The answer shows a line break as "\n".
    EXPECT_EQ(answer.events[0].description, "Zeile 1\\n" + line8 + "\\n NOTE : saved");
    ASSERT_EQ(answer.occurrences.size(), 1u) << answer.output;
    EXPECT_EQ(answer.occurrences[0].location, "Raum \\ 3; Köln, Deutschland — Конференц-зал №1");
  }
  // Stands after the loop so that a reader that is installed has done its checks before the
  // missing one is reported.
  if (readers < 2) TESSALY_SKIP_OR_FAIL() << "ical.js or python icalendar is not installed (tools/setup.sh)";
}

}  // namespace
}  // namespace Morwick::ical_test
