/*
 * Turns a MAPI appointment into a VEVENT, preceded by its time zone and followed by its overrides
 * when it recurs. WriteEvent drives the work: it resolves the property names, reads all values at
 * once, parses the recurrence blob, settles the zones, and gathers in SeriesParts what the series
 * and its overrides have in common before any event line is written. The zone members and _pTags
 * hold the state of the item in hand, so one writer handles one event at a time. The names, the
 * machine's zone and the run stamp are set up once in the constructor.
 */
#include "writers/ical/mime_calendar_writer.h"

#include "encoding/date_formats.h"
#include "encoding/utf8_text.h"
#include "mapi/mapi_ref.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_time.h"
#include "writers/ical/calendar_frame.h"
#include "writers/ical/calendar_text.h"
#include "writers/ical/calendar_values.h"
#include "writers/ical/calendar_lines.h"
#include "writers/ical/event_uid.h"
#include "writers/ical/item_props.h"
#include "writers/ical/recurrence_structs.h"

namespace Morwick {

using namespace ical_detail;

namespace {

// Outlook's own default, for a reminder that keeps no time of its own.
constexpr LONG kDefaultReminderMinutes = 15;
// This bit in the state flags marks the item as a meeting even when no attendee is listed.
constexpr LONG kMeetingStateFlag = 0x1;

// Used for LOCATION as well as SUMMARY.
std::string SummaryText(const std::u16string& text) { return EscapedText(Utf8FromUtf16(text)); }

}  // namespace

MIMECalendarWriter::MIMECalendarWriter(bool mboxFormat) : _mboxFormat(mboxFormat), _mailWriter(true, mboxFormat) {
  for (std::size_t i = 0; i < gAppointmentProps.size(); ++i) {
    MAPINAMEID& name = _names[i];
    name.lpguid = const_cast<LPGUID>(gAppointmentProps[i].propertySet);
    // Keywords is the one entry looked up by a string name; the others go by their numeric id.
    if (i == kKeywordsIndx) {
      name.ulKind = MNID_STRING;
      name.Kind.lpwstrName = const_cast<LPWSTR>(kKeywordsName);
    } else {
      name.ulKind = MNID_ID;
      name.Kind.lID = gAppointmentProps[i].id;
    }
    // These pointers lead into this object's own _names, so a memberwise copy would point into the
    // source object; the deleted copy operations prevent that.
    _pNames[i] = &name;
  }
  GetTimeZoneInformation(&_machineZone);
  _machineZoneName = Utf8FromUtf16(_machineZone.StandardName);
  _runStamp = RunStamp();
}

// The frame is separate from WriteEvent, so that several events can go between one begin and one
// end.
void MIMECalendarWriter::BeginCalendarProps(std::ostream& out) const { BeginCalendarFrame(out); }

void MIMECalendarWriter::EndCalendarProps(std::ostream& out) const { EndCalendarFrame(out); }

// Leaves the tags in _pTags for WriteEvent to use and free, also when it returns false. An
// unmapped start or end time raises only the debug notice, and the item is still written; false
// means that the array is absent or of the wrong length.
bool MIMECalendarWriter::ResolveNamedProps(IMessage* message) {
  const HRESULT hr = message->GetIDsFromNames(static_cast<ULONG>(_pNames.size()), _pNames.data(), 0, &_pTags);
  // A store that never used one of the optional names answers MAPI_W_ERRORS_RETURNED; only
  // an event that loses its times is damaged. The notice goes to the host, not to a console.
  if (FAILED(hr) || _pTags == nullptr || _pTags->cValues != _pNames.size() ||
      PROP_TYPE(_pTags->aulPropTag[kStartWholeIndx]) == PT_ERROR ||
      PROP_TYPE(_pTags->aulPropTag[kEndWholeIndx]) == PT_ERROR)
    OutputDebugStringW(u"Error in some tags.");
  if (_pTags == nullptr || _pTags->cValues != _pNames.size()) return false;
  // A PS_MAPI name is the property's own id; a store that does not map it loses nothing then.
  for (std::size_t i = 0; i < gAppointmentProps.size(); ++i) {
    ULONG& tag = _pTags->aulPropTag[i];
    if (gAppointmentProps[i].propertySet == &PS_MAPI && PROP_TYPE(tag) == PT_ERROR) {
      tag = PROP_TAG(PT_UNSPECIFIED, static_cast<ULONG>(gAppointmentProps[i].id));
    }
  }
  return true;
}

std::int32_t MIMECalendarWriter::WriteEvent(std::ostream& out, std::ostream* referenceStream, IMessage* message,
                                            const char16_t* subjectPrefix, const char16_t* noteText,
                                            std::vector<std::string>* writtenZones) {
  // A zone left from the previous item would put a TZID on the times of this one.
  _zone = nullptr;
  if (message == nullptr) return -1;
  const bool resolved = ResolveNamedProps(message);
  mapi_detail::PropArrayRef held;
  ULONG count = 0;
  HRESULT hr = E_FAIL;
  if (resolved) hr = message->GetProps(_pTags, MAPI_UNICODE, &count, held.Put());
  // Freed before the check below, so that the early return does not leak the tags; the exchange
  // also clears the member, which leaves no stale pointer for the next item.
  if (_pTags != nullptr) MAPIFreeBuffer(std::exchange(_pTags, nullptr));
  // The values are read by table index from here on, so a shorter answer cannot be used.
  if (FAILED(hr) || held.Get() == nullptr || count < kAppointmentPropCount) return -1;
  const SPropValue* values = held.Get();

  const SPropValue* blob = ValueOf(values, kAppointmentRecurIndx);
  std::unique_ptr<AppointmentRecurrencePatternStruct> recurrence;
  if (blob != nullptr) recurrence = ParseAppointmentRecurrencePattern(blob->Value.bin.cb, blob->Value.bin.lpb);
  // An item without a blob, or whose blob yields no pattern, goes on as a single event. The zone
  // is written to the stream before BEGIN:VEVENT because a VTIMEZONE stands beside events, not
  // inside them.
  if (recurrence != nullptr) {
    WriteTimeZone(out, values, writtenZones);
  } else {
    // An all-day item keeps its dates as midnights of its own zone.
    _dateZone = ItemZone(values).value_or(_machineZone);
  }
  if (_zone != nullptr) _dateZone = *_zone;

  const SeriesParts parts = PartsOf(message, values, recurrence.get());
  Lines lines(out);
  lines.Line("BEGIN:VEVENT");
  lines.Line("UID:" + EscapedText(parts.uid));
  WriteSummaryAndTimes(lines, values, parts);
  // Status 0 is free time and does not block the calendar; any other stored status does, and an
  // absent one writes no line.
  if (parts.busyStatus) lines.Line(*parts.busyStatus == 0 ? "TRANSP:TRANSPARENT" : "TRANSP:OPAQUE");
  lines.Lines(parts.sharedLines);
  lines.Lines(parts.attendeeLines);
  // The mail goes to a stream of its own, so it does not break into the open VEVENT.
  if (referenceStream != nullptr) _mailWriter.WriteMessage(*referenceStream, message, subjectPrefix);
  WriteDescription(lines, message, noteText);
  WriteLocation(lines, values);
  if (recurrence != nullptr) WriteRecurrence(lines, *recurrence, parts.allDay);
  WriteAlarm(lines, parts.reminderSet, parts.reminderDelta);
  lines.Line("END:VEVENT");
  // Overrides follow END:VEVENT because each is a VEVENT of its own and components of this kind do
  // not nest.
  if (recurrence != nullptr) WriteOverrides(lines, message, values, *recurrence, parts, noteText);
  _zone = nullptr;
  return 0;
}

MIMECalendarWriter::SeriesParts MIMECalendarWriter::PartsOf(IMessage* message, Values values,
                                                            const AppointmentRecurrencePatternStruct* recurrence) const {
  SeriesParts parts;
  const SPropValue* subType = ValueOf(values, kSubTypeIndx);
  parts.allDay = subType != nullptr && subType->Value.b == 1;
  parts.uid = UidOf(values);
  parts.stamp = StampOf(values);
  const SPropValue* reminderSet = ValueOf(values, kReminderSetIndx);
  parts.reminderSet = reminderSet != nullptr && reminderSet->Value.b != 0;
  const SPropValue* delta = ValueOf(values, kReminderDeltaIndx);
  // The default stands in only for an absent value; a stored 0 is kept and gives an alarm at the
  // start itself.
  parts.reminderDelta = delta != nullptr ? delta->Value.l : kDefaultReminderMinutes;
  if (const SPropValue* busy = ValueOf(values, kBusyStatusIndx)) parts.busyStatus = busy->Value.l;
  if (recurrence != nullptr) parts.startTimeOffset = recurrence->StartTimeOffset;
  const SPropValue* responseRequested = ValueOf(values, kResponseRequestedIndx);
  // Responses count as requested unless the item says otherwise.
  parts.rsvp = responseRequested == nullptr || responseRequested->Value.b == 1;
  std::size_t attendees = 0;
  // Has to run before the meeting test below, which needs the attendee count it fills in.
  parts.attendeeLines = AttendeeLines(message, parts.rsvp, attendees);
  const SPropValue* state = ValueOf(values, kStateFlagsIndx);
  const bool meeting = attendees > 0 || (state != nullptr && (state->Value.l & kMeetingStateFlag) != 0);
  // Each piece brings its own leading CR LF, so the pieces can simply be joined and an absent one
  // leaves no blank line.
  parts.sharedLines = ClassificationLines(values) + CategoriesLine(values) + OrganizerLine(values, meeting);
  return parts;
}

std::string MIMECalendarWriter::UidOf(Values values) const {
  if (const SPropValue* id = ValueOf(values, kGlobalObjectIdIndx)) {
    std::string uid = UidOfGlobalObjectId(id->Value.bin);
    // An id that gives no text falls through to the store key and entry id, as an absent one does.
    if (!uid.empty()) return uid;
  }
  const SPropValue* storeKey = ValueOf(values, kStoreRecordKeyIndx);
  const SPropValue* entryId = ValueOf(values, kEntryIdIndx);
  return UidOfEntry(storeKey != nullptr ? &storeKey->Value.bin : nullptr,
                    entryId != nullptr ? &entryId->Value.bin : nullptr);
}

std::string MIMECalendarWriter::StampOf(Values values) const {
  // The order matters: the creation time is tried first, then the last change, and the run's start
  // is used when neither gives text.
  for (const AppointmentPropIndex index : {kCreationTimeIndx, kLastModificationTimeIndx}) {
    if (const SPropValue* time = ValueOf(values, index)) {
      std::string text = UtcText(time->Value.ft);
      if (!text.empty()) return text;
    }
  }
  return _runStamp;
}

std::string MIMECalendarWriter::DateText(const FILETIME& time) const {
  // An all-day item starts and ends at local midnights; half a day on, the date is the one the
  // user entered even when the store's zone is not quite the one its dates are read in.
  constexpr std::uint64_t kHalfDay = 12ull * 3600 * 10000000;
  // FILETIME counts units of 100 ns, so half a day is 432,000,000,000 of them; the two halves are
  // joined to 64 bits so that the carry is kept. A midnight that reads as 22:00 on 2 June in a
  // zone two hours off becomes 10:00 on 3 June, the intended day.
  const std::uint64_t units = ((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) + kHalfDay;
  const FILETIME shifted{static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
  char text[64] = {};
  FileTimeToStringICAL(&shifted, text, sizeof text, &_dateZone, true);
  return text;
}

void MIMECalendarWriter::WriteSummaryAndTimes(Lines& lines, Values values, const SeriesParts& parts) const {
  if (const char16_t* subject = TextOf(values, kSubjectIndx); subject != nullptr && *subject != u'\0') {
    lines.Line("SUMMARY:" + SummaryText(subject));
  }
  if (const SPropValue* created = ValueOf(values, kCreationTimeIndx)) lines.Line("CREATED:" + UtcText(created->Value.ft));
  if (const SPropValue* modified = ValueOf(values, kLastModificationTimeIndx)) {
    lines.Line("LAST-MODIFIED:" + UtcText(modified->Value.ft));
  }
  lines.Line("DTSTAMP:" + parts.stamp);
  // Remembers the DTSTART day for the DTEND check, which is why the start comes first in the loop.
  // Eight-digit dates sort as text, so an end equal to or before the start is dropped, and a DATE
  // start without an end lasts one day.
  std::string startDate;
  for (auto [index, name] : {std::pair{kStartWholeIndx, "DTSTART"}, std::pair{kEndWholeIndx, "DTEND"}}) {
    const SPropValue* time = ValueOf(values, index);
    if (time == nullptr) continue;
    // A DATE is a day of the calendar, not an instant; a zone means nothing for it.
    if (parts.allDay) {
      std::string date = DateText(time->Value.ft);
      if (date.empty()) continue;
      // An all-day item lasts one day at least; its end is the day after its last.
      if (index == kEndWholeIndx && !startDate.empty() && date <= startDate) continue;
      if (index == kStartWholeIndx) startDate = date;
      lines.Line(std::string(name) + ";VALUE=DATE:" + date);
      continue;
    }
    char text[64] = {};
    FileTimeToStringICAL(&time->Value.ft, text, sizeof text, _zone, false);
    if (*text == '\0') continue;
    // With a zone the time is written as that zone's local time and needs the TZID to be
    // understood; without one it is UTC and must not carry a TZID.
    const std::string zone = _zone != nullptr ? ";TZID=\"" + _zoneId + "\"" : "";
    lines.Line(std::string(name) + zone + ":" + text);
  }
}

std::string MIMECalendarWriter::ClassificationLines(Values values) const {
  std::string text;
  // An item that does not store the private flag gets no CLASS line, rather than PUBLIC.
  if (const SPropValue* privacy = ValueOf(values, kPrivateIndx)) {
    text += privacy->Value.b == 1 ? "\r\nCLASS:PRIVATE" : "\r\nCLASS:PUBLIC";
  }
  if (const SPropValue* importance = ValueOf(values, kImportanceIndx)) {
    text += "\r\nPRIORITY:" + PriorityOfImportance(importance->Value.l);
  }
  return text;
}

// Each keyword is one escaped value, so that a comma inside a keyword keeps it whole.
std::string MIMECalendarWriter::CategoriesLine(Values values) const {
  const SPropValue* keywords = ValueOf(values, kKeywordsIndx);
  if (keywords == nullptr) return {};
  const std::string line = CategoryValues(keywords->Value.MVszW);
  return line.empty() ? std::string() : "\r\nCATEGORIES:" + line;
}

void MIMECalendarWriter::WriteLocation(Lines& lines, Values values) const {
  if (const char16_t* location = TextOf(values, kLocationIndx); location != nullptr && *location != u'\0') {
    lines.Line("LOCATION:" + SummaryText(location));
  }
}

void MIMECalendarWriter::WriteAlarm(Lines& lines, bool reminderSet, LONG delta) const {
  // A reminder the user turned off must not come back as an alarm in the next calendar.
  if (!reminderSet) return;
  lines.Line("BEGIN:VALARM");
  // A negative delta (a reminder after the start) would make "-PT-5M", which is no duration.
  const long long minutes = delta;
  // The delta counts minutes before the start, while TRIGGER is negative before it: 15 gives
  // -PT15M and -5 gives PT5M.
  lines.Line("TRIGGER:" + std::string(minutes < 0 ? "PT" : "-PT") + std::to_string(minutes < 0 ? -minutes : minutes) +
             "M");
  lines.Line("ACTION:DISPLAY");
  // A DISPLAY alarm must have a DESCRIPTION, so a fixed text is given.
  lines.Line("DESCRIPTION:Reminder");
  lines.Line("END:VALARM");
}

}  // namespace Morwick
