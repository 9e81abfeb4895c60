/*
 * Checks how calendar folders become iCalendar files plus reference mails, by filling an in-memory
 * store, exporting its folders to an output directory and reading back files, log, report and
 * counters. A test adds its events first and opens the store afterwards. Export handles one folder
 * per call and carries the event counter from call to call, while the tests that use Run select
 * folders and go through the agent. An event and its mail are tied by a subject such as "CalRef ID
 * #77.1 - Review", whose number after the dot also ends the name of a loose event file,
 * Review_1.ics.
 */
#include "export/ics_export.h"

#include <gtest/gtest.h>

#include "export/export_testutil.h"
#include "export/file_names.h"
#include "export/folder_hierarchy.h"
#include "resources/package_parts.h"
#include "writers/ical/blob_builder_testutil.h"
#include "writers/ical/calendar_testutil.h"

#if defined(TESSALY_HAVE_LIBICAL)
#include <libical/ical.h>
#endif

namespace Morwick::testing {
namespace {

// Builds the string from pointer and length, so zero bytes inside a part survive and the result
// compares byte for byte with ReadFile.
std::string PartBytes(Resources::PackagePart part) {
  const auto bytes = Resources::PackagePartBytes(part);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Takes the subjects in file order. The search text is 10 characters long, line feed included, so
// the value starts at at + 10 and runs to the next line feed. A subject on the very first line
// would not be found, and a folded one would be cut at its first line.
std::vector<std::string> MboxSubjects(const std::string& mbox) {
  std::vector<std::string> subjects;
  for (std::size_t at = mbox.find("\nSubject: "); at != std::string::npos; at = mbox.find("\nSubject: ", at + 1)) {
    subjects.push_back(mbox.substr(at + 10, mbox.find('\n', at + 1) - at - 10));
  }
  return subjects;
}

// libical reads the file as one calendar with this many events.
void ExpectCalendarWithEvents(const fs::path& path, int events) {
  const std::string text = ReadFile(path);
  // rfind with position 0 tries only the start of the text, which makes it a prefix test.
  EXPECT_EQ(text.rfind("BEGIN:VCALENDAR\r\n", 0), 0u) << path;
  // 17 is the length of the expected tail: 13 characters of END:VCALENDAR and two line breaks of 2
  // each.
  EXPECT_EQ(text.substr(text.size() - 17), "\r\nEND:VCALENDAR\r\n") << path;
  EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos) << "no empty line in " << path;
#if defined(TESSALY_HAVE_LIBICAL)
  icalcomponent* root = icalparser_parse_string(text.c_str());
  // Leaves only this helper, before root is used; the calling test goes on with a recorded
  // failure.
  ASSERT_NE(root, nullptr) << path;
  // Counts direct children of the root only, so events nested anywhere else do not add to the
  // number.
  EXPECT_EQ(icalcomponent_count_components(root, ICAL_VEVENT_COMPONENT), events) << path;
  icalcomponent_free(root);
#else
  // Without libical the events are only counted as text, and the syntax of the file goes
  // unchecked.
  EXPECT_EQ(Count(text, "BEGIN:VEVENT"), events);
#endif
}

// Long iCalendar lines are folded in the file, so a phrase could be split by a line break;
// searches run on this joined text instead. Every line ends in a bare line feed, which lets a test
// anchor a phrase at the end of its line.
std::string UnfoldedFile(const fs::path& path) {
  std::string unfolded;
  for (const std::string& line : ical_test::UnfoldedLines(ReadFile(path))) unfolded += line + "\n";
  return unfolded;
}

// Gives each test a store with one empty calendar folder and the means to fill and export it.
class IcsExportTest : public FolderExportTest {
 protected:
  void SetUp() override {
    // Must come first, as the next line already uses store.
    FolderExportTest::SetUp();
    calendar = &store->Root().AddFolder(u"Calendar", u"IPF.Appointment");
  }

