// Tasks, journal entries and sticky notes of the sample; their fields are named properties.
#include "platform/mapi/mapi_guids.h"
#include "tools/pstgen/pstgen_props.h"
#include "tools/pstgen/pstgen_recurrence.h"
#include "tools/pstgen/pstgen_sample.h"

namespace Morwick::pstgen {
namespace {

using platform::pst::MessageSpec;
using platform::pst::PstWriter;

// These values index kNamed below, so a new field goes into both at the same position and before
// kNamedFieldCount.
enum NamedField {
  kTaskStatus, kPercentComplete, kTaskDueDate, kTaskStartDate, kTaskDateCompleted, kTaskComplete,
  kTaskRecurrence, kTaskFRecurring, kReminderSet, kReminderTime, kLogType, kLogStart, kLogEnd, kLogDuration,
  kNoteColor, kNamedFieldCount
};
constexpr NamedProp kNamed[] = {
    {&PSETID_Task, 0x8101, PT_LONG},    {&PSETID_Task, 0x8102, PT_DOUBLE},   {&PSETID_Task, 0x8105, PT_SYSTIME},
    {&PSETID_Task, 0x8104, PT_SYSTIME}, {&PSETID_Task, 0x810F, PT_SYSTIME},  {&PSETID_Task, 0x811C, PT_BOOLEAN},
    {&PSETID_Task, 0x8116, PT_BINARY},  {&PSETID_Task, 0x8126, PT_BOOLEAN},  {&PSETID_Common, 0x8503, PT_BOOLEAN},
    {&PSETID_Common, 0x8502, PT_SYSTIME}, {&PSETID_Log, 0x8700, PT_UNICODE}, {&PSETID_Log, 0x8706, PT_SYSTIME},
    {&PSETID_Log, 0x8708, PT_SYSTIME},  {&PSETID_Log, 0x8707, PT_LONG},      {&PSETID_Note, 0x8B00, PT_LONG},
};
// Compares only the number of rows; their order has to be checked by eye.
static_assert(std::size(kNamed) == kNamedFieldCount);


// The type in the row becomes part of the tag, so the value passed to Set must be of that type: a
// double for kPercentComplete, a 32-bit integer for kTaskStatus.
ULONG Tag(PstWriter& w, NamedField f) { return w.NamedTag(*kNamed[f].guid, kNamed[f].lid, kNamed[f].type); }

// Fills the fields that every sample task shares; start date, completion, recurrence and reminder
// are added by the caller. The percentage is a fraction, so 0.25 is a quarter done and 1.0 is
// finished.
MessageSpec Task(PstWriter& w, const std::u16string& subject, const std::u16string& body, std::int32_t status,
                 double percent, FILETIME due) {
  MessageSpec task;
  task.props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.Task"));
  task.props.Set(PR_SUBJECT_W, subject);
  task.props.Set(PR_BODY_W, body);
  task.props.Set(Tag(w, kTaskStatus), status);
  task.props.Set(Tag(w, kPercentComplete), percent);
  task.props.Set(Tag(w, kTaskDueDate), due);
  task.props.Set(PR_MESSAGE_FLAGS, kMsgFlagRead);
  return task;
}

// The duration is stored as given and not worked out from the two times, so the caller must keep
// them in step: 9:00 to 10:30 goes with 90.
MessageSpec JournalEntry(PstWriter& w, const std::u16string& subject, const std::u16string& type, FILETIME start,
                         FILETIME end, std::int32_t minutes) {
  MessageSpec entry;
  entry.props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.Activity"));
  entry.props.Set(PR_SUBJECT_W, subject);
  entry.props.Set(PR_BODY_W, subject + u"\r\n");
  entry.props.Set(Tag(w, kLogType), type);
  entry.props.Set(Tag(w, kLogStart), start);
  entry.props.Set(Tag(w, kLogEnd), end);
  entry.props.Set(Tag(w, kLogDuration), minutes);
  entry.props.Set(PR_MESSAGE_FLAGS, kMsgFlagRead);
  return entry;
}

// An old note whose text is 8-bit in its own code page, as Outlook kept notes before Unicode.
MessageSpec Note(PstWriter& w, const std::string& text, std::int32_t codePage, std::int32_t color) {
  MessageSpec note;
  // The code page is given to the property bag before any 8-bit string goes in, and the message
  // property below states the same number for readers. Both have to match the bytes of the text.
  note.props.SetCodePage(static_cast<ULONG>(codePage));
  note.props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.StickyNote"));
  note.props.Set(PR_MESSAGE_CODEPAGE, codePage);
  // The subject is the first line of the note. Without a carriage return, find gives npos and
  // substr takes the whole text. The tags are built by hand to get the 8-bit type of the subject
  // and body ids.
  note.props.Set(PROP_TAG(PT_STRING8, 0x0037), text.substr(0, text.find('\r')));
  note.props.Set(PROP_TAG(PT_STRING8, 0x1000), text);
  note.props.Set(Tag(w, kNoteColor), color);
  note.props.Set(PR_MESSAGE_FLAGS, kMsgFlagRead);
  return note;
}

}  // namespace

// The first date has to fall on a day of the mask: 2 September 2024 is a Monday. Six weekly
// occurrences then end on 7 October.
SeriesSpec SampleRecurringTask() {
  SeriesSpec s;
  s.subject = u"Wochenbericht schreiben";
  s.pattern = SeriesPattern::kWeekly;
  s.dayMask = 1u << 1;  // Monday
  s.first = {2024, 9, 2};
  s.allDay = true;
  s.end = SeriesEnd::kAfterCount;
  s.count = 6;
  return s;
}

void WriteSampleTasks(PstWriter& w) {
  const auto tasks = w.AddFolder(w.IpmSubtree(), u"Tasks", u"IPF.Task");
  w.AddMessage(tasks, Task(w, u"Steuererklärung abgeben", u"Belege sammeln.\r\n", 1, 0.25, FileTimeOf(2024, 7, 31, 0, 0)));

  // Due date, start date and recurrence blob all come from this one spec, so a changed first date
  // cannot leave them apart.
  const SeriesSpec series = SampleRecurringTask();
  const FILETIME first = FileTimeOf(series.first.year, series.first.month, series.first.day, 0, 0);
  MessageSpec weekly = Task(w, series.subject, u"Jeden Montag an das Team.\r\n", 0, 0.0, first);
  // Start and due date are the same midnight, as the task lasts for the single day of its first
  // occurrence. Unlike the completion date further down, they are the plain calendar date without
  // a shift for the zone.
  weekly.props.Set(Tag(w, kTaskStartDate), first);
  weekly.props.Set(Tag(w, kTaskRecurrence), TaskRecurrenceBlob(series));
  weekly.props.Set(Tag(w, kTaskFRecurring), true);
  w.AddMessage(tasks, weekly);

  // A finished task says so several times: the status, the full percentage, the completion flag
  // and the completion date. They must be changed together.
  MessageSpec done = Task(w, u"Reisekosten einreichen", u"Köln, 12. März.\r\n", 2, 1.0, FileTimeOf(2024, 5, 15, 0, 0));
  done.props.Set(Tag(w, kTaskStartDate), FileTimeOf(2024, 5, 10, 0, 0));
  done.props.Set(Tag(w, kTaskComplete), true);
  // The local midnight of the day it was done, in Berlin, converted to UTC.
  done.props.Set(Tag(w, kTaskDateCompleted), FileTimeOf(2024, 5, 13, 22, 0));
  w.AddMessage(tasks, done);

  MessageSpec call = Task(w, u"Call the plumber", u"Kitchen tap; ask for Tuesday.\r\n", 0, 0.0,
                          FileTimeOf(2024, 6, 20, 0, 0));
  call.props.Set(Tag(w, kReminderSet), true);
  // The reminder lies on the due day itself, but has a time of day where the due date has
  // midnight.
  call.props.Set(Tag(w, kReminderTime), FileTimeOf(2024, 6, 20, 7, 30));
  call.props.Set(kImportance, std::int32_t{2});
  w.AddMessage(tasks, call);
}

void WriteSampleJournal(PstWriter& w) {
  const auto journal = w.AddFolder(w.IpmSubtree(), u"Journal", u"IPF.Journal");
  w.AddMessage(journal, JournalEntry(w, u"Telefonat mit Ana Ibáñez", u"Phone call", FileTimeOf(2024, 3, 11, 14, 0),
                                     FileTimeOf(2024, 3, 11, 14, 20), 20));
  w.AddMessage(journal, JournalEntry(w, u"Projekt-Kickoff, Raum 3.14", u"Meeting", FileTimeOf(2024, 3, 12, 9, 0),
                                     FileTimeOf(2024, 3, 12, 10, 30), 90));
}

// The texts are raw bytes in the code page passed beside them. A hexadecimal escape takes in every
// hex digit that follows, so a new text with a letter from a to f or a digit right after an escape
// needs its literal split there.
void WriteSampleNotes(PstWriter& w) {
  const auto notes = w.AddFolder(w.IpmSubtree(), u"Notes", u"IPF.StickyNote");
  // "Einkauf: Käse, Brötchen" and a second line, in Windows-1252.
  w.AddMessage(notes, Note(w, "Einkauf: K\xE4se, Br\xF6tchen\r\nund Milch", 1252, 3));
  // "Позвонить Олегу" and a second line, in Windows-1251.
  w.AddMessage(notes, Note(w, "\xCF\xEE\xE7\xE2\xEE\xED\xE8\xF2\xFC \xCE\xEB\xE5\xE3\xF3\r\n\xE2 \xEF\xFF\xF2\xED\xE8\xF6\xF3", 1251, 1));
}

}  // namespace Morwick::pstgen
