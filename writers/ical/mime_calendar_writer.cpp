#include "writers/ical/mime_calendar_writer.h"


#include "encoding/date_formats.h"
#include "encoding/line_folding.h"
#include "encoding/text_escape.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_time.h"
#include "writers/ical/calendar_text.h"
#include "writers/ical/calendar_values.h"
#include "writers/ical/placeholder_address.h"
#include "writers/ical/utf8_text.h"
#include "writers/mime/mapi_holders.h"

namespace Morwick {

using namespace ical_detail;

MIMECalendarWriter::MIMECalendarWriter(bool mboxFormat) : _mboxFormat(mboxFormat), _mailWriter(true, mboxFormat) {
  for (std::size_t i = 0; i < gAppointmentProps.size(); ++i) {
    MAPINAMEID& name = _names[i];
    name.lpguid = const_cast<LPGUID>(gAppointmentProps[i].propertySet);
    if (i == kKeywordsIndx) {
      name.ulKind = MNID_STRING;
      name.Kind.lpwstrName = const_cast<LPWSTR>(kKeywordsName);
    } else {
      name.ulKind = MNID_ID;
      name.Kind.lID = gAppointmentProps[i].id;
    }
    _pNames[i] = &name;
  }
  GetTimeZoneInformation(&_machineZone);
  _machineZoneName = Utf8Of(_machineZone.StandardName);
}

void MIMECalendarWriter::BeginCalendarProps(std::ostream& out) const {
  out << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Brackwater//Pro//EN";
}

void MIMECalendarWriter::EndCalendarProps(std::ostream& out) const { out << "\r\nEND:VCALENDAR"; }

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
  _zone = nullptr;
  if (message == nullptr) return -1;
  const bool resolved = ResolveNamedProps(message);
  mime_detail::HeldProps held;
  ULONG count = 0;
  HRESULT hr = E_FAIL;
  if (resolved) hr = message->GetProps(_pTags, MAPI_UNICODE, &count, held.Put());
  if (_pTags != nullptr) MAPIFreeBuffer(std::exchange(_pTags, nullptr));
  if (FAILED(hr) || held.Get() == nullptr || count < kAppointmentPropCount) return -1;
  const SPropValue* values = held.Get();

  const SPropValue* recurrence = ValueOf(values, kAppointmentRecurIndx);
  if (recurrence != nullptr) WriteTimeZone(out, values, writtenZones);
  const SPropValue* subType = ValueOf(values, kSubTypeIndx);
  const bool allDay = subType != nullptr && subType->Value.b == 1;
  out << "\r\nBEGIN:VEVENT";
  WriteSummaryAndTimes(out, values, allDay);
  WriteClassification(out, values);
  WriteCategories(out, values);
  const SPropValue* responseRequested = ValueOf(values, kResponseRequestedIndx);
  const bool rsvp = responseRequested == nullptr || responseRequested->Value.b == 1;
  WriteOrganizer(out, values);
  WriteAttendees(out, message, rsvp);
  if (referenceStream != nullptr) _mailWriter.WriteMessage(*referenceStream, message, subjectPrefix);
  WriteDescription(out, message, noteText);
  std::string location;
  AppendPropText(location, values, kLocationIndx, CP_UTF8, true);
  if (!location.empty()) out << "\r\nLOCATION:" << location;
  if (recurrence != nullptr) WriteRecurrence(out, recurrence->Value.bin, allDay);
  WriteAlarm(out, values);
  out << "\r\nEND:VEVENT";
  _zone = nullptr;
  return 0;
}

