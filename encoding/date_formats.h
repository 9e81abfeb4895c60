// Date and time texts of the four output formats, and the transition dates of VTIMEZONE.
//
// The FILETIME functions write nothing when time or out is null or size is 0. A given zone
// turns the UTC time into that zone's local time by the Win32 rule; without a zone, or when
// that conversion fails, the UTC fields are printed. A time that is no calendar date at all
// (a FILETIME from 2^63 on) gives the empty text. Every text ends within `size`, cut there if
// it does not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/win32_types.h"

namespace Morwick {

// "Tue, 05 Mar 2013 14:03:07 " followed by zoneText, which the caller computes.
void FileTimeToStringRFC822(const FILETIME* time, const char* zoneText, char* out, std::size_t size,
                            const TIME_ZONE_INFORMATION* zone);
// The same text of calendar fields already in the zone wanted (a month from 1 to 12, a day
// of the week from 0 to 6), appended to `out`.
void AppendDateRFC822(const SYSTEMTIME& fields, std::string_view zoneText, std::string& out);
// "Tue Mar 05 14:03:07 2013", the day padded with a zero.
void FileTimeToStringMBOX(const FILETIME* time, char* out, std::size_t size, const TIME_ZONE_INFORMATION* zone);
// The same text appended to `out`; nothing for a time that is no calendar date.
void AppendDateMBOX(const FILETIME& time, const TIME_ZONE_INFORMATION* zone, std::string& out);
// "20130305" with dateOnly; else "20130305T140307" with a zone and "20130305T140307Z" without
// (the "Z" depends only on whether a zone was given). True exactly when the date-only form
// was written.
bool FileTimeToStringICAL(const FILETIME* time, char* out, std::size_t size, const TIME_ZONE_INFORMATION* zone,
                          bool dateOnly);
// Minutes since 1601-01-01 00:00 UTC (recurrence data) as "yyyymmddThhmmssZ".
void MinutesToStringICAL(std::uint32_t minutes, char* out, std::size_t size);
// "2013-03-05", always the UTC date.
void FileTimeToStringVCARD(const FILETIME* time, char* out, std::size_t size);
// The day a birthday or anniversary was entered on, "2013-03-05". Outlook keeps such a day as
// the instant of its midnight in the user's zone; the day is that of the local midnight nearest
// the instant, so that a store written in a zone some hours off the machine's keeps its days.
void FileTimeToDayVCARD(const FILETIME* time, const TIME_ZONE_INFORMATION* zone, char* out, std::size_t size);
// As FileTimeToStringVCARD, in wide text; 11 units hold every date up to the year 9999.
void FileTimeToStringVCARDW(const FILETIME* time, char16_t* out, std::size_t size);

// 0 (Sunday) to 6 (Saturday), for the Gregorian calendar.
int GetDayOfWeek(std::int32_t day, std::int32_t month, std::int32_t year);
// The date of a Windows transition rule in the year rule.wYear: the rule.wDay-th (1 to 4, or
// 5 for the last) weekday rule.wDayOfWeek of month rule.wMonth, at the rule's time, as
// "yyyymmddThhmmss". A rule outside those ranges (a damaged zone record) gives the empty text
// and false.
bool TransitionDateToStringICAL(const SYSTEMTIME& rule, char* out, std::size_t size);

}  // namespace Morwick
