// The sample's tasks, journal entries and sticky notes as brackwater writes them, read back by
// ical.js, python icalendar with recurring_ical_events and libical, and counted as `list`
// counts their folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "platform/testing/skip_or_fail_testutil.h"
#include "tools/pstgen/pstgen_sample.h"
#include "tools/pstgen/pstgen_testutil.h"
#include "writers/ical/calendar_readers_testutil.h"
#ifdef TESSALY_HAVE_LIBICAL
#include <libical/ical.h>
#endif

#ifdef BRACKWATER_PATH
namespace Morwick::pstgen::testing {
namespace {

namespace fs = std::filesystem;
using Morwick::ical_test::ReaderAnswer;
using Morwick::ical_test::ReadItem;

// Unix seconds, from 1970 to May 2033, handed to every reader as the span in which to expand
// occurrences. BlobDays is not clipped to this span, so the recurring task's days must all fall
// inside it for the comparisons to hold.
constexpr std::int64_t kWindowStart = 0;
constexpr std::int64_t kWindowEnd = 2000000000;
constexpr std::int64_t kSecondsPerDay = 86400;
// Day 0 of pstgen's day numbers, 1601-01-01, in Unix days.
constexpr std::int64_t kDays1601To1970 = 134774;

// What each item of the sample must read back as: kind, summary, description, start, due,
// status, percent, completed, priority, categories, alarms.
const std::vector<ReadItem>& Expected() {
  // The second field, the UID, stays empty because Describe leaves it out and ExpectEveryItemWhole
  // checks UIDs on their own. Descriptions are compared in escaped form, so "\\n" here is a
  // backslash and an n, not a line break. Eight digits stand for a date alone, while a time ends
  // in Z for UTC.
  static const std::vector<ReadItem> items = {
      {"vtodo", "", "Steuererklärung abgeben", "Belege sammeln.\\n", "", "20240731", "IN-PROCESS", "25", "", "", "", ""},
      {"vtodo", "", "Wochenbericht schreiben", "Jeden Montag an das Team.\\n", "20240902", "20240902", "NEEDS-ACTION",
       "0", "", "", "", ""},
      {"vtodo", "", "Reisekosten einreichen", "Köln, 12. März.\\n", "20240510", "20240515", "COMPLETED", "100",
       "20240513T220000Z", "", "", ""},
      {"vtodo", "", "Call the plumber", "Kitchen tap; ask for Tuesday.\\n", "", "20240620", "NEEDS-ACTION", "0", "",
       "1", "", "20240620T073000Z"},
      {"vjournal", "", "Telefonat mit Ana Ibáñez", "Telefonat mit Ana Ibáñez\\n", "20240311T140000Z", "", "", "", "",
       "", "Phone call", ""},
      {"vjournal", "", "Projekt-Kickoff, Raum 3.14", "Projekt-Kickoff, Raum 3.14\\n", "20240312T090000Z", "", "", "",
       "", "", "Meeting", ""},
  };
  return items;
}

// Joins the compared fields into one string, so items can be ordered in a multiset and a mismatch
// prints readably. The UID is left out since no expected value exists for it.
std::string Describe(const ReadItem& i) {
  return i.kind + "|" + i.summary + "|" + i.description + "|" + i.start + "|" + i.due + "|" + i.status + "|" +
         i.percent + "|" + i.completed + "|" + i.priority + "|" + i.categories + "|" + i.alarms;
}

std::vector<fs::path> IcsFiles(const fs::path& dir) {
  std::vector<fs::path> files;
  // The word is looked for in the whole path, not just the file name, so a `dir` that itself
  // contains "Calendar" would yield nothing. The walk has no fixed order, so callers must sort
  // what they gather or compare it without regard to order.
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.path().extension() == ".ics" && entry.path().string().find("Calendar") == std::string::npos)
      files.push_back(entry.path());
  return files;
}

// The sample exported once per layout; a folder per run.
class PstgenTasks : public ::testing::Test {
 protected:
  // Runs once for the suite; the tests then share these exports and must leave them unchanged.
  // Each run gets its own folder and a log beside it, "out" with "out.log" and "out--merge-events"
  // with "out--merge-events.log". TheSummaryCountsWhatListShows reads the first log again.
  static void SetUpTestSuite() {
    dir_ = new fs::path(ScratchFolder("tasks"));
    const fs::path store = WriteSample(*dir_, "sample.pst");
    for (const char* options : {"", "--merge-events"}) {
      const fs::path out = *dir_ / (std::string("out") + options);
      const int status = RunCommand(std::string(BRACKWATER_PATH) + " export " + options + " -o " + Quoted(out) + " " +
                                        Quoted(store),
                                    out.string() + ".log");
      ASSERT_EQ(status, 0) << ReadAll(out.string() + ".log");
    }
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
  }
  // Builds the same name as SetUpTestSuite, so `options` must be one of the strings exported
  // there, spelled the same way.
  static fs::path Out(const std::string& options) { return *dir_ / ("out" + options); }
  // Owned by the suite: set in SetUpTestSuite, deleted in TearDownTestSuite, and null before that.
  static fs::path* dir_;
};
fs::path* PstgenTasks::dir_ = nullptr;

// Pools the items of all files under `out` before comparing, so the check does not depend on how
// the layout spreads items over files. `read` is any callable that takes a file and the window and
// gives a ReaderAnswer.
template <class Read>
void ExpectEveryItemWhole(const fs::path& out, Read read, const char* reader) {
  // A multiset keeps duplicates, so an item exported twice shows up as a difference; a plain set
  // would hide it.
  std::multiset<std::string> got;
  std::set<std::string> uids;
  for (const fs::path& file : IcsFiles(out)) {
    const ReaderAnswer answer = read(file, kWindowStart, kWindowEnd);
    EXPECT_TRUE(answer.readable && !answer.damagedText) << reader << " " << file << "\n" << answer.output;
    for (const ReadItem& item : answer.items) {
      got.insert(Describe(item));
      uids.insert(item.uid);
    }
  }
  std::multiset<std::string> expected;
  for (const ReadItem& item : Expected()) expected.insert(Describe(item));
  EXPECT_EQ(got, expected) << reader << " in " << out;
  // The set folds equal UIDs together: if two of the six items shared one, it would hold five and
  // fail.
  EXPECT_EQ(uids.size(), Expected().size()) << reader << ": every item its own UID";
}

TEST_F(PstgenTasks, EveryTaskAndJournalEntryIsReadBackWholeByIcalJs) {
  if (!Morwick::ical_test::HaveIcalJs()) TESSALY_SKIP_OR_FAIL() << "ical.js is not installed (tools/setup.sh)";
  for (const char* options : {"", "--merge-events"})
    ExpectEveryItemWhole(Out(options), Morwick::ical_test::ReadWithIcalJs, "ical.js");
}

TEST_F(PstgenTasks, EveryTaskAndJournalEntryIsReadBackWholeByPythonIcalendar) {
  if (!Morwick::ical_test::HavePythonIcalendar())
    TESSALY_SKIP_OR_FAIL() << "python3-icalendar or python3-recurring-ical-events is not installed";
  for (const char* options : {"", "--merge-events"})
    ExpectEveryItemWhole(Out(options), Morwick::ical_test::ReadWithPythonIcalendar, "python icalendar");
}

// The days the recurring task's blob gives, as Unix seconds of their midnights.
std::vector<std::int64_t> BlobDays() {
  // The pattern's day numbers count from 1601, so the offset is taken off before scaling to
  // seconds. For 2024-09-02, day 154742 less 134774 is 19968, which times 86400 gives 1725235200.
  std::vector<std::int64_t> days;
  for (std::int64_t day : PatternDays(SampleRecurringTask(), SIZE_MAX))
    days.push_back((day - kDays1601To1970) * kSecondsPerDay);
  return days;
}

// Picks the task's occurrences by summary, which needs the UTF-16 subject turned into UTF-8 first.
// Repeated starts are kept, so a day expanded twice makes the result differ from BlobDays.
template <class Read>
std::vector<std::int64_t> RecurringStarts(const fs::path& out, Read read) {
  const std::string subject = Utf8(SampleRecurringTask().subject);
  std::vector<std::int64_t> starts;
  for (const fs::path& file : IcsFiles(out))
    for (const auto& occurrence : read(file, kWindowStart, kWindowEnd).occurrences)
      if (occurrence.summary == subject) starts.push_back(occurrence.start);
  std::sort(starts.begin(), starts.end());
  return starts;
}

TEST_F(PstgenTasks, TheRecurringTaskExpandsToTheDaysOfItsBlob) {
  if (!Morwick::ical_test::HaveIcalJs() || !Morwick::ical_test::HavePythonIcalendar())
    TESSALY_SKIP_OR_FAIL() << "ical.js or python icalendar is not installed";
  // Pins the number of days first, so that the comparisons below cannot pass on two empty lists.
  ASSERT_EQ(BlobDays().size(), SampleRecurringTask().count);
  for (const char* options : {"", "--merge-events"}) {
    EXPECT_EQ(RecurringStarts(Out(options), Morwick::ical_test::ReadWithIcalJs), BlobDays()) << options;
    EXPECT_EQ(RecurringStarts(Out(options), Morwick::ical_test::ReadWithPythonIcalendar), BlobDays()) << options;
  }
}

#ifdef TESSALY_HAVE_LIBICAL
// libical takes every file whole and finds the same to-dos, entries and recurring days.
TEST_F(PstgenTasks, LibicalReadsEveryFileAndExpandsTheRecurringTask) {
  std::map<std::string, int> kinds;
  std::vector<std::int64_t> starts;
  for (const fs::path& file : IcsFiles(Out(""))) {
    const std::string text = ReadAll(file);
    icalcomponent* calendar = icalparser_parse_string(text.c_str());
    ASSERT_NE(calendar, nullptr) << file;
    // libical can return a tree even for text it partly rejects, marking the bad places inside it,
    // so a non-null result alone does not prove a whole read.
    EXPECT_EQ(icalcomponent_count_errors(calendar), 0) << file << "\n" << text;
    for (icalcomponent_kind kind : {ICAL_VTODO_COMPONENT, ICAL_VJOURNAL_COMPONENT}) {
      // The first and next calls keep their position inside `calendar`, so another walk over its
      // components must not be started within this loop.
      for (icalcomponent* c = icalcomponent_get_first_component(calendar, kind); c != nullptr;
           c = icalcomponent_get_next_component(calendar, kind)) {
        ++kinds[icalcomponent_kind_to_string(kind)];
        icalproperty* rrule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
        if (rrule == nullptr) continue;
        const icaltimetype start = icalcomponent_get_dtstart(c);
        icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rrule), start);
        // A null time marks the end of the rule. A date without a time converts to midnight UTC,
        // the same form as BlobDays.
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it))
          starts.push_back(static_cast<std::int64_t>(icaltime_as_timet(t)));
        icalrecur_iterator_free(it);
      }
    }
    // The parsed tree belongs to the caller, and `c` and `rrule` point into it, so it is freed
    // only after both kinds are walked.
    icalcomponent_free(calendar);
  }
  EXPECT_EQ(kinds["VTODO"], 4);
  EXPECT_EQ(kinds["VJOURNAL"], 2);
  // `starts` is neither sorted nor filtered by summary, so this also fails if any other to-do or
  // journal entry carries an RRULE.
  EXPECT_EQ(starts, BlobDays());
}
#endif

