// The calendar folders of real store files: every item becomes one event, and every calendar
// written reads whole in libical, python icalendar and ical.js as their users run them.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "export/export_testutil.h"
#include "export/folder_hierarchy.h"
#include "export/folder_export_run.h"
#include "export/folder_formats.h"
#include "mapi/enums.h"
#include "mapi/mapi_access_error.h"
#include "mapi/store_file_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "writers/ical/calendar_readers_testutil.h"

#if defined(TESSALY_HAVE_LIBICAL)
#include <libical/ical.h>
#endif

namespace Morwick::testing {
namespace {

// Expanding every series over these years shows that each reader can expand it.
constexpr std::int64_t kYear2000 = 946684800;
// Both limits are Unix seconds at 1 January, UTC. Between them lie 35 years of 365 days and nine
// leap days: 12784 days of 86400 seconds, added to 946684800.
constexpr std::int64_t kYear2035 = 2051222400;

// Runs once per sample path. The fixture holds the open store because the test works with plain
// folder pointers obtained from it.
class IcsSampleExport : public ExportTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void TearDown() override {
    // The store is let go before the base class tears down what the test ran in.
    file.reset();
    ExportTest::TearDown();
  }

  // Every calendar folder of the file.
  std::vector<MAPIFolder*> CalendarFolders(const fs::path& path) {
    file = StoreFile::Open(path);
    EXPECT_NE(file, nullptr) << path;
    std::vector<MAPIFolder*> calendars;
    // EXPECT_NE records the failure but does not stop, so the empty list goes back and the test
    // ends at its check for a positive item count.
    if (!file) return calendars;
    for (MAPIFolder* folder : file->Folders())
      if (folder->DefaultItemType() == ContainerClass::Appointment) calendars.push_back(folder);
    return calendars;
  }

  std::unique_ptr<StoreFile> file;
};

// How many VEVENTs libical finds, each without a property it had to refuse.
int LibicalEvents(const std::string& name, const std::string& text) {
  // Stays 0 when libical is not built in; the caller's comparison with this count is compiled out
  // under the same condition.
  int events = 0;
#if defined(TESSALY_HAVE_LIBICAL)
  icalcomponent* calendar = icalparser_parse_string(text.c_str());
  EXPECT_NE(calendar, nullptr) << name;
  // ASSERT macros need a function returning void, so the null case is left by hand after the
  // recorded failure.
  if (calendar == nullptr) return 0;
  events = icalcomponent_count_components(calendar, ICAL_VEVENT_COMPONENT);
  for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event != nullptr;
       event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    // libical keeps a calendar it can partly parse and marks what it refused with error
    // properties, so a successful parse alone would prove little.
    EXPECT_EQ(icalcomponent_count_errors(event), 0) << name << "\n" << icalcomponent_as_ical_string(event);
  }
  icalcomponent_free(calendar);
#else
  (void)name;
  (void)text;
#endif
  return events;
}

// Lines as strict readers want them: none empty, none over 75 octets.
void ExpectWellFormedLines(const std::string& name, const std::string& text) {
  // For "AB\r\nCD\r\n" the ends are found at 2 and 6 and start moves to 4, then 8, the text's
  // size. A last line without its break leaves start short of the size. The 75 octets do not
  // include the line break.
  std::size_t start = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    EXPECT_NE(end, start) << name << ": empty line at byte " << start;
    EXPECT_LE(end - start, 75u) << name << ": " << text.substr(start, end - start);
    start = end + 2;
  }
  EXPECT_EQ(start, text.size()) << name << " does not end with a line end";
}

