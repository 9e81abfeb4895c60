#include "writers/ical/mime_calendar_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "platform/testing/skip_or_fail_testutil.h"
#include "platform/win32/win32_hooks_testutil.h"
#include "writers/ical/blob_builder_testutil.h"
#include "writers/ical/calendar_testutil.h"
#include "writers/ical/placeholder_address.h"
#include "writers/mime/mime_fixture_testutil.h"
#include "writers/mime/mime_testutil.h"

#if defined(TESSALY_HAVE_LIBICAL)
#include <libical/ical.h>
#endif

namespace Morwick::ical_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr ULONG kCreationTime = 0x30070040;
constexpr ULONG kLastModificationTime = 0x30080040;
constexpr ULONG kSenderName = 0x0C1A001F;
constexpr ULONG kSenderEmail = 0x0C1F001F;
constexpr ULONG kImportance = 0x00170003;
constexpr ULONG kResponseRequested = 0x0063000B;
constexpr ULONG kRecipientFlags = 0x5FFD0003;
constexpr ULONG kTrackStatus = 0x5FFF0003;
constexpr ULONG kSmtpAddress = 0x39FE001F;
constexpr ULONG kRecipientDisplayName = 0x5FF6001F;

class CalendarWriter : public ::testing::Test {
 protected:
  memory::Message& NewItem() { return _store->Root().AddMessage(); }

  memory::Message& SingleItem() {
    auto& item = NewItem()
                     .Set(PR_SUBJECT_W, u"Team, review")
                     .Set(kCreationTime, FileTimeOf(2026, 2, 1, 8, 0))
                     .Set(kLastModificationTime, FileTimeOf(2026, 2, 2, 9, 30))
                     .Set(kSenderName, u"Ann Lee")
                     .Set(kSenderEmail, u"ann@example.com")
                     .SetNamed(PSETID_Appointment, 0x820D, PT_SYSTIME, FileTimeOf(2026, 2, 10, 14, 0))
                     .SetNamed(PSETID_Appointment, 0x820E, PT_SYSTIME, FileTimeOf(2026, 2, 10, 15, 0));
    item.AddRecipient(1, u"Bob", u"bob@example.com");
    return item;
  }

  memory::Message& RecurringItem(const std::u16string& zoneDescription, const std::string& ianaZone) {
    testing::SeriesBlob series;
    series.patternType = 1;
    series.specific[0] = 0x02;
    series.startDate = testing::LocalMinutes(2026, 3, 2);
    series.endDate = 0x5AE980DF;
    series.startTimeOffset = 9 * 60;
    series.endTimeOffset = 10 * 60;
    auto& item = NewItem().Set(PR_SUBJECT_W, u"Weekly");
    MakeRecurring(item, testing::BuildAppointmentRecurrence(series), ZoneRecord(ianaZone), zoneDescription,
                  FileTimeOf(2026, 3, 2, 8, 0), FileTimeOf(2026, 3, 2, 9, 0));
    return item;
  }

  Morwick::platform::testing::ScopedMachineZone _machine{"UTC"};
  Morwick::platform::testing::ScopedSystemTime _clock{2026, 3, 5, 10, 20, 30};
  std::shared_ptr<memory::Store> _store = memory::Store::Create(u"Calendar");
};

TEST_F(CalendarWriter, SingleAppointmentLineByLine) {
  auto& item = SingleItem();
  mime_test::SetBody(item, u"Agenda:\r\n1, 2");
  const WrittenEvent written = WriteOneEvent(item.Open().get(), false, u"\r\n NOTE : see mail");
  EXPECT_EQ(written.result, 0);
  const std::string uid = UnfoldedLines(written.ics)[4];
  EXPECT_THAT(uid, ::testing::MatchesRegex("UID:[0-9A-F]{32}"));
  EXPECT_EQ(written.ics,
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Brackwater//Pro//EN"
            "\r\nBEGIN:VEVENT"
            "\r\n" + uid +
            "\r\nSUMMARY:Team\\, review"
            "\r\nCREATED:20260201T080000Z"
            "\r\nLAST-MODIFIED:20260202T093000Z"
            "\r\nDTSTAMP:20260201T080000Z"
            "\r\nDTSTART:20260210T140000Z"
            "\r\nDTEND:20260210T150000Z"
            "\r\nORGANIZER;CN=\"Ann Lee\":MAILTO:ann@example.com"
            "\r\nATTENDEE;ROLE=REQ-PARTICIPANT;CN=\"Bob\";RSVP=TRUE:MAILTO:bob@example.com"
            "\r\nDESCRIPTION:Agenda:\\n1\\, 2\\n NOTE : see mail"
            "\r\nEND:VEVENT"
            "\r\nEND:VCALENDAR\r\n");
}