  // Adds a single event with a sender and two times, 09:00 and 10:00 on 4 May 2026. The message is
  // returned by reference so that a test can go on to add attachments, faults or a recurrence.
  memory::Message& AddEvent(memory::Folder& folder, const char16_t* subject) {
    return folder.AddMessage()
        .Set(PR_SUBJECT_W, subject)
        .Set(PR_SENDER_NAME_W, u"Ann")
        .Set(PR_MESSAGE_CLASS_W, u"IPM.Appointment")
        .SetNamed(PSETID_Appointment, 0x820D, PT_SYSTIME, ical_test::FileTimeOf(2026, 5, 4, 9, 0))
        .SetNamed(PSETID_Appointment, 0x820E, PT_SYSTIME, ical_test::FileTimeOf(2026, 5, 4, 10, 0));
  }
  memory::Message& AddWeeklyEvent(memory::Folder& folder, const char16_t* subject) {
    SeriesBlob series;
    series.specific[0] = 0x02;
    series.startDate = LocalMinutes(2026, 5, 4);
    series.endDate = 0x5AE980DF;
    // Offsets are minutes from midnight in the zone of the series: 11 * 60 = 660 is 11:00. Berlin
    // is two hours ahead of UTC in May, so this is the same moment as the 09:00 passed to
    // MakeRecurring below; change both together.
    series.startTimeOffset = 11 * 60;
    series.endTimeOffset = 12 * 60;
    auto& item = AddEvent(folder, subject);
    ical_test::MakeRecurring(item, BuildAppointmentRecurrence(series), ical_test::ZoneRecord("Europe/Berlin"),
                             u"W. Europe Standard Time", ical_test::FileTimeOf(2026, 5, 4, 9, 0),
                             ical_test::FileTimeOf(2026, 5, 4, 10, 0));
    return item;
  }

  ExportResult Export(MAPIFolder& folder) { return ExportAs(FolderFormat::kCalendar, folder); }

