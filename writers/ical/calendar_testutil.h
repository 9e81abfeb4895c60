// Calendar items in a memory store, the writer run over them, and libical as the independent
// reader of what it wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/mapi/property_bag.h"
#include "platform/providers/memory/memory_store.h"
#include "platform/win32/utc_time_testutil.h"
#include "platform/win32/win32_types.h"

namespace Morwick::ical_test {

namespace memory = Morwick::platform::memory;
using Morwick::platform::Bytes;

using Morwick::platform::testing::FileTimeOf;
// The TimeZoneStruct blob of a Win32 zone record.
Bytes ZoneBlob(const TIME_ZONE_INFORMATION& zone);
// The Win32 record of an IANA zone for 2026, as the platform derives it.
TIME_ZONE_INFORMATION ZoneRecord(const std::string& ianaName);

// Sets the recurrence blob, the zone blob and description and the start and end of an item.
void MakeRecurring(memory::Message& message, const std::vector<std::uint8_t>& recurrence,
                   const TIME_ZONE_INFORMATION& zone, const std::u16string& zoneDescription, FILETIME start,
                   FILETIME end);

struct WrittenEvent {
  std::int32_t result = -1;
  std::string ics;        // the whole calendar: frame and event
  std::string reference;  // the reference mail, when asked for
};
WrittenEvent WriteOneEvent(IMessage* message, bool withReference = false, const char16_t* noteText = u"note");

// `piece` `times` times over.
std::string Repeated(const std::string& piece, int times);
std::u16string Repeated(const std::u16string& piece, int times);

// The lines of an iCalendar text with continuation lines joined to the line they continue.
std::vector<std::string> UnfoldedLines(const std::string& text);

bool HaveLibical();
// Occurrence starts (UTC seconds since 1970) of the first VEVENT, expanded by libical from
// its DTSTART, RRULE, RDATEs and EXDATEs in the zone of the VTIMEZONE written beside it, up to
// `until`, with every later VEVENT taken as an override that moves the occurrence its
// RECURRENCE-ID names. Null with `error` set when libical cannot read the text, the TZIDs do
// not match or an EXDATE or RECURRENCE-ID names no occurrence.
std::optional<std::vector<std::int64_t>> LibicalOccurrences(const std::string& ics, std::int64_t until,
                                                            std::string& error);
// A local wall-clock time in an IANA zone as UTC seconds, by libical's own zone data.
std::int64_t LibicalUtcOfLocal(const char* ianaName, int year, int month, int day, int hour, int minute);

}  // namespace Morwick::ical_test
