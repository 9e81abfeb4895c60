/*
 * Reads an item's properties in one GetProps call and turns the values into iCalendar text.
 * GetItemProps resolves a table of names to tags and fills an array in table order, so that
 * callers pick a value by its index and check its type with TableValue. The other functions take
 * such values: some return text, others write into a CalendarLines and leave out an optional line
 * whose value is absent.
 */
#include "writers/ical/item_props.h"

#include <array>
#include <utility>
#include <vector>

#include "encoding/date_formats.h"
#include "platform/win32/win32_time.h"
#include "writers/ical/calendar_text.h"
#include "writers/ical/calendar_lines.h"
#include "writers/ical/event_uid.h"
#include "encoding/utf8_text.h"

namespace Morwick::ical_detail {

// The lookup passes no MAPI_CREATE, so a name the store has never used comes back as an error tag
// instead of being added to the store.
bool GetItemProps(IMessage* message, std::span<const AppointmentProp> table, const char16_t* stringName,
                  mapi_detail::PropArrayRef& held) {
  if (message == nullptr) return false;
  std::vector<MAPINAMEID> names(table.size());
  std::vector<LPMAPINAMEID> pointers(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    names[i].lpguid = const_cast<LPGUID>(table[i].propertySet);
    if (table[i].id == 0) {
      names[i].ulKind = MNID_STRING;
      names[i].Kind.lpwstrName = const_cast<LPWSTR>(stringName);
    } else {
      names[i].ulKind = MNID_ID;
      names[i].Kind.lID = table[i].id;
    }
    pointers[i] = &names[i];
  }
  LPSPropTagArray tags = nullptr;
  message->GetIDsFromNames(static_cast<ULONG>(pointers.size()), pointers.data(), 0, &tags);
  if (tags == nullptr) return false;
  // With a tag array of another length the values would no longer sit at their table index, so
  // GetProps is not called at all then.
  const bool whole = tags->cValues == table.size();
  for (std::size_t i = 0; whole && i < table.size(); ++i) {
    ULONG& tag = tags->aulPropTag[i];
    // An unmapped name stays absent; an unmapped PS_MAPI entry is its own id.
    if (PROP_TYPE(tag) == PT_ERROR && table[i].propertySet == &PS_MAPI)
      tag = PROP_TAG(PT_UNSPECIFIED, static_cast<ULONG>(table[i].id));
  }
  ULONG count = 0;
  const HRESULT hr = whole ? message->GetProps(tags, MAPI_UNICODE, &count, held.Put()) : E_FAIL;
  MAPIFreeBuffer(tags);
  // A property the item lacks is only a warning here: its slot holds an error tag, which
  // TableValue turns into null.
  return !FAILED(hr) && held.Get() != nullptr && count == table.size();
}

std::string UtcText(const FILETIME& time) {
  char text[64] = {};
  FileTimeToStringICAL(&time, text, sizeof text, nullptr, false);
  return text;
}

std::string RunStamp() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  FILETIME nowTime{};
  SystemTimeToFileTime(&now, &nowTime);
  return UtcText(nowTime);
}

// In iCalendar 1 is the highest priority: level 2 gives 1, level 0 gives 7, and level 1 or an
// unexpected one gives 4.
std::string PriorityOfImportance(LONG importance) {
  return importance == 0 ? "7" : importance == 2 ? "1" : "4";
}

std::string CategoryValues(const SWStringArray& keywords) {
  std::string values;
  for (ULONG i = 0; keywords.lppszW != nullptr && i < keywords.cValues; ++i) {
    // Escaping comes before joining, so that only the separators are bare commas; "Red", "" and
    // "Blue" give Red,Blue.
    const std::string keyword = EscapedText(Utf8FromUtf16(keywords.lppszW[i]));
    if (keyword.empty()) continue;
    if (!values.empty()) values += ",";
    values += keyword;
  }
  return values;
}

void WriteIdentityLines(CalendarLines& lines, const ItemIdentity& item, const std::string& runStamp) {
  lines.Line("UID:" + UidOfEntry(item.storeRecordKey != nullptr ? &item.storeRecordKey->Value.bin : nullptr,
                                 item.entryId != nullptr ? &item.entryId->Value.bin : nullptr));
  std::string stamp;
  // Creation wins; the change time is used only when creation is absent or gave no text.
  for (const SPropValue* time : {item.created, item.modified})
    if (time != nullptr && stamp.empty()) stamp = UtcText(time->Value.ft);
  lines.Line("DTSTAMP:" + (stamp.empty() ? runStamp : stamp));
  if (item.created != nullptr) lines.Line("CREATED:" + UtcText(item.created->Value.ft));
  if (item.modified != nullptr) lines.Line("LAST-MODIFIED:" + UtcText(item.modified->Value.ft));
}

void WriteBodyDescription(CalendarLines& lines, IMessage* message) {
  mapi_detail::MapiRef<IStream> body;
  // The line is started only after the stream has opened, so an item without a body gets no empty
  // DESCRIPTION.
  const HRESULT hr = message->OpenProperty(PR_BODY_W, &IID_IStream, 0, 0, reinterpret_cast<LPUNKNOWN*>(body.Put()));
  if (FAILED(hr) || !body) return;
  lines.Start("DESCRIPTION:");
  lines.AppendEscapedStream(body.Get());
}

void WriteTextLine(CalendarLines& lines, std::string_view name, const char16_t* text) {
  if (text == nullptr || *text == u'\0') return;
  lines.Line(std::string(name) + ":" + EscapedText(Utf8FromUtf16(text)));
}

}  // namespace Morwick::ical_detail