// An all-day item is kept as the local midnights of the zone it was made in: its dates are
// those, also east of UTC, and also when the store's zone is not the one its dates are read in.
TEST_F(CalendarWriter, AllDayItemHasTheDatesOfItsOwnZone) {
  struct Case {
    const char* machineZone;
    FILETIME start, end;
    const char* startLine;
    const char* endLine;
  };
  const Case cases[] = {
      {"Asia/Tokyo", FileTimeOf(2026, 2, 9, 15), FileTimeOf(2026, 2, 10, 15), "DTSTART;VALUE=DATE:20260210",
       "DTEND;VALUE=DATE:20260211"},
      {"America/New_York", FileTimeOf(2026, 2, 10, 5), FileTimeOf(2026, 2, 12, 5), "DTSTART;VALUE=DATE:20260210",
       "DTEND;VALUE=DATE:20260212"},
      {"UTC", FileTimeOf(2026, 2, 9, 23), FileTimeOf(2026, 2, 10, 23), "DTSTART;VALUE=DATE:20260210",
       "DTEND;VALUE=DATE:20260211"},
      // A day that ends where it starts still lasts the day.
      {"UTC", FileTimeOf(2026, 2, 10), FileTimeOf(2026, 2, 10), "DTSTART;VALUE=DATE:20260210", nullptr},
  };
  for (const Case& c : cases) {
    Morwick::platform::testing::ScopedMachineZone zone{c.machineZone};
    auto& item = NewItem()
                     .Set(PR_SUBJECT_W, u"Holiday")
                     .SetNamed(PSETID_Appointment, 0x8215, PT_BOOLEAN, true)
                     .SetNamed(PSETID_Appointment, 0x820D, PT_SYSTIME, c.start)
                     .SetNamed(PSETID_Appointment, 0x820E, PT_SYSTIME, c.end);
    const auto lines = UnfoldedLines(WriteOneEvent(item.Open().get()).ics);
    EXPECT_THAT(lines, Contains(c.startLine)) << c.machineZone;
    if (c.endLine != nullptr) {
      EXPECT_THAT(lines, Contains(c.endLine)) << c.machineZone;
    } else {
      EXPECT_THAT(lines, Not(Contains(::testing::StartsWith("DTEND")))) << c.machineZone;
    }
  }
}

// Calendars require both on every event: the UID binds overrides and tells an event already
// imported; DTSTAMP is the item's own time where it has one, else the run's.
TEST_F(CalendarWriter, EveryEventHasAUidAndAStamp) {
  const std::string globalId = "040000008200E00074C5B7101A82E00807EA030A" + std::string(32, '0') + "10000000" +
                               "0BF0ED4B6E4EE94E9E39E3867B378EF3";
  Bytes id;
  for (std::size_t i = 0; i < globalId.size(); i += 2) id.push_back(static_cast<BYTE>(std::stoul(globalId.substr(i, 2), nullptr, 16)));
  auto& outlook = NewItem().Set(PR_SUBJECT_W, u"A").SetNamed(PSETID_Meeting, 0x0003, PT_BINARY, id);
  std::string expected = globalId;
  expected.replace(32, 8, "00000000");
  EXPECT_THAT(UnfoldedLines(WriteOneEvent(outlook.Open().get()).ics), Contains("UID:" + expected));

  auto& plain = NewItem().Set(PR_SUBJECT_W, u"B").Set(kLastModificationTime, FileTimeOf(2026, 2, 2, 9, 30));
  const auto first = UnfoldedLines(WriteOneEvent(plain.Open().get()).ics);
  const auto again = UnfoldedLines(WriteOneEvent(plain.Open().get()).ics);
  EXPECT_EQ(first[4], again[4]);
  EXPECT_THAT(first[4], ::testing::MatchesRegex("UID:[0-9A-F]{32}"));
  EXPECT_NE(first[4], UnfoldedLines(WriteOneEvent(NewItem().Open().get()).ics)[4]);
  EXPECT_THAT(first, Contains("DTSTAMP:20260202T093000Z"));

  EXPECT_THAT(UnfoldedLines(WriteOneEvent(NewItem().Set(PR_SUBJECT_W, u"C").Open().get()).ics),
              Contains("DTSTAMP:20260305T102030Z"));
}

