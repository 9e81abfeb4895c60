#include <algorithm>

#include "encoding/utf8_text.h"
#include "writers/ical/calendar_text.h"
#include "writers/ical/calendar_values.h"
#include "writers/ical/calendar_lines.h"
#include "writers/ical/exception_messages.h"
#include "writers/ical/mime_calendar_writer.h"
#include "writers/ical/recurrence_overrides.h"
#include "writers/ical/recurrence_rules.h"

namespace Morwick {

using namespace ical_detail;

namespace {

std::string TextLine(const char* name, const std::u16string& text) {
  return std::string(name) + ":" + EscapedText(Utf8FromUtf16(text));
}

}  // namespace

void MIMECalendarWriter::WriteOverrides(Lines& lines, IMessage* message, Values values,
                                        const AppointmentRecurrencePatternStruct& recurrence, const SeriesParts& parts,
                                        const char16_t* noteText) const {
  const std::vector<OccurrenceOverride> overrides = OverridesOf(recurrence);
  if (overrides.empty()) return;
  const ExceptionMessages exceptions(message, _dateZone);
  _exceptionsLost += exceptions.Unreadable();
  for (const OccurrenceOverride& change : overrides) {
    WriteOverride(lines, message, values, change, parts, noteText, exceptions.Find(change.originalDate));
  }
}

// The occurrence it replaces has the series' own kind of start, a date or a time in its zone;
// its own start and end are of its own kind.
void MIMECalendarWriter::WriteOverrideTimes(Lines& lines, const OccurrenceOverride& change,
                                            const SeriesParts& parts) const {
  const std::string zone = ";TZID=\"" + _zoneId + "\":";
  lines.Line(parts.allDay ? "RECURRENCE-ID;VALUE=DATE:" + LocalText(change.originalDate, true)
                          : "RECURRENCE-ID" + zone + LocalText(change.originalDate + parts.startTimeOffset, false));
  if (change.allDay.value_or(parts.allDay)) {
    // The end is the day after the last; a whole day at least.
    const std::uint32_t end =
        std::max(MidnightOf(change.end + kMinutesPerDay - 1), MidnightOf(change.start) + kMinutesPerDay);
    lines.Line("DTSTART;VALUE=DATE:" + LocalText(change.start, true));
    lines.Line("DTEND;VALUE=DATE:" + LocalText(end, true));
  } else {
    lines.Line("DTSTART" + zone + LocalText(change.start, false));
    lines.Line("DTEND" + zone + LocalText(change.end, false));
  }
}

// A changed occurrence replaces the one the series gives on its original start, so calendar
// programs show it in the series' place with its own times and texts. What did not change is
// the series' own, repeated: an override stands for the whole occurrence.
void MIMECalendarWriter::WriteOverride(Lines& lines, IMessage* message, Values values,
                                       const OccurrenceOverride& change, const SeriesParts& parts,
                                       const char16_t* noteText, IMessage* exception) const {
  lines.Line("BEGIN:VEVENT");
  lines.Line("UID:" + EscapedText(parts.uid));
  if (change.subject) {
    // A changed subject the blob could not say is still in the occurrence's own message.
    const std::u16string subject =
        change.subject->empty() && exception != nullptr ? SubjectOf(exception) : *change.subject;
    if (!subject.empty()) lines.Line(TextLine("SUMMARY", subject));
  } else if (const char16_t* subject = TextOf(values, kSubjectIndx); subject != nullptr && *subject != u'\0') {
    lines.Line(TextLine("SUMMARY", subject));
  }
  lines.Line("DTSTAMP:" + parts.stamp);
  WriteOverrideTimes(lines, change, parts);
  if (const std::optional<LONG> busy = change.busyStatus ? std::optional<LONG>(static_cast<LONG>(*change.busyStatus))
                                                         : parts.busyStatus) {
    lines.Line(*busy == 0 ? "TRANSP:TRANSPARENT" : "TRANSP:OPAQUE");
  }
  lines.Lines(parts.sharedLines);
  // A meeting occurrence may have attendees of its own.
  std::size_t attendees = 0;
  const std::string own = exception != nullptr ? AttendeeLines(exception, parts.rsvp, attendees) : std::string();
  lines.Lines(attendees > 0 ? own : parts.attendeeLines);
  WriteDescription(lines, message, noteText, exception);
  if (change.location) {
    const std::u16string location =
        change.location->empty() && exception != nullptr ? LocationOf(exception) : *change.location;
    if (!location.empty()) lines.Line(TextLine("LOCATION", location));
  } else {
    WriteLocation(lines, values);
  }
  WriteAlarm(lines, change.reminderSet.value_or(parts.reminderSet), change.reminderDelta.value_or(parts.reminderDelta));
  lines.Line("END:VEVENT");
}

}  // namespace Morwick
