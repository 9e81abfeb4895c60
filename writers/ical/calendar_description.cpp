#include "writers/ical/calendar_text.h"
#include "encoding/utf8_text.h"
#include "mapi/mapi_ref.h"
#include "writers/ical/calendar_lines.h"
#include "writers/ical/mime_calendar_writer.h"
#include "writers/ical/recurrence_rules.h"
#include "writers/ical/recurrence_structs.h"

namespace Morwick {

// The body, when the item has one, then the note; both stay one escaped text value.
void MIMECalendarWriter::WriteDescription(Lines& lines, IMessage* message, const char16_t* noteText,
                                          IMessage* preferred) const {
  mapi_detail::MapiRef<IStream> body;
  for (IMessage* source : {preferred, message}) {
    if (source == nullptr) continue;
    const HRESULT hr = source->OpenProperty(PR_BODY_W, &IID_IStream, 0, 0, reinterpret_cast<LPUNKNOWN*>(body.Put()));
    if (!FAILED(hr) && body) break;
  }
  lines.Start("DESCRIPTION:");
  if (body) lines.AppendEscapedStream(body.Get());
  lines.Append(ical_detail::EscapedText(Utf8FromUtf16(noteText)));
}

void MIMECalendarWriter::WriteRecurrence(Lines& lines, const AppointmentRecurrencePatternStruct& recurrence,
                                         bool allDay) const {
  std::string text;
  AppendRecurrenceLines(recurrence, _zone != nullptr ? *_zone : _machineZone, _zoneId, allDay, text);
  lines.Lines(text);
}

}  // namespace Morwick