// TEXT values escape what would end or split them; quoted parameters cannot hold a backslash
// escape at all, so their texts go in as they are.
TEST_F(CalendarWriter, TextsAndParametersKeepTheirPunctuation) {
  auto& item = SingleItem()
                   .Set(PR_SUBJECT_W, u"Plan; review, \\final")
                   .Set(kSenderName, u"Lee, Ann")
                   .SetNamed(PSETID_Appointment, 0x8208, PT_UNICODE, u"Room 1; floor 2");
  const auto lines = UnfoldedLines(WriteOneEvent(item.Open().get()).ics);
  EXPECT_THAT(lines, Contains("SUMMARY:Plan\\; review\\, \\\\final"));
  EXPECT_THAT(lines, Contains("LOCATION:Room 1\\; floor 2"));
  EXPECT_THAT(lines, Contains("ORGANIZER;CN=\"Lee, Ann\":MAILTO:ann@example.com"));
}

TEST_F(CalendarWriter, ClassificationLines) {
  struct Case {
    bool isPrivate;
    LONG busy, importance;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {false, 0, 1, {"CLASS:PUBLIC", "TRANSP:TRANSPARENT", "PRIORITY:4"}},
      {true, 2, 2, {"CLASS:PRIVATE", "TRANSP:OPAQUE", "PRIORITY:1"}},
      {false, 1, 0, {"CLASS:PUBLIC", "TRANSP:OPAQUE", "PRIORITY:7"}},
  };
  for (const Case& c : cases) {
    auto& item = SingleItem()
                     .SetNamed(PSETID_Common, 0x8506, PT_BOOLEAN, c.isPrivate)
                     .SetNamed(PSETID_Appointment, 0x8205, PT_LONG, c.busy)
                     .Set(kImportance, c.importance);
    const auto lines = UnfoldedLines(WriteOneEvent(item.Open().get()).ics);
    for (const std::string& line : c.expected) EXPECT_THAT(lines, Contains(line)) << c.importance;
  }
}

TEST_F(CalendarWriter, KeywordsStayWholeCategories) {
  auto& item = SingleItem().SetNamed(PS_PUBLIC_STRINGS, u"Keywords", PT_MV_UNICODE,
                                     std::vector<std::u16string>{u"A", u"B, C", u"D;E"});
  const std::string ics = WriteOneEvent(item.Open().get()).ics;
  EXPECT_THAT(ics, HasSubstr("\r\nCATEGORIES:A,B\\, C,D\\;E\r\n"));
#if defined(TESSALY_HAVE_LIBICAL)
  icalcomponent* root = icalparser_parse_string(ics.c_str());
  ASSERT_NE(root, nullptr);
  icalcomponent* event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
  std::vector<std::string> categories;
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_CATEGORIES_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(event, ICAL_CATEGORIES_PROPERTY)) {
    categories.emplace_back(icalproperty_get_categories(p));
  }
  EXPECT_EQ(categories, (std::vector<std::string>{"A", "B, C", "D;E"}));
  icalcomponent_free(root);
#endif
}

TEST_F(CalendarWriter, OnlyAReminderThatIsSetGivesAnAlarm) {
  auto& withDelta = SingleItem()
                        .SetNamed(PSETID_Common, 0x8503, PT_BOOLEAN, true)
                        .SetNamed(PSETID_Common, 0x8501, PT_LONG, 15);
  EXPECT_THAT(WriteOneEvent(withDelta.Open().get()).ics,
              HasSubstr("\r\nBEGIN:VALARM\r\nTRIGGER:-PT15M\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nEND:VALARM"
                        "\r\nEND:VEVENT"));
  // TRIGGER is required; without a delta of its own the reminder comes Outlook's 15 minutes early.
  auto& withoutDelta = SingleItem().SetNamed(PSETID_Common, 0x8503, PT_BOOLEAN, true);
  EXPECT_THAT(WriteOneEvent(withoutDelta.Open().get()).ics,
              HasSubstr("\r\nBEGIN:VALARM\r\nTRIGGER:-PT15M\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nEND:VALARM"));
  auto& after = SingleItem().SetNamed(PSETID_Common, 0x8503, PT_BOOLEAN, true).SetNamed(PSETID_Common, 0x8501,
                                                                                        PT_LONG, -5);
  EXPECT_THAT(WriteOneEvent(after.Open().get()).ics, HasSubstr("\r\nTRIGGER:PT5M\r\n"));
  auto& off = SingleItem().SetNamed(PSETID_Common, 0x8503, PT_BOOLEAN, false).SetNamed(PSETID_Common, 0x8501,
                                                                                      PT_LONG, 15);
  EXPECT_THAT(WriteOneEvent(off.Open().get()).ics, Not(HasSubstr("VALARM")));
}

