#include "encoding/date_formats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/win32/win32_time.h"

namespace Morwick {
namespace {

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
static_assert(std::size(kDayNames) == 7);
static_assert(std::size(kMonthNames) == 12);

// A date text put together by hand: the mail dates are made for every message, and parsing a
// printf format costs several times the text itself.
class DateText {
 public:
  DateText& Name(const char* name) {
    const std::size_t size = std::strlen(name);
    std::memcpy(_text + _used, name, size);
    _used += size;
    return *this;
  }
  DateText& Char(char c) {
    _text[_used++] = c;
    return *this;
  }
  // As printf's "%0<width>d" for a field value.
  DateText& Number(unsigned value, std::size_t width) {
    char digits[8];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    for (; width > count; --width) _text[_used++] = '0';
    while (count > 0) _text[_used++] = digits[--count];
    return *this;
  }
  std::string_view View() const { return {_text, _used}; }
  // Into `out` with `tail` behind it, cut as snprintf cuts.
  void CopyTo(char* out, std::size_t size, const char* tail = "") const {
    const std::size_t own = std::min(_used, size - 1);
    std::memcpy(out, _text, own);
    std::size_t at = own;
    for (; at + 1 < size && *tail != '\0'; ++at) out[at] = *tail++;
    out[at] = '\0';
  }

 private:
  // The longest text: names, five-digit years and separators.
  char _text[48];
  std::size_t _used = 0;
};

// Calendar fields of a FILETIME, local in the zone when one is given and converts.
bool CalendarFields(const FILETIME& time, const TIME_ZONE_INFORMATION* zone, SYSTEMTIME& fields) {
  if (!FileTimeToSystemTime(&time, &fields)) return false;
  if (zone != nullptr) {
    SYSTEMTIME local{};
    if (SystemTimeToTzSpecificLocalTime(zone, &fields, &local)) fields = local;
  }
  return fields.wMonth >= 1 && fields.wMonth <= 12 && fields.wDayOfWeek <= 6;
}

// Runs `format` on the fields of the time, or leaves the empty text for a time that has none.
template <class Format>
bool FormatTime(const FILETIME* time, char* out, std::size_t size, const TIME_ZONE_INFORMATION* zone, Format&& format) {
  if (time == nullptr || out == nullptr || size == 0) return false;
  SYSTEMTIME fields{};
  if (!CalendarFields(*time, zone, fields)) {
    out[0] = '\0';
    return false;
  }
  format(fields);
  return true;
}

// "Tue, 05 Mar 2013 14:03:07 ", the zone left to the caller.
DateText RFC822Text(const SYSTEMTIME& t) {
  DateText text;
  text.Name(kDayNames[t.wDayOfWeek]).Name(", ").Number(t.wDay, 2).Char(' ').Name(kMonthNames[t.wMonth - 1]);
  text.Char(' ').Number(t.wYear, 4).Char(' ').Number(t.wHour, 2).Char(':').Number(t.wMinute, 2).Char(':');
  text.Number(t.wSecond, 2).Char(' ');
  return text;
}

// "Tue Mar 05 14:03:07 2013".
DateText MboxText(const SYSTEMTIME& t) {
  DateText text;
  text.Name(kDayNames[t.wDayOfWeek]).Char(' ').Name(kMonthNames[t.wMonth - 1]).Char(' ').Number(t.wDay, 2);
  text.Char(' ').Number(t.wHour, 2).Char(':').Number(t.wMinute, 2).Char(':').Number(t.wSecond, 2).Char(' ');
  text.Number(t.wYear, 4);
  return text;
}

}  // namespace

void FileTimeToStringRFC822(const FILETIME* time, const char* zoneText, char* out, std::size_t size,
                            const TIME_ZONE_INFORMATION* zone) {
  FormatTime(time, out, size, zone,
             [&](const SYSTEMTIME& t) { RFC822Text(t).CopyTo(out, size, zoneText ? zoneText : ""); });
}

void AppendDateRFC822(const SYSTEMTIME& fields, std::string_view zoneText, std::string& out) {
  out.append(RFC822Text(fields).View()).append(zoneText);
}

void FileTimeToStringMBOX(const FILETIME* time, char* out, std::size_t size, const TIME_ZONE_INFORMATION* zone) {
  FormatTime(time, out, size, zone, [&](const SYSTEMTIME& t) { MboxText(t).CopyTo(out, size); });
}

void AppendDateMBOX(const FILETIME& time, const TIME_ZONE_INFORMATION* zone, std::string& out) {
  SYSTEMTIME fields{};
  if (CalendarFields(time, zone, fields)) out.append(MboxText(fields).View());
}

bool FileTimeToStringICAL(const FILETIME* time, char* out, std::size_t size, const TIME_ZONE_INFORMATION* zone,
                          bool dateOnly) {
  const bool written = FormatTime(time, out, size, zone, [&](const SYSTEMTIME& t) {
    if (dateOnly)
      std::snprintf(out, size, "%04d%02d%02d", t.wYear, t.wMonth, t.wDay);
    else
      std::snprintf(out, size, zone ? "%04d%02d%02dT%02d%02d%02d" : "%04d%02d%02dT%02d%02d%02dZ", t.wYear, t.wMonth,
                    t.wDay, t.wHour, t.wMinute, t.wSecond);
  });
  return written && dateOnly;
}

void MinutesToStringICAL(std::uint32_t minutes, char* out, std::size_t size) {
  constexpr std::uint64_t kIntervalsPerMinute = 600'000'000;
  const std::uint64_t intervals = minutes * kIntervalsPerMinute;
  const FILETIME time{static_cast<DWORD>(intervals), static_cast<DWORD>(intervals >> 32)};
  FileTimeToStringICAL(&time, out, size, nullptr, false);
}

void FileTimeToStringVCARD(const FILETIME* time, char* out, std::size_t size) {
  FormatTime(time, out, size, nullptr, [&](const SYSTEMTIME& t) {
    std::snprintf(out, size, "%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
  });
}

void FileTimeToDayVCARD(const FILETIME* time, const TIME_ZONE_INFORMATION* zone, char* out, std::size_t size) {
  if (time == nullptr || out == nullptr || size == 0) return;
  out[0] = '\0';
  SYSTEMTIME local{};
  FILETIME localTime{};
  if (!CalendarFields(*time, zone, local) || !SystemTimeToFileTime(&local, &localTime)) return;
  constexpr std::uint64_t kHalfDay = 12ULL * 3600 * 10'000'000;
  const std::uint64_t ticks = (static_cast<std::uint64_t>(localTime.dwHighDateTime) << 32 | localTime.dwLowDateTime);
  if (ticks > UINT64_MAX - kHalfDay) return;
  const std::uint64_t nearest = ticks + kHalfDay;
  const FILETIME day{static_cast<DWORD>(nearest), static_cast<DWORD>(nearest >> 32)};
  FileTimeToStringVCARD(&day, out, size);
}

void FileTimeToStringVCARDW(const FILETIME* time, char16_t* out, std::size_t size) {
  if (out == nullptr || size == 0) return;
  char narrow[32];
  if (time == nullptr) return;
  FileTimeToStringVCARD(time, narrow, sizeof narrow);
  std::size_t i = 0;
  for (; narrow[i] != '\0' && i + 1 < size; ++i) out[i] = static_cast<char16_t>(narrow[i]);
  out[i] = u'\0';
}

}  // namespace Morwick