void MIMECalendarWriter::WriteSummaryAndTimes(std::ostream& out, Values values, bool allDay) const {
  std::string summary;
  AppendPropText(summary, values, kSubjectIndx, CP_UTF8, true);
  if (!summary.empty()) out << "\r\nSUMMARY:" << summary;
  char text[64] = {};
  const SPropValue* created = ValueOf(values, kCreationTimeIndx);
  const SPropValue* modified = ValueOf(values, kLastModificationTimeIndx);
  if (created != nullptr) {
    FileTimeToStringICAL(&created->Value.ft, text, sizeof text, nullptr, false);
    out << "\r\nCREATED:" << text;
  }
  if (modified != nullptr) {
    FileTimeToStringICAL(&modified->Value.ft, text, sizeof text, nullptr, false);
    out << "\r\nLAST-MODIFIED:" << text;
  }
  if (created != nullptr) {
    FileTimeToStringICAL(&created->Value.ft, text, sizeof text, nullptr, false);
    out << "\r\nDTSTAMP:" << text;
  }
  for (auto [index, name] : {std::pair{kStartWholeIndx, "DTSTART"}, std::pair{kEndWholeIndx, "DTEND"}}) {
    const SPropValue* time = ValueOf(values, index);
    if (time == nullptr) continue;
    const bool dateOnly = FileTimeToStringICAL(&time->Value.ft, text, sizeof text, _zone, allDay);
    out << "\r\n" << name;
    // A DATE is a day of the calendar, not an instant; a zone means nothing for it.
    if (dateOnly) {
      out << ";VALUE=DATE";
    } else if (_zone != nullptr) {
      out << ";TZID=\"" << _zoneId << "\"";
    }
    out << ":" << text;
  }
}

void MIMECalendarWriter::WriteClassification(std::ostream& out, Values values) const {
  if (const SPropValue* privacy = ValueOf(values, kPrivateIndx)) {
    out << "\r\nCLASS:" << (privacy->Value.b == 1 ? "PRIVATE" : "PUBLIC");
  }
  if (const SPropValue* busy = ValueOf(values, kBusyStatusIndx)) {
    out << "\r\nTRANSP:" << (busy->Value.l == 0 ? "TRANSPARENT" : "OPAQUE");
  }
  if (const SPropValue* importance = ValueOf(values, kImportanceIndx)) {
    const LONG level = importance->Value.l;
    out << "\r\nPRIORITY:" << (level == 0 ? "7" : level == 2 ? "1" : "4");
  }
}

// Each keyword is one escaped value, so that a comma inside a keyword keeps it whole.
void MIMECalendarWriter::WriteCategories(std::ostream& out, Values values) const {
  const SPropValue* keywords = ValueOf(values, kKeywordsIndx);
  if (keywords == nullptr) return;
  std::string line;
  const SWStringArray& list = keywords->Value.MVszW;
  for (ULONG i = 0; list.lppszW != nullptr && i < list.cValues; ++i) {
    const std::string keyword = EscapedText(Utf8Of(list.lppszW[i]));
    if (keyword.empty()) continue;
    if (!line.empty()) line += ",\r\n ";
    line += keyword;
  }
  if (!line.empty()) out << "\r\nCATEGORIES:" << line;
}

void MIMECalendarWriter::WriteOrganizer(std::ostream& out, Values values) const {
  out << "\r\nORGANIZER";
  const std::string name = QuotedParameterText(TextOf(values, kSenderNameIndx));
  if (!name.empty()) out << ";CN=\"" << name << "\"";
  std::string address;
  AppendFoldedText(TextOf(values, kSenderEmailIndx), address);
  out << ":MAILTO:" << (address.empty() ? gPlaceholderAddress : address);
}

void MIMECalendarWriter::WriteAlarm(std::ostream& out, Values values) const {
  // A reminder the user turned off must not come back as an alarm in the next calendar.
  const SPropValue* reminderSet = ValueOf(values, kReminderSetIndx);
  if (reminderSet == nullptr || reminderSet->Value.b == 0) return;
  out << "\r\nBEGIN:VALARM";
  // A negative delta (a reminder after the start) would make "-PT-5M", which is no duration.
  if (const SPropValue* delta = ValueOf(values, kReminderDeltaIndx)) {
    const long long minutes = delta->Value.l;
    out << "\r\nTRIGGER:" << (minutes < 0 ? "PT" : "-PT") << (minutes < 0 ? -minutes : minutes) << "M";
  }
  out << "\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nEND:VALARM";
}

}  // namespace Morwick