// Only e-mail addresses are written as addresses: an Exchange address reaches no one from
// another program, and attendees without an address each get a placeholder of their own, so
// that programs do not take them for one person.
TEST_F(CalendarWriter, AttendeeLinesFromTheRecipientTable) {
  auto& item = NewItem().Set(PR_SUBJECT_W, u"Meet").Set(kResponseRequested, false);
  item.AddRecipient(1, u"Me", u"me@example.com").Set(kRecipientFlags, 0x3);
  item.AddRecipient(2, u"Cara", u"/o=Org/cn=cara", u"EX").Set(kSmtpAddress, u"cara@example.com").Set(kTrackStatus, 3);
  item.AddRecipient(1, u"Dan", u"/o=Org/cn=dan", u"EX").Set(kRecipientDisplayName, u"dan@example.org");
  item.AddRecipient(1, u"Eve", u"/o=Org/cn=eve", u"EX").Set(kRecipientDisplayName, u"Eve Smith").Set(kTrackStatus, 4);
  item.AddRecipient(3, u"Room 1", u"room@example.com");
  item.AddRecipient(1, u"Team \"A\"", u"team@example.com").Set(PR_OBJECT_TYPE, 8).Set(kTrackStatus, 2);
  item.AddRecipient(1, u"", u"", u"SMTP");
  item.AddRecipient(1, u"Smith, Bob", u"Bob Smith", u"SMTP");
  const std::string ics = WriteOneEvent(item.Open().get()).ics;
  const auto lines = UnfoldedLines(ics);
  std::vector<std::string> attendees;
  for (const std::string& line : lines) {
    if (line.rfind("ATTENDEE", 0) == 0) attendees.push_back(line);
  }
  EXPECT_EQ(attendees,
            (std::vector<std::string>{
                "ATTENDEE;ROLE=OPT-PARTICIPANT;CN=\"Cara\";RSVP=FALSE;PARTSTAT=ACCEPTED:MAILTO:cara@example.com",
                "ATTENDEE;ROLE=REQ-PARTICIPANT;CN=\"Dan\";RSVP=FALSE:MAILTO:dan@example.org",
                "ATTENDEE;ROLE=REQ-PARTICIPANT;CN=\"Eve\";RSVP=FALSE;PARTSTAT=DECLINED:MAILTO:unknown-3@invalid.invalid",
                "ATTENDEE;ROLE=REQ-PARTICIPANT;CN=\"Room 1\";RSVP=FALSE;CUTYPE=RESOURCE:MAILTO:room@example.com",
                "ATTENDEE;ROLE=REQ-PARTICIPANT;CN=\"Team 'A'\";RSVP=FALSE;PARTSTAT=TENTATIVE;CUTYPE=GROUP:MAILTO:"
                "team@example.com",
                "ATTENDEE;ROLE=REQ-PARTICIPANT;RSVP=FALSE:MAILTO:unknown-6@invalid.invalid",
                "ATTENDEE;ROLE=REQ-PARTICIPANT;CN=\"Smith, Bob\";RSVP=FALSE:MAILTO:unknown-7@invalid.invalid",
            }));
  // No sender, so no organizer: a placeholder would make every program send replies nowhere.
  EXPECT_THAT(ics, Not(HasSubstr("ORGANIZER")));
  EXPECT_THAT(ics, Not(HasSubstr("\\,")));
}