  memory::Folder* calendar = nullptr;
  // An alias into the numbers the export works with, so a test reads the counter as the export
  // left it. It holds the next number to give.
  std::uint32_t& calendarSuffix = numbers.calendarSuffix;
};

// An event whose reference mail cannot carry its attachment, one that does not open: the event
// and its mail are written, and the log, the report and the folder's losses say what is missing.
TEST_F(IcsExportTest, APartOfAnEventThatCannotBeReadIsCountedAndTold) {
  memory::Message& event = AddEvent(*calendar, u"Plan");
  event.AddAttachment(u"agenda.txt", Bytes{'a'});
  // The fault is set on this one message; Review keeps a readable attachment and serves as the
  // counterexample below.
  event.Faults().FailCall("OpenAttach", MAPI_E_CORRUPT_DATA);
  AddEvent(*calendar, u"Review").AddAttachment(u"notes.txt", Bytes{'n'});
  ASSERT_EQ(Export(Open().Folder(u"Calendar")), ExportResult::Completed);
  // An event that lost a part still counts as converted; the loss shows only in nestedItemsLost.
  EXPECT_EQ(counted, 2);
  EXPECT_EQ(nestedItemsLost, 1u);
  EXPECT_NE(Log().find("Converted without 1 part that could not be read : From : Ann Subject : Plan\r\n"),
            std::string::npos)
      << Log();
  EXPECT_EQ(Log().find("could not be read : From : Ann Subject : Review"), std::string::npos) << Log();
  EXPECT_NE(report.find("\r\nSubject : Plan\r\nConverted without 1 part that could not be read."), std::string::npos)
      << report;
  EXPECT_NE(ReadFile(Out() / "Calendar.mbox").find("notes.txt"), std::string::npos);
}

TEST_F(IcsExportTest, MboxReferencesAndOneFilePerEvent) {
  AddEvent(*calendar, u"Plan: Q3");
  AddEvent(*calendar, u"Review");
  ASSERT_EQ(Export(Open().Folder(u"Calendar")), ExportResult::Completed);
  // The colon becomes an underscore in the file name, while the mail subject checked below keeps
  // it.
  EXPECT_EQ(FilesBelow(Out()),
            (std::vector<std::string>{"Calendar.mbox", "Events/Plan_ Q3_0.ics", "Events/Review_1.ics"}));
  ExpectCalendarWithEvents(Out() / "Events/Plan_ Q3_0.ics", 1);
  EXPECT_EQ(MboxSubjects(ReadFile(Out() / "Calendar.mbox")),
            (std::vector<std::string>{"CalRef ID #77.0 - Plan: Q3", "CalRef ID #77.1 - Review"}));
  const auto lines = ical_test::UnfoldedLines(ReadFile(Out() / "Events/Review_1.ics"));
  const auto description = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("DESCRIPTION:", 0) == 0;
  });
  // Stops here when no line matched, since the iterator is dereferenced next.
  ASSERT_NE(description, lines.end());
  // The doubled backslash puts a backslash and an n into the file, the iCalendar escape for a line
  // break. The events have no body, so the note is the whole description.
  EXPECT_EQ(*description,
            "DESCRIPTION:\\n NOTE : Addition information about this event is saved in Calendar.mbox with subject "
            "CalRef ID #77.1");
  EXPECT_EQ(counted, 2);
  EXPECT_NE(Log().find("Converted Items Count : 2\r\nSaved in : " + (Out() / "Events").string() +
                       "\r\nCalendar References Saved in : " + Out().string() + "\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(report.find("\r\nCalendar Event :\r\n From : Ann\r\nSubject : Review"), std::string::npos);
}

TEST_F(IcsExportTest, EmlReferencesAreOneFilePerEvent) {
  settings.MailFormat = MailFormatType::kExportFormatEML;
  AddEvent(*calendar, u"Plan");
  // Both events share a subject on purpose: only the numbers 0 and 1 keep their files apart.
  AddEvent(*calendar, u"Plan");
  ASSERT_EQ(Export(Open().Folder(u"Calendar")), ExportResult::Completed);
  EXPECT_EQ(FilesBelow(Out()),
            (std::vector<std::string>{"Calendar_References/CalRef ID #77.0 - Plan.eml",
                                      "Calendar_References/CalRef ID #77.1 - Plan.eml", "Events/Plan_0.ics",
                                      "Events/Plan_1.ics"}));
  const std::string mail = ReadFile(Out() / "Calendar_References/CalRef ID #77.1 - Plan.eml");
  EXPECT_NE(mail.find("\r\nSubject: CalRef ID #77.1 - Plan\r\n"), std::string::npos);
  EXPECT_NE(UnfoldedFile(Out() / "Events/Plan_1.ics").find("saved in Calendar_References Folder with subject"),
            std::string::npos);
}

TEST_F(IcsExportTest, MergedFileHoldsEveryEventAndEachZoneOnce) {
  settings.MergeCalendarEvents = true;
  AddWeeklyEvent(*calendar, u"One");
  AddWeeklyEvent(*calendar, u"Two");
  AddEvent(*calendar, u"Three");
  auto& empty = store->Root().AddFolder(u"Holidays", u"IPF.Appointment");
  (void)empty;
  ASSERT_EQ(Export(Open().Folder(u"Calendar")), ExportResult::Completed);
  const std::string merged = ReadFile(Out() / "Calendar_Events.ics");
  ExpectCalendarWithEvents(Out() / "Calendar_Events.ics", 3);
  EXPECT_EQ(Count(merged, "BEGIN:VCALENDAR"), 1);
  // Both weekly events use the same zone, yet its definition is written once.
  EXPECT_EQ(Count(merged, "BEGIN:VTIMEZONE"), 1);
  EXPECT_EQ(Count(merged, "\r\nEND:VEVENT\r\n"), 3);
  // Two, not three: the single event Three does not start with this zoned time.
  EXPECT_EQ(Count(merged, "DTSTART;TZID=\"W. Europe Standard Time\":20260504T110000"), 2);

  // The next export writes to the same merged file name, so the first result is cleared away to
  // leave only what the empty folder produces.
  fs::remove(Out() / "Calendar_Events.ics");
  fs::remove(Out() / "Calendar.mbox");
  ASSERT_EQ(Export(Open().Folder(u"Holidays")), ExportResult::Completed);
  // A folder without events still gets a complete calendar, with neither events nor zones in it.
  EXPECT_EQ(ReadFile(Out() / "Calendar_Events.ics"),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Brackwater//Pro//EN\r\nEND:VCALENDAR\r\n");
}

TEST_F(IcsExportTest, EventNumbersRunAcrossFolders) {
  settings.PreserveFolderHierarchy = true;
  AddEvent(*calendar, u"A");
  AddEvent(store->Root().AddFolder(u"Team", u"IPF.Appointment"), u"B");
  ASSERT_EQ(Export(Open().Folder(u"Calendar")), ExportResult::Completed);
  ASSERT_EQ(Export(Open().Folder(u"Team")), ExportResult::Completed);
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"archive.pst/Personal Folders/Calendar/Calendar.mbox",
                                                         "archive.pst/Personal Folders/Calendar/Events/A_0.ics",
                                                         "archive.pst/Personal Folders/Team/Events/B_1.ics",
                                                         "archive.pst/Personal Folders/Team/Team.mbox"}));
  EXPECT_EQ(MboxSubjects(ReadFile(Out() / "archive.pst/Personal Folders/Team/Team.mbox")),
            std::vector<std::string>{"CalRef ID #77.1 - B"});
  // A took 0 and B took 1, so 2 is next.
  EXPECT_EQ(calendarSuffix, 2u);
}

