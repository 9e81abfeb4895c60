// Reading a PIM item's properties by a table of named and MAPI properties, and the value
// steps the VTODO and VJOURNAL writers share with the event writer.
#pragma once

#include <span>
#include <string>

#include "platform/mapi/mapi.h"
#include "writers/ical/appointment_props.h"
#include "writers/mime/mapi_holders.h"

namespace Morwick::ical_detail {

class CalendarLines;

// The item's values in table order, into held; false when the names or values could not be
// read (the item is then skipped). An entry with id 0 is named by stringName. A PS_MAPI
// entry is the property's own id, so a store that does not map it loses nothing.
bool GetItemProps(IMessage* message, std::span<const AppointmentProp> table, const char16_t* stringName,
                  mapi_detail::PropArrayRef& held);

// A value counts only when it has the type the table reads.
inline const SPropValue* TableValue(const SPropValue* values, std::span<const AppointmentProp> table, ULONG index) {
  const SPropValue& value = values[index];
  return PROP_TYPE(value.ulPropTag) == table[index].type ? &value : nullptr;
}

// "yyyymmddThhmmssZ".
std::string UtcText(const FILETIME& time);
// Now, for the DTSTAMP of items that keep no time of their own.
std::string RunStamp();
// The iCalendar PRIORITY of a PR_IMPORTANCE level, as Outlook's own export maps it.
std::string PriorityOfImportance(LONG importance);
// The escaped, comma-separated values of a keyword list, each keyword one value; empty when
// none is left.
std::string CategoryValues(const SWStringArray& keywords);
// What names an item and dates its versions; any may be null.
struct ItemIdentity {
  const SPropValue* storeRecordKey;
  const SPropValue* entryId;
  const SPropValue* created;
  const SPropValue* modified;
};
// UID from the store's record key and the entry id, so that it is the same on every run;
// DTSTAMP from the item's creation or change, else the run's start; CREATED, LAST-MODIFIED.
void WriteIdentityLines(CalendarLines& lines, const ItemIdentity& item, const std::string& runStamp);
// DESCRIPTION from the item's body, when it has one.
void WriteBodyDescription(CalendarLines& lines, IMessage* message);
// The text as a TEXT value of a line, or nothing for an empty text.
void WriteTextLine(CalendarLines& lines, std::string_view name, const char16_t* text);

}  // namespace Morwick::ical_detail