// The organizer of a meeting, by the first e-mail address the item has for its sender.
TEST_F(CalendarWriter, OrganizerOnlyForMeetingsWithAnEmailAddress) {
  constexpr ULONG kSenderAddrType = 0x0C1E001F;
  constexpr ULONG kSenderSmtp = 0x5D01001F;
  constexpr ULONG kSentRepresentingSmtp = 0x5D02001F;
  struct Case {
    const char* name;
    std::function<void(memory::Message&)> setUp;
    const char* organizer;  // null: no ORGANIZER line
  };
  const Case cases[] = {
      {"no attendees, no meeting flag", [](memory::Message&) {}, nullptr},
      {"meeting flag only", [](memory::Message& m) { m.SetNamed(PSETID_Appointment, 0x8217, PT_LONG, 1); },
       "ORGANIZER;CN=\"Ann Lee\":MAILTO:ann@example.com"},
      {"attendees", [](memory::Message& m) { m.AddRecipient(1, u"Bob", u"bob@example.com"); },
       "ORGANIZER;CN=\"Ann Lee\":MAILTO:ann@example.com"},
      {"exchange sender with its SMTP form",
       [](memory::Message& m) {
         m.SetNamed(PSETID_Appointment, 0x8217, PT_LONG, 1).Set(kSenderAddrType, u"EX");
         m.Set(kSenderEmail, u"/o=Org/cn=ann").Set(kSenderSmtp, u"ann.lee@example.com");
       },
       "ORGANIZER;CN=\"Ann Lee\":MAILTO:ann.lee@example.com"},
      {"exchange sender, sent representing",
       [](memory::Message& m) {
         m.SetNamed(PSETID_Appointment, 0x8217, PT_LONG, 1).Set(kSenderAddrType, u"EX");
         m.Set(kSenderEmail, u"/o=Org/cn=ann").Set(kSentRepresentingSmtp, u"boss@example.com");
       },
       "ORGANIZER;CN=\"Ann Lee\":MAILTO:boss@example.com"},
      {"exchange sender without e-mail",
       [](memory::Message& m) {
         m.SetNamed(PSETID_Appointment, 0x8217, PT_LONG, 1).Set(kSenderAddrType, u"EX").Set(kSenderEmail, u"/o=Org/cn=ann");
       },
       nullptr},
      {"name with comma and quotes",
       [](memory::Message& m) {
         m.SetNamed(PSETID_Appointment, 0x8217, PT_LONG, 1).Set(kSenderName, u"Lee, \"Ann\"");
       },
       "ORGANIZER;CN=\"Lee, 'Ann'\":MAILTO:ann@example.com"},
  };
  for (const Case& c : cases) {
    auto& item = NewItem()
                     .Set(PR_SUBJECT_W, u"Meet")
                     .Set(kSenderName, u"Ann Lee")
                     .Set(kSenderEmail, u"ann@example.com");
    c.setUp(item);
    const auto lines = UnfoldedLines(WriteOneEvent(item.Open().get()).ics);
    std::vector<std::string> organizers;
    for (const std::string& line : lines) {
      if (line.rfind("ORGANIZER", 0) == 0) organizers.push_back(line);
    }
    EXPECT_EQ(organizers, c.organizer ? std::vector<std::string>{c.organizer} : std::vector<std::string>{}) << c.name;
  }
}

TEST_F(CalendarWriter, RecipientTableFailureDropsOnlyTheAttendees) {
  auto& item = SingleItem();
  item.Faults().FailCall("GetRecipientTable", E_FAIL);
  const WrittenEvent written = WriteOneEvent(item.Open().get());
  EXPECT_EQ(written.result, 0);
  EXPECT_THAT(written.ics, Not(HasSubstr("ATTENDEE")));
  EXPECT_THAT(written.ics, HasSubstr("\r\nDESCRIPTION:"));
}

TEST_F(CalendarWriter, UnreadableItemWritesNothing) {
  auto& item = SingleItem();
  item.Faults().FailCall("GetProps", E_FAIL);
  const WrittenEvent written = WriteOneEvent(item.Open().get(), true);
  EXPECT_EQ(written.result, -1);
  EXPECT_EQ(written.ics, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Brackwater//Pro//EN\r\nEND:VCALENDAR\r\n");
  EXPECT_TRUE(written.reference.empty());
}

TEST_F(CalendarWriter, ReferenceMailCarriesTheSubjectPrefix) {
  auto& item = SingleItem();
  const WrittenEvent written = WriteOneEvent(item.Open().get(), true);
  EXPECT_THAT(written.reference, HasSubstr("Subject: CalRef ID #1.0 - Team, review\r\n"));
  const auto parsed = mime_test::GMimeParseMessage(written.reference);
  if (::Morwick::testing::ReaderPresent(mime_test::HaveGMime(), "GMime")) {
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->subject, "CalRef ID #1.0 - Team, review");
  }
}

