#include "writers/ical/todo_writer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "encoding/date_formats.h"
#include "writers/ical/calendar_lines.h"
#include "writers/ical/item_props.h"
#include "writers/ical/recurrence_rules.h"
#include "writers/ical/recurrence_structs.h"
#include "writers/ical/todo_props.h"

namespace Morwick {

using namespace ical_detail;

namespace {

using Values = const SPropValue*;
constexpr std::span<const AppointmentProp> kTable{gTodoProps};

const SPropValue* Value(Values values, TodoPropIndex index) { return TableValue(values, kTable, index); }

constexpr std::uint64_t kUnitsPerMinute = 600000000ull;
// Outlook's "no date": 4501-01-01 in minutes since 1601.
constexpr std::uint64_t kNoDateMinutes = 0x5AE980E0ull;

std::uint64_t UnitsOf(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The day a task date names. Outlook writes the midnight of the entered date itself, some
// writers that midnight converted to UTC; the nearest midnight is the entered day for both in
// every zone within twelve hours of UTC.
std::string TaskDate(const SPropValue* value) {
  if (value == nullptr) return {};
  const std::uint64_t units = UnitsOf(value->Value.ft);
  if (units == 0 || units / kUnitsPerMinute >= kNoDateMinutes) return {};
  constexpr std::uint64_t kHalfDay = 12ull * 60 * kUnitsPerMinute;
  const std::uint64_t shifted = units + kHalfDay;
  const FILETIME day{static_cast<DWORD>(shifted), static_cast<DWORD>(shifted >> 32)};
  char text[64] = {};
  FileTimeToStringICAL(&day, text, sizeof text, nullptr, true);
  return text;
}

bool IsComplete(Values values) {
  const SPropValue* complete = Value(values, kTodoCompleteIndx);
  const SPropValue* status = Value(values, kTodoStatusIndx);
  return (complete != nullptr && complete->Value.b != 0) || (status != nullptr && status->Value.l == kTaskComplete);
}

void WriteStamps(CalendarLines& lines, Values values, const std::string& runStamp) {
  WriteIdentityLines(lines,
                     {Value(values, kTodoStoreRecordKeyIndx), Value(values, kTodoEntryIdIndx),
                      Value(values, kTodoCreationTimeIndx), Value(values, kTodoLastModificationTimeIndx)},
                     runStamp);
}

// A recurring task needs a start for its rule; without one its first due date starts it.
std::string StartDate(Values values, bool recurring) {
  std::string start = TaskDate(Value(values, kTodoStartDateIndx));
  if (start.empty() && recurring) start = TaskDate(Value(values, kTodoDueDateIndx));
  return start;
}

void WriteDates(CalendarLines& lines, Values values, const std::string& start) {
  if (!start.empty()) lines.Line("DTSTART;VALUE=DATE:" + start);
  const std::string due = TaskDate(Value(values, kTodoDueDateIndx));
  // A due day before the start is no span a reader takes; the start alone keeps the task.
  if (!due.empty() && (start.empty() || due >= start)) lines.Line("DUE;VALUE=DATE:" + due);
}

void WriteProgress(CalendarLines& lines, Values values) {
  const SPropValue* status = Value(values, kTodoStatusIndx);
  const bool complete = IsComplete(values);
  if (complete)
    lines.Line("STATUS:COMPLETED");
  else if (status != nullptr && status->Value.l == kTaskInProgress)
    lines.Line("STATUS:IN-PROCESS");
  else
    lines.Line("STATUS:NEEDS-ACTION");
  if (const SPropValue* percent = Value(values, kTodoPercentCompleteIndx); percent != nullptr) {
    const double fraction = std::isfinite(percent->Value.dbl) ? std::clamp(percent->Value.dbl, 0.0, 1.0) : 0.0;
    lines.Line("PERCENT-COMPLETE:" + std::to_string(static_cast<int>(std::lround(fraction * 100))));
  } else if (complete) {
    lines.Line("PERCENT-COMPLETE:100");
  }
  if (const SPropValue* done = Value(values, kTodoDateCompletedIndx); done != nullptr && complete) {
    const std::string text = UnitsOf(done->Value.ft) / kUnitsPerMinute < kNoDateMinutes ? UtcText(done->Value.ft) : "";
    if (!text.empty()) lines.Line("COMPLETED:" + text);
  }
}

void WriteClassification(CalendarLines& lines, Values values) {
  if (const SPropValue* privacy = Value(values, kTodoPrivateIndx))
    lines.Line(privacy->Value.b != 0 ? "CLASS:PRIVATE" : "CLASS:PUBLIC");
  if (const SPropValue* importance = Value(values, kTodoImportanceIndx))
    lines.Line("PRIORITY:" + PriorityOfImportance(importance->Value.l));
  if (const SPropValue* keywords = Value(values, kTodoKeywordsIndx)) {
    const std::string categories = CategoryValues(keywords->Value.MVszW);
    if (!categories.empty()) lines.Line("CATEGORIES:" + categories);
  }
}

void WriteRecurrence(CalendarLines& lines, const RecurrencePatternStruct* pattern) {
  if (pattern == nullptr) return;
  AppointmentRecurrencePatternStruct recurrence;
  recurrence.RecurrencePattern = *pattern;
  TIME_ZONE_INFORMATION utc{};
  std::string text;
  // Dates only: no zone moves them, and the rule's end is a date too.
  AppendRecurrenceLines(recurrence, utc, std::string(), true, text);
  lines.Lines(text);
}

// A task reminds at a moment of its own, not at an offset from a start.
void WriteAlarm(CalendarLines& lines, Values values) {
  const SPropValue* set = Value(values, kTodoReminderSetIndx);
  const SPropValue* time = Value(values, kTodoReminderTimeIndx);
  if (set == nullptr || set->Value.b == 0 || time == nullptr) return;
  const std::string when = UtcText(time->Value.ft);
  if (when.empty()) return;
  lines.Line("BEGIN:VALARM");
  lines.Line("TRIGGER;VALUE=DATE-TIME:" + when);
  lines.Line("ACTION:DISPLAY");
  lines.Line("DESCRIPTION:Reminder");
  lines.Line("END:VALARM");
}

}  // namespace

TodoWriter::TodoWriter() : _runStamp(RunStamp()) {}

std::int32_t TodoWriter::WriteTodo(std::ostream& out, IMessage* message) const {
  mapi_detail::PropArrayRef held;
  if (!GetItemProps(message, kTable, kKeywordsName, held)) return -1;
  const Values values = held.Get();
  std::unique_ptr<RecurrencePatternStruct> pattern;
  if (const SPropValue* blob = Value(values, kTodoRecurrenceIndx))
    pattern = ParseRecurrencePattern(blob->Value.bin.cb, blob->Value.bin.lpb);
  const std::string start = StartDate(values, pattern != nullptr);
  // A rule needs a start; a task with neither date stays one task.
  if (start.empty()) pattern.reset();

  CalendarLines lines(out);
  lines.Line("BEGIN:VTODO");
  WriteStamps(lines, values, _runStamp);
  const SPropValue* subject = Value(values, kTodoSubjectIndx);
  WriteTextLine(lines, "SUMMARY", subject != nullptr ? subject->Value.lpszW : nullptr);
  WriteDates(lines, values, start);
  WriteProgress(lines, values);
  WriteClassification(lines, values);
  WriteBodyDescription(lines, message);
  WriteRecurrence(lines, pattern.get());
  WriteAlarm(lines, values);
  lines.Line("END:VTODO");
  return 0;
}

}  // namespace Morwick