TEST_P(IcsSampleExport, EveryCalendarReadsWholeInEveryReader) {
  const fs::path path = fs::path(TESSALY_TESTDATA_DIR) / GetParam();
  if (!fs::exists(path)) TESSALY_SKIP_OR_FAIL() << "no sample " << path;
  if (!::Morwick::ical_test::HaveIcalJs()) TESSALY_SKIP_OR_FAIL() << "ical.js is not installed (tools/setup.sh)";
  if (!::Morwick::ical_test::HavePythonIcalendar()) TESSALY_SKIP_OR_FAIL() << "python3-icalendar is not installed";
  settings.MergeCalendarEvents = true;
  settings.PreserveFolderHierarchy = true;
  std::vector<MAPIFolder*> calendars;
  calendars = CalendarFolders(path);
  RunNumbers numbers{.refUID = 5};
  // Both suffixes start at the value of kNoSuffix and live outside the loop, so the folders of one
  // file share them.
  std::int32_t storeSuffix = -1;
  std::int32_t pstSuffix = -1;
  std::int32_t items = 0;
  for (MAPIFolder* folder : calendars) {
    // Serves as both directory hooks of the run. Neither a new store nor a new PST file is
    // announced, so no folder asks for a fresh suffixed directory.
    const auto tree = [&](const fs::path& base) {
      return *Utilities::CreateFolderHierarchy(*folder, base, false, storeSuffix, false, pstSuffix);
    };
    // The run is made anew for each folder, while numbers lives on, so the event numbers continue
    // from one folder to the next.
    FolderExportRun run{
        .settings = settings, .numbers = numbers, .folderDirectory = tree, .folderTree = tree, .fileStreamFailMessage = u"FAILED"};
    // This is the count the folder announces, not the count written, so an item that would not
    // open shows up as a difference below.
    items += folder->ContentCount;
    ASSERT_EQ(ExportFolderAs(FolderFormat::kCalendar, run, *folder, presenter, logger), ExportResult::Completed) << Log();
  }
  // Without any item the checks below would pass on nothing; this also catches a store that did
  // not open.
  ASSERT_GT(items, 0);
  // Outside a package no number is skipped and each written event adds one, so equality means
  // every announced item was written.
  EXPECT_EQ(numbers.calendarSuffix, static_cast<std::uint32_t>(items));
  std::cout << "readers: " << ::Morwick::ical_test::ReaderVersions();
  int masters = 0;
  for (const std::string& name : FilesBelow(Out())) {
    if (fs::path(name).extension() != ".ics") continue;
    const std::string text = ReadFile(Out() / name);
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << name;
    ExpectWellFormedLines(name, text);
    const int libicalEvents = LibicalEvents(name, text);
    // Two independent readers get the same file and the same span of years, and each must find as
    // many events as libical.
    for (auto read : {::Morwick::ical_test::ReadWithIcalJs, ::Morwick::ical_test::ReadWithPythonIcalendar}) {
      const auto answer = read(Out() / name, kYear2000, kYear2035);
      EXPECT_TRUE(answer.readable) << name << "\n" << answer.output.substr(0, 2000);
      EXPECT_FALSE(answer.damagedText) << name;
#if defined(TESSALY_HAVE_LIBICAL)
      EXPECT_EQ(static_cast<int>(answer.events.size()), libicalEvents) << name;
#endif
      // Every event has its UID, and an override the UID of a series in the same file.
      for (const auto& event : answer.events) {
        EXPECT_FALSE(event.uid.empty()) << name << ": " << event.summary;
        // "-" stands for an event without a recurrence id, that is a single event or the series
        // itself; only overrides go on to the search for their series.
        if (event.recurrenceId == "-") continue;
        EXPECT_TRUE(std::any_of(answer.events.begin(), answer.events.end(), [&](const auto& e) {
          return e.uid == event.uid && e.recurrenceId == "-";
        })) << name << ": override without its series " << event.summary;
      }
    }
    // Only the list of events matters for this count, not the expansion, so the span is a single
    // second.
    const auto answer = ::Morwick::ical_test::ReadWithIcalJs(Out() / name, 0, 1);
    masters += static_cast<int>(std::count_if(answer.events.begin(), answer.events.end(),
                                              [](const auto& e) { return e.recurrenceId == "-"; }));
  }
  // One series or single event per item; the overrides come on top.
  EXPECT_EQ(masters, items);
}

INSTANTIATE_TEST_SUITE_P(Samples, IcsSampleExport,
                         // The samples that hold events; the cache-file sample holds mail only.
                         ::testing::Values("pst/outlook-mixed.pst", "pst/mixed-contacts-calendar.pst"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names: "pst/outlook-mixed.pst" becomes "outlook_mixed". Samples must
                           // differ in their stem, since test names have to be unique.
                           std::string name = fs::path(info.param).stem().string();
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace Morwick::testing