TEST_F(CalendarWriter, RecurringItemHasItsZoneAndLocalTimes) {
  auto& item = RecurringItem(u"W. Europe Standard Time", "Europe/Berlin");
  const auto lines = UnfoldedLines(WriteOneEvent(item.Open().get()).ics);
  EXPECT_THAT(lines, Contains("TZID:W. Europe Standard Time"));
  EXPECT_THAT(lines, Contains("RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10"));
  EXPECT_THAT(lines, Contains("TZOFFSETTO:+0200"));
  EXPECT_THAT(lines, Contains("DTSTART;TZID=\"W. Europe Standard Time\":20260302T090000"));
  EXPECT_THAT(lines, Contains("RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO;WKST=SU"));
}

TEST_F(CalendarWriter, ZoneWithoutDaylightSavingHasTheFixedForm) {
  auto& item = RecurringItem(u"India Standard Time", "Asia/Kolkata");
  const std::string ics = WriteOneEvent(item.Open().get()).ics;
  EXPECT_THAT(ics, HasSubstr("\r\nBEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nTZNAME:Standard Time"
                             "\r\nTZOFFSETFROM:+0530\r\nTZOFFSETTO:+0530\r\nEND:STANDARD\r\nEND:VTIMEZONE"));
  EXPECT_THAT(ics, HasSubstr("\r\nDTSTART;TZID=\"India Standard Time\":20260302T133000"));
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(CalendarWriter, MergedFileWritesEachZoneOnce) {
  auto& first = RecurringItem(u"W. Europe Standard Time", "Europe/Berlin");
  auto& second = RecurringItem(u"W. Europe Standard Time", "Europe/Berlin");
  auto& other = RecurringItem(u"Eastern Standard Time", "America/New_York");
  MIMECalendarWriter writer(true);
  std::vector<std::string> zones;
  std::ostringstream merged;
  std::ostringstream separate;
  for (memory::Message* item : {&first, &second, &other}) {
    writer.WriteEvent(merged, nullptr, item->Open().get(), u"", u"", &zones);
    writer.WriteEvent(separate, nullptr, item->Open().get(), u"", u"", nullptr);
  }
  EXPECT_EQ(Count(merged.str(), "BEGIN:VTIMEZONE"), 2);
  EXPECT_EQ(Count(merged.str(), "DTSTART;TZID=\"W. Europe Standard Time\""), 2);
  EXPECT_EQ(zones, (std::vector<std::string>{"W. Europe Standard Time", "Eastern Standard Time"}));
  EXPECT_EQ(Count(separate.str(), "BEGIN:VTIMEZONE"), 3);
}

// Without a description, the rules themselves name the zone: an item never takes the zone of
// the item before it, whose rules may differ.
TEST_F(CalendarWriter, ZonesWithoutDescriptionAreNamedByTheirRules) {
  auto& berlin = RecurringItem(u"", "Europe/Berlin");
  auto& newYork = RecurringItem(u"", "America/New_York");
  MIMECalendarWriter writer(false);
  std::vector<std::string> zones;
  std::ostringstream merged;
  writer.WriteEvent(merged, nullptr, berlin.Open().get(), u"", u"", &zones);
  writer.WriteEvent(merged, nullptr, newYork.Open().get(), u"", u"", &zones);
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_NE(zones[0], zones[1]);
  EXPECT_EQ(Count(merged.str(), "BEGIN:VTIMEZONE"), 2);
  EXPECT_THAT(merged.str(), HasSubstr("\r\nDTSTART;TZID=\"" + zones[1] + "\":20260302T030000"));
}

// The identifier is kept whole however long, and stays one quoted parameter value.
TEST_F(CalendarWriter, LongAndQuotedZoneDescriptions) {
  const std::u16string longName = u"Zone " + std::u16string(300, u'x');
  auto& item = RecurringItem(longName, "Europe/Berlin");
  const auto lines = UnfoldedLines(WriteOneEvent(item.Open().get()).ics);
  const std::string name = "Zone " + std::string(300, 'x');
  EXPECT_THAT(lines, Contains("TZID:" + name));
  EXPECT_THAT(lines, Contains("DTSTART;TZID=\"" + name + "\":20260302T090000"));

  auto& quoted = RecurringItem(u"The \"Office\" zone", "Europe/Berlin");
  EXPECT_THAT(UnfoldedLines(WriteOneEvent(quoted.Open().get()).ics),
              Contains("DTSTART;TZID=\"The 'Office' zone\":20260302T090000"));
}

}  // namespace
}  // namespace Morwick::ical_test