TEST_F(IcsExportTest, EntouragePackageLayout) {
  settings.ExportPacking = ExportPackingType::kMSEntourageArchive;
  settings.MergeCalendarEvents = true;
  settings.PreserveFolderHierarchy = true;
  AddEvent(*calendar, u"A");
  AddEvent(*calendar, u"B");
  ASSERT_EQ(Export(Open().Folder(u"Calendar")), ExportResult::Completed);
  // The export switches merging off in the settings object itself, because the package holds one
  // file per event.
  EXPECT_FALSE(settings.MergeCalendarEvents);
  const std::string first = Utf8(Utilities::EntourageItemName(Utilities::kCalendarItemTemplate, 0));
  const std::string second = Utf8(Utilities::EntourageItemName(Utilities::kCalendarItemTemplate, 1));
  const std::string mail = "Mail/archive.pst/Personal Folders/Calendar/";
  // Events lie directly under Calendar with names from a template, and only the mails keep the
  // folder path. Each file has a companion whose name begins with "._".
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"Calendar/._" + first, "Calendar/._" + second,
                                                         "Calendar/" + first, "Calendar/" + second,
                                                         mail + "._Calendar.mbox", mail + "Calendar.mbox"}));
  EXPECT_EQ(ReadFile(Out() / "Calendar" / ("._" + first)), PartBytes(Resources::PackagePart::kCalendarCompanion));
  EXPECT_EQ(ReadFile(Out() / (mail + "._Calendar.mbox")), PartBytes(Resources::PackagePart::kMboxCompanion));
  ExpectCalendarWithEvents(Out() / "Calendar" / second, 1);
  const std::string unfolded = UnfoldedFile(Out() / "Calendar" / second);
  // Four backslashes here are two in the file, which is one escaped backslash in iCalendar text.
  // The final line feed comes from UnfoldedFile and keeps 77.1 from matching 77.10.
  EXPECT_NE(unfolded.find("saved in [ Imported Mails ] \\\\ archive.pst\\\\Personal Folders\\\\Calendar with "
                          "subject CalRef ID #77.1\n"),
            std::string::npos)
      << unfolded;
  EXPECT_EQ(MboxSubjects(ReadFile(Out() / (mail + "Calendar.mbox"))).size(), 2u);
}

TEST_F(IcsExportTest, CancelAfterTheFirstEvent) {
  cancelAfter = 1;
  AddEvent(*calendar, u"A");
  AddEvent(*calendar, u"B");
  AddEvent(*calendar, u"C");
  EXPECT_EQ(Export(Open().Folder(u"Calendar")), ExportResult::Canceled);
  // The first event is complete with its reference mail, and B and C leave nothing behind.
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"Calendar.mbox", "Events/A_0.ics"}));
  EXPECT_EQ(MboxSubjects(ReadFile(Out() / "Calendar.mbox")).size(), 1u);
  EXPECT_EQ(calendarSuffix, 1u);
}

TEST_F(IcsExportTest, ReferenceFileThatCannotBeOpenedFailsTheFolder) {
  AddEvent(*calendar, u"A");
  // A directory under the mbox's name makes opening that file fail.
  fs::create_directories(Out() / "Calendar.mbox");
  EXPECT_EQ(Export(Open().Folder(u"Calendar")), ExportResult::Failed);
  EXPECT_EQ(counted, 0);
  // No event was started, so no number is used up.
  EXPECT_EQ(calendarSuffix, 0u);
  EXPECT_NE(Log().find("Converted Items Count : 0\r\n"), std::string::npos);
  // 8 is the length of FAILED with its line break.
  EXPECT_EQ(Log().substr(Log().size() - 8), "FAILED\r\n");
}

// "Saved in" names an absolute path, as the other exporters' lines do, whatever the host gave.
TEST_F(IcsExportTest, SavedInLinesAreAbsolute) {
  AddEvent(*calendar, u"A");
  const fs::path before = fs::current_path();
  fs::current_path(Out());
  settings.OutputFolderPath = std::u16string(1, u'.');
  // The result is kept and checked later: a failing ASSERT returns at once, and the working
  // directory, which belongs to the whole process, has to be restored before that.
  const ExportResult result = Export(Open().Folder(u"Calendar"));
  fs::current_path(before);
  ASSERT_EQ(result, ExportResult::Completed);
  std::string events = "Saved in : ";
  // The path is made absolute but not normalized, so the "." stays in the middle.
  events.append((Out() / "." / "Events").string()).append("\r\n");
  std::string references = "Calendar References Saved in : ";
  references.append((Out() / ".").string()).append("\r\n");
  EXPECT_NE(Log().find(events), std::string::npos) << Log();
  EXPECT_NE(Log().find(references), std::string::npos) << Log();
}

