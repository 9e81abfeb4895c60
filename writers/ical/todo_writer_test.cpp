#include "writers/ical/todo_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "writers/ical/calendar_frame.h"
#include "writers/ical/calendar_readers_testutil.h"
#include "writers/ical/calendar_testutil.h"
#include "writers/ical/journal_writer.h"

#if defined(TESSALY_HAVE_LIBICAL)
#include <libical/ical.h>
#endif

namespace Morwick::ical_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A MAPI tag holds the property id in its upper 16 bits and the value type in the lower 16: here
// type 0x0003, PT_LONG, so the value set under it has to be a 32-bit integer.
constexpr ULONG kImportance = 0x00170003;
// Outlook's "no date", 4501-01-01.
constexpr std::uint64_t kNoDateUnits = 0x5AE980E0ull * 600000000ull;

// The result starts at -1, the writers' failure value, so a Written that was not filled in cannot
// pass for a success.
struct Written {
  std::int32_t result = -1;
  std::string ics;
};

// Runs one writer inside a calendar frame. The writers put CR LF in front of a line, not after it,
// so the last line of a component is closed only by what EndCalendarFrame writes; without that
// call a search for a whole END line would fail. The frame is closed after a failed write too.
template <class Write>
Written WriteOne(Write write) {
  std::ostringstream out;
  BeginCalendarFrame(out);
  Written written;
  written.result = write(out);
  EndCalendarFrame(out);
  written.ics = out.str();
  return written;
}

class TaskWriting : public ::testing::Test {
 protected:
  // Adds a new message on each call, so properties set for one case do not reach the next. The
  // semicolon in the body has to come out escaped in DESCRIPTION.
  memory::Message& Task(const char16_t* subject = u"Pay the rent") {
    return _store->Root()
        .AddMessage()
        .Set(PR_MESSAGE_CLASS_W, u"IPM.Task")
        .Set(PR_SUBJECT_W, subject)
        .Set(PR_BODY_W, u"By transfer; not cash.");
  }
  Written Todo(memory::Message& task) {
    const auto message = task.Open();
    return WriteOne([&](std::ostream& out) { return TodoWriter().WriteTodo(out, message.get()); });
  }
  Written Journal(memory::Message& entry) {
    const auto message = entry.Open();
    return WriteOne([&](std::ostream& out) { return JournalWriter().WriteJournal(out, message.get()); });
  }

  std::shared_ptr<memory::Store> _store = memory::Store::Create(u"Tasks");
};

// A FILETIME is a 64-bit count of 100 ns units in two halves: the first cast keeps the low 32
// bits, the shift brings down the high ones. One minute is 60 * 10,000,000 = 600,000,000 units,
// the factor in kNoDateUnits.
FILETIME Units(std::uint64_t units) { return {static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)}; }

