// The RRULE, RDATE and EXDATE lines of a recurring item, from its parsed recurrence blob.
//
// Outlook counts the blob's dates in the item's local time: deleted dates and the series'
// start and end are local midnights, a moved occurrence's times are local wall-clock times,
// and StartTimeOffset is the start of every occurrence after its local midnight. So deleted
// and moved occurrences are written as local times in the item's zone (TZID), and UNTIL,
// which must be UTC beside a DTSTART with a TZID, is converted through that zone.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/win32_types.h"
#include "writers/ical/recurrence_structs.h"

namespace Morwick {

// The abbreviations of the days set in a day-of-week mask (bit 0 Sunday ... bit 6 Saturday),
// in that order, separated by ","; higher bits are no day and add nothing.
void AppendDayList(std::uint32_t mask, std::string& text);

// "yyyymmddThhmmss" of local minutes since 1601, or "yyyymmdd" with allDay.
std::string LocalText(std::uint32_t minutes, bool allDay);

// Each line with CR LF in front of it. A pattern iCalendar cannot express (the Hijri forms,
// unknown frequencies or pattern types) gives no lines at all: the item stays one occurrence.
// zoneId goes into the TZID parameters; allDay writes dates instead of date-times.
void AppendRecurrenceLines(const AppointmentRecurrencePatternStruct& recurrence, const TIME_ZONE_INFORMATION& zone,
                           const std::string& zoneId, bool allDay, std::string& out);

}  // namespace Morwick