// The host's fallback name is kept as EML and VCF keep it, not cut at 60 characters.
TEST_F(IcsExportTest, FallbackNameKeepsItsLength) {
  AddEvent(*calendar, u"A");
  // A directory occupies the event's regular name, which forces the fallback name. The event
  // number is still appended to it.
  fs::create_directories(Out() / "Events" / "A_0.ics");
  settings.CompromisedFileName = std::u16string(100, u'u');
  ASSERT_EQ(Export(Open().Folder(u"Calendar")), ExportResult::Completed);
  EXPECT_TRUE(fs::exists(Out() / "Events" / (std::string(100, 'u') + "_0.ics")));
}

// Through the agent, as a host runs it.
TEST_F(IcsExportTest, RunNumbersEventsAcrossFoldersWithOneRunIdentifier) {
  AddEvent(*calendar, u"A");
  AddEvent(*calendar, u"B");
  AddEvent(store->Root().AddFolder(u"Team", u"IPF.Appointment"), u"C");
  OpenedStore& pst = Open();
  Select({&pst.Folder(u"Calendar"), &pst.Folder(u"Team")});
  settings.PreserveFolderHierarchy = true;
  ASSERT_EQ(Run(), ExportResult::Completed) << Log();
  const fs::path base = Out() / "archive.pst/Personal Folders";
  EXPECT_TRUE(fs::exists(base / "Calendar/Events/A_0.ics"));
  EXPECT_TRUE(fs::exists(base / "Calendar/Events/B_1.ics"));
  EXPECT_TRUE(fs::exists(base / "Team/Events/C_2.ics"));
  const auto first = MboxSubjects(ReadFile(base / "Calendar/Calendar.mbox"));
  const auto second = MboxSubjects(ReadFile(base / "Team/Team.mbox"));
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 1u);
  // Cuts after the first dot, so "CalRef ID #77.0 - A" would give "CalRef ID #77.". The identifier
  // is read from the output because the agent's run supplies it, and the other subjects must then
  // repeat it.
  const std::string runId = first[0].substr(0, first[0].find('.') + 1);
  EXPECT_EQ(runId.rfind("CalRef ID #", 0), 0u);
  EXPECT_EQ(first[1], runId + "1 - B");
  EXPECT_EQ(second[0], runId + "2 - C");

  // A second run starts the numbers again.
  fs::remove_all(Out() / "archive.pst");
  // The earlier output is gone, so A_0.ics can only come from this run; with numbers running on, A
  // would have become A_3.ics.
  ASSERT_EQ(Run(), ExportResult::Completed);
  EXPECT_TRUE(fs::exists(base / "Calendar/Events/A_0.ics"));
}

TEST_F(IcsExportTest, RunIntoAnEntouragePackage) {
  settings.ExportPacking = ExportPackingType::kMSEntourageArchive;
  settings.MergeCalendarEvents = true;
  AddWeeklyEvent(*calendar, u"A");
  OpenedStore& pst = Open();
  Select({&pst.Folder(u"Calendar")});
  ASSERT_EQ(Run(), ExportResult::Completed) << Log();
  EXPECT_FALSE(settings.MergeCalendarEvents);
  const std::string item = Utf8(Utilities::EntourageItemName(Utilities::kCalendarItemTemplate, 0));
  ExpectCalendarWithEvents(Out() / "Calendar" / item, 1);
  EXPECT_TRUE(fs::exists(Out() / "Calendar" / ("._" + item)));
  // PreserveFolderHierarchy is not set here, yet the mails in a package lie under their folder
  // path.
  const fs::path references = Out() / "Mail/archive.pst/Personal Folders/Calendar";
  EXPECT_EQ(MboxSubjects(ReadFile(references / "Calendar.mbox")).size(), 1u);
  EXPECT_TRUE(fs::exists(references / "._Calendar.mbox"));
  EXPECT_NE(UnfoldedFile(Out() / "Calendar" / item).find("saved in [ Imported Mails ] \\\\ archive.pst"),
            std::string::npos);
}

TEST_F(IcsExportTest, RunCanceledAfterTheFirstEvent) {
  AddEvent(*calendar, u"A");
  AddEvent(*calendar, u"B");
  OpenedStore& pst = Open();
  Select({&pst.Folder(u"Calendar")});
  // From another thread in a host; here while the first event is on its way.
  presenter.onMessage = [this](const std::string& message) {
    // Cancel does not cut off the event being written: A still gets its file and its reference
    // mail, and B is not begun.
    if (message.find("Calendar Event") != std::string::npos) agent->Cancel();
  };
  EXPECT_EQ(Run(), ExportResult::Canceled);
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"Calendar.mbox", "Events/A_0.ics"}));
  EXPECT_EQ(MboxSubjects(ReadFile(Out() / "Calendar.mbox")).size(), 1u);
}

}  // namespace
}  // namespace Morwick::testing