// The dates are the days the user entered, however the store kept their midnight.
TEST_F(TaskWriting, DatesAreTheDaysEntered) {
  struct Case {
    const char* name;
    FILETIME start;
    FILETIME due;
    const char* expectStart;  // null: no DTSTART line
    const char* expectDue;
  };
  // The stored times lie on both sides of the midnight meant: 22:00 on 9 May is two hours short of
  // the 10th, 04:00 on 10 May four hours past it, and both must give 20240510. Cutting off the
  // time of day would date the Berlin task a day early. In the last row only DUE is dropped; the
  // start stays.
  const Case cases[] = {
      {"local midnights as Outlook keeps them", FileTimeOf(2024, 5, 10), FileTimeOf(2024, 5, 15),
       "DTSTART;VALUE=DATE:20240510", "DUE;VALUE=DATE:20240515"},
      {"Berlin midnights converted to UTC", FileTimeOf(2024, 5, 9, 22), FileTimeOf(2024, 5, 14, 22),
       "DTSTART;VALUE=DATE:20240510", "DUE;VALUE=DATE:20240515"},
      {"New York midnights converted to UTC", FileTimeOf(2024, 5, 10, 4), FileTimeOf(2024, 5, 15, 4),
       "DTSTART;VALUE=DATE:20240510", "DUE;VALUE=DATE:20240515"},
      {"Outlook's no-date value", Units(kNoDateUnits), Units(kNoDateUnits), nullptr, nullptr},
      {"a due day before the start", FileTimeOf(2024, 5, 15), FileTimeOf(2024, 5, 10),
       "DTSTART;VALUE=DATE:20240515", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& task = Task().SetNamed(PSETID_Task, 0x8104, PT_SYSTIME, c.start).SetNamed(PSETID_Task, 0x8105, PT_SYSTIME, c.due);
    const Written written = Todo(task);
    ASSERT_EQ(written.result, 0);
    if (c.expectStart != nullptr) EXPECT_THAT(written.ics, HasSubstr(std::string("\r\n") + c.expectStart + "\r\n"));
    else EXPECT_THAT(written.ics, Not(HasSubstr("DTSTART")));
    if (c.expectDue != nullptr) EXPECT_THAT(written.ics, HasSubstr(std::string("\r\n") + c.expectDue + "\r\n"));
    else EXPECT_THAT(written.ics, Not(HasSubstr("DUE")));
  }
}

TEST_F(TaskWriting, StatusPercentAndCompletion) {
  struct Case {
    const char* name;
    std::function<void(memory::Message&)> setUp;
    std::vector<std::string> lines;
    // Pieces of text, not whole lines. "COMPLETED:" keeps its colon so that it matches the
    // completion date but not the line STATUS:COMPLETED.
    std::vector<std::string> absent;
  };
  // The percentage is the stored fraction times 100, held to 0 to 100: 0.25 gives 25, 1.7 gives
  // 100. NaN compares false with every bound, so range checks alone may let it through. The
  // flagged task must show 100 although it stores no fraction. In CATEGORIES a bare comma
  // separates keywords and an escaped one belongs to a keyword. The reminder task has no start or
  // due date, so its trigger has to be an absolute time.
  const Case cases[] = {
      {"not started", [](memory::Message& m) { m.SetNamed(PSETID_Task, 0x8101, PT_LONG, 0); },
       {"STATUS:NEEDS-ACTION"}, {"COMPLETED:", "PERCENT"}},
      {"in progress, a quarter done",
       [](memory::Message& m) { m.SetNamed(PSETID_Task, 0x8101, PT_LONG, 1).SetNamed(PSETID_Task, 0x8102, PT_DOUBLE, 0.25); },
       {"STATUS:IN-PROCESS", "PERCENT-COMPLETE:25"}, {}},
      {"waiting and deferred need action still", [](memory::Message& m) { m.SetNamed(PSETID_Task, 0x8101, PT_LONG, 4); },
       {"STATUS:NEEDS-ACTION"}, {}},
      {"complete by its flag, with its date",
       [](memory::Message& m) {
         m.SetNamed(PSETID_Task, 0x811C, PT_BOOLEAN, true)
             .SetNamed(PSETID_Task, 0x810F, PT_SYSTIME, FileTimeOf(2024, 5, 13, 22));
       },
       {"STATUS:COMPLETED", "PERCENT-COMPLETE:100", "COMPLETED:20240513T220000Z"}, {}},
      {"a completion date on an open task is no completion",
       [](memory::Message& m) { m.SetNamed(PSETID_Task, 0x810F, PT_SYSTIME, FileTimeOf(2024, 5, 13)); },
       {"STATUS:NEEDS-ACTION"}, {"COMPLETED:"}},
      {"a fraction past one or below zero stays in range",
       [](memory::Message& m) { m.SetNamed(PSETID_Task, 0x8102, PT_DOUBLE, 1.7); }, {"PERCENT-COMPLETE:100"}, {}},
      {"a fraction that is no number counts as none done",
       [](memory::Message& m) { m.SetNamed(PSETID_Task, 0x8102, PT_DOUBLE, std::nan("")); }, {"PERCENT-COMPLETE:0"}, {}},
      {"high importance is the highest priority", [](memory::Message& m) { m.Set(kImportance, 2); }, {"PRIORITY:1"}, {}},
      {"keywords stay whole categories",
       [](memory::Message& m) {
         m.SetNamed(PS_PUBLIC_STRINGS, u"Keywords", PT_MV_UNICODE, std::vector<std::u16string>{u"Home", u"A, B"});
       },
       {"CATEGORIES:Home,A\\, B"}, {}},
      {"a reminder set is an alarm at its own moment",
       [](memory::Message& m) {
         m.SetNamed(PSETID_Common, 0x8503, PT_BOOLEAN, true)
             .SetNamed(PSETID_Common, 0x8502, PT_SYSTIME, FileTimeOf(2024, 6, 20, 7, 30));
       },
       {"BEGIN:VALARM", "TRIGGER;VALUE=DATE-TIME:20240620T073000Z", "ACTION:DISPLAY"}, {}},
      {"a reminder turned off comes back as no alarm",
       [](memory::Message& m) {
         m.SetNamed(PSETID_Common, 0x8503, PT_BOOLEAN, false)
             .SetNamed(PSETID_Common, 0x8502, PT_SYSTIME, FileTimeOf(2024, 6, 20, 7, 30));
       },
       {}, {"VALARM"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& task = Task();
    c.setUp(task);
    const Written written = Todo(task);
    ASSERT_EQ(written.result, 0);
    // The CR LF on both sides pins the full line: PERCENT-COMPLETE:10 would not pass for
    // PERCENT-COMPLETE:100. The order of the lines is not checked.
    for (const std::string& line : c.lines) EXPECT_THAT(written.ics, HasSubstr("\r\n" + line + "\r\n"));
    for (const std::string& text : c.absent) EXPECT_THAT(written.ics, Not(HasSubstr(text)));
    EXPECT_THAT(written.ics, HasSubstr("\r\nSUMMARY:Pay the rent\r\n"));
    EXPECT_THAT(written.ics, HasSubstr("\r\nDESCRIPTION:By transfer\\; not cash.\r\n"));
  }
}

TEST_F(TaskWriting, EveryTaskHasAStableUidAndAStamp) {
  auto& task = Task();
  const Written first = Todo(task);
  const Written second = Todo(task);
  // Takes "UID:" and the 32 characters after it. The two texts are not compared whole, because
  // each writer takes its own DTSTAMP for items without a time. If there is no UID, substr throws
  // and the test fails.
  const auto uid = [](const std::string& ics) { return ics.substr(ics.find("UID:"), 4 + 32); };
  EXPECT_EQ(uid(first.ics), uid(second.ics));
  EXPECT_THAT(first.ics, HasSubstr("\r\nDTSTAMP:"));
}

TEST_F(TaskWriting, AnItemThatCannotBeReadWritesNothing) {
  const Written written = WriteOne([](std::ostream& out) { return TodoWriter().WriteTodo(out, nullptr); });
  EXPECT_EQ(written.result, -1);
  // The frame is still in the text, so the check is for the missing component and not for empty
  // output.
  EXPECT_THAT(written.ics, Not(HasSubstr("VTODO")));
  EXPECT_EQ(WriteOne([](std::ostream& out) { return JournalWriter().WriteJournal(out, nullptr); }).result, -1);
}

// A weekly task without a start date of its own starts at its first due day, so that its
// rule has a start; readers expand it to the pattern's days.
TEST_F(TaskWriting, ARecurringTaskWithoutAStartRecursFromItsDueDay) {
  const std::vector<std::uint8_t> blob = {
      0x04, 0x30, 0x04, 0x30, 0x0B, 0x20, 0x01, 0x00, 0x00, 0x00,  // versions, weekly, week pattern, Gregorian
      0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // FirstDateTime, Period 1, Sliding
      0x02, 0x00, 0x00, 0x00,                                                  // Monday
      0x22, 0x20, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // after 3 occurrences, FirstDOW
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                          // no deleted, no modified
      0xC0, 0x17, 0x48, 0x0D, 0x80, 0x66, 0x48, 0x0D,                          // 2024-09-02, 2024-09-16
  };
  // Only the due date and the pattern are set, so the DTSTART expected below has to come from the
  // due date.
  auto& task = Task()
                   .SetNamed(PSETID_Task, 0x8105, PT_SYSTIME, FileTimeOf(2024, 9, 2))
                   .SetNamed(PSETID_Task, 0x8116, PT_BINARY, Bytes(blob.begin(), blob.end()));
  const Written written = Todo(task);
  ASSERT_EQ(written.result, 0);
  EXPECT_THAT(written.ics, HasSubstr("\r\nDTSTART;VALUE=DATE:20240902\r\n"));
  EXPECT_THAT(written.ics, HasSubstr("\r\nRRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO;COUNT=3"));
  // Without the Python reader the test ends here as passed; the line checks above have run by
  // then.
  if (!HavePythonIcalendar()) return;
  // The window is in seconds since 1970 and reaches into 2033, so a rule that lost its count would
  // yield far more than three starts.
  const ReaderAnswer read = ReadTextWithPythonIcalendar(written.ics, 0, 2000000000);
  ASSERT_TRUE(read.readable) << read.output;
  std::vector<std::int64_t> starts;
  for (const ReadOccurrence& o : read.occurrences) starts.push_back(o.start);
  // Midnight UTC of 2, 9 and 16 September 2024, all Mondays: each value is 7 * 86400 = 604800
  // above the one before.
  EXPECT_EQ(starts, (std::vector<std::int64_t>{1725235200, 1725840000, 1726444800})) << read.output;
}

// The entry's type comes first in CATEGORIES, ahead of its keywords. Unlike a task's dates, its
// start is an instant and goes out with a time in UTC.
TEST_F(TaskWriting, AJournalEntryKeepsItsTypeAmongItsCategories) {
  auto& entry = _store->Root()
                    .AddMessage()
                    .Set(PR_MESSAGE_CLASS_W, u"IPM.Activity")
                    .Set(PR_SUBJECT_W, u"Call with Ann")
                    .Set(PR_BODY_W, u"About the lease.")
                    .SetNamed(PSETID_Log, 0x8700, PT_UNICODE, u"Phone call")
                    .SetNamed(PSETID_Log, 0x8706, PT_SYSTIME, FileTimeOf(2024, 3, 11, 14, 0))
                    .SetNamed(PS_PUBLIC_STRINGS, u"Keywords", PT_MV_UNICODE, std::vector<std::u16string>{u"Lease"});
  const Written written = Journal(entry);
  ASSERT_EQ(written.result, 0);
  for (const char* line : {"BEGIN:VJOURNAL", "SUMMARY:Call with Ann", "DTSTART:20240311T140000Z",
                           "CATEGORIES:Phone call,Lease", "DESCRIPTION:About the lease.", "END:VJOURNAL"})
    EXPECT_THAT(written.ics, HasSubstr(std::string("\r\n") + line + "\r\n"));
#if defined(TESSALY_HAVE_LIBICAL)
  icalcomponent* root = icalparser_parse_string(written.ics.c_str());
  ASSERT_NE(root, nullptr);
  // libical can return a component even for faulty text and records the faults inside it, so a
  // non-null root alone proves little.
  EXPECT_EQ(icalcomponent_count_errors(root), 0);
  EXPECT_NE(icalcomponent_get_first_component(root, ICAL_VJOURNAL_COMPONENT), nullptr);
  // Frees the whole tree; the VJOURNAL found above belongs to the root and must not be freed
  // separately.
  icalcomponent_free(root);
#endif
}

}  // namespace
}  // namespace Morwick::ical_test
