/*
 * Writes one journal entry as a VJOURNAL by reading the properties of gJournalProps once and
 * passing the array to one helper per group of lines. The helpers look values up by
 * JournalPropIndex, and a value that is absent or of the wrong type gives null, which drops its
 * line or selects a fallback. The body is not in the table; it is read from the message itself at
 * the end.
 */
#include "writers/ical/journal_writer.h"

#include "writers/ical/calendar_text.h"
#include "writers/ical/calendar_lines.h"
#include "writers/ical/item_props.h"
#include "writers/ical/journal_props.h"
#include "encoding/utf8_text.h"

namespace Morwick {

using namespace ical_detail;

namespace {

using Values = const SPropValue*;
constexpr std::span<const AppointmentProp> kTable{gJournalProps};

const SPropValue* Value(Values values, JournalPropIndex index) { return TableValue(values, kTable, index); }

// Folds a missing, null and empty string into null, so that callers test for one case only.
const char16_t* Text(Values values, JournalPropIndex index) {
  const SPropValue* value = Value(values, index);
  return value != nullptr && value->Value.lpszW != nullptr && *value->Value.lpszW != u'\0' ? value->Value.lpszW
                                                                                           : nullptr;
}

void WriteStamps(CalendarLines& lines, Values values, const std::string& runStamp) {
  // The braces fill ItemIdentity by position; all four members have the same type, so a swapped
  // pair would still compile.
  WriteIdentityLines(lines,
                     {Value(values, kJournalStoreRecordKeyIndx), Value(values, kJournalEntryIdIndx),
                      Value(values, kJournalCreationTimeIndx), Value(values, kJournalLastModificationTimeIndx)},
                     runStamp);
}

// The entry happened at a moment, unlike a task's day: a UTC date-time.
void WriteStart(CalendarLines& lines, Values values) {
  const SPropValue* start = Value(values, kJournalLogStartIndx);
  if (start == nullptr) return;
  const std::string text = UtcText(start->Value.ft);
  if (!text.empty()) lines.Line("DTSTART:" + text);
}

void WriteCategories(CalendarLines& lines, Values values) {
  if (const SPropValue* privacy = Value(values, kJournalPrivateIndx))
    lines.Line(privacy->Value.b != 0 ? "CLASS:PRIVATE" : "CLASS:PUBLIC");
  const char16_t* type = Text(values, kJournalLogTypeDescIndx);
  // The type's description is preferred, and the plain type is used only when that is missing or
  // empty.
  if (type == nullptr) type = Text(values, kJournalLogTypeIndx);
  std::string categories = type != nullptr ? EscapedText(Utf8FromUtf16(type)) : std::string();
  if (const SPropValue* keywords = Value(values, kJournalKeywordsIndx)) {
    const std::string more = CategoryValues(keywords->Value.MVszW);
    // The comma goes in only after a type: "Phone call" with keywords Red and Blue gives Phone
    // call,Red,Blue, and without a type Red,Blue.
    if (!more.empty()) categories += (categories.empty() ? "" : ",") + more;
  }
  if (!categories.empty()) lines.Line("CATEGORIES:" + categories);
}

}  // namespace

// Taken once, so that entries without times share one DTSTAMP within a run.
JournalWriter::JournalWriter() : _runStamp(RunStamp()) {}

std::int32_t JournalWriter::WriteJournal(std::ostream& out, IMessage* message) const {
  mapi_detail::PropArrayRef held;
  // This comes before BEGIN:VJOURNAL, so that a failed read leaves the stream untouched.
  if (!GetItemProps(message, kTable, kKeywordsName, held)) return -1;
  const Values values = held.Get();
  CalendarLines lines(out);
  lines.Line("BEGIN:VJOURNAL");
  WriteStamps(lines, values, _runStamp);
  WriteTextLine(lines, "SUMMARY", Text(values, kJournalSubjectIndx));
  WriteStart(lines, values);
  WriteCategories(lines, values);
  WriteBodyDescription(lines, message);
  lines.Line("END:VJOURNAL");
  return 0;
}

}  // namespace Morwick