// Each note is one UTF-8 file of its text, whatever code page the store kept it in.
TEST_F(PstgenTasks, EveryNoteIsATextFileNamedAfterItsFirstLine) {
  const fs::path notes = Out("") / "sample.pst" / "Tessaly sample" / "Notes";
  // The colon of the first line becomes an underscore in the file name but stays in the text.
  // ReadAll opens files as binary, so the CRLF line ends are compared too.
  const std::map<std::string, std::string> expected = {
      {"Einkauf_ Käse, Brötchen.txt", "Einkauf: Käse, Brötchen\r\nund Milch"},
      {"Позвонить Олегу.txt", "Позвонить Олегу\r\nв пятницу"},
  };
  std::map<std::string, std::string> got;
  for (const auto& entry : fs::directory_iterator(notes)) got[entry.path().filename().string()] = ReadAll(entry.path());
  // Comparing whole maps also catches a surplus file in the folder.
  EXPECT_EQ(got, expected);
}

int ListedItems(const std::string& listing, const std::string& type) {
  int total = 0;
  std::stringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::stringstream fields(line);
    int count = 0;
    std::string kind;
    // Only lines that start with a number and then the wanted word count; a heading fails the
    // number read and is passed over. Several folders of one kind add up.
    if (fields >> count >> kind && kind == type) total += count;
  }
  return total;
}

// The summary counts by kind what `list` shows for those folders; --skip-tasks leaves them
// and says how many items stay behind.
TEST_F(PstgenTasks, TheSummaryCountsWhatListShows) {
  const fs::path store = *dir_ / "sample.pst";
  ASSERT_EQ(RunCommand(std::string(BRACKWATER_PATH) + " list " + Quoted(store), *dir_ / "list.log"), 0);
  const std::string listing = ReadAll(*dir_ / "list.log");
  const int tasks = ListedItems(listing, "tasks");
  const int journal = ListedItems(listing, "journal");
  const int notes = ListedItems(listing, "notes");
  EXPECT_EQ(tasks, 4);
  EXPECT_EQ(journal, 2);
  EXPECT_EQ(notes, 2);
  const std::string summary = ReadAll(Out("").string() + ".log");
  // With the sample's numbers this is "4 tasks, 2 journal entries, 2 notes from 1 file".
  const std::string counts = std::to_string(tasks) + " tasks, " + std::to_string(journal) + " journal entries, " +
                             std::to_string(notes) + " notes from 1 file";
  EXPECT_NE(summary.find(counts), std::string::npos) << summary;

  const fs::path skipped = *dir_ / "skipped";
  ASSERT_EQ(RunCommand(std::string(BRACKWATER_PATH) + " export --skip-tasks -o " + Quoted(skipped) + " " +
                           Quoted(store),
                       *dir_ / "skipped.log"),
            0);
  const std::string log = ReadAll(*dir_ / "skipped.log");
  // The three kinds are added into one number, 4 + 2 + 2 = 8 items.
  EXPECT_NE(log.find("not exported: " + std::to_string(tasks + journal + notes) +
                     " items in 3 journal, task or sticky-note folders"),
            std::string::npos)
      << log;
  // The leading space and the plural matter: the message above contains "task or" and must not
  // match, while a summary that still said "0 tasks" would.
  EXPECT_EQ(log.find(" tasks"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(skipped / "sample.pst" / "Tessaly sample" / "Tasks")) << log;
}

}  // namespace
}  // namespace Morwick::pstgen::testing
#endif
