#include "writers/ical/calendar_testutil.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "platform/mapi/mapi.h"
#include "platform/win32/win32_hooks.h"
#include "platform/win32/win32_time.h"
#include "writers/ical/mime_calendar_writer.h"

#if defined(TESSALY_HAVE_LIBICAL)
#include <libical/ical.h>
#endif

namespace Morwick::ical_test {

Bytes ZoneBlob(const TIME_ZONE_INFORMATION& zone) {
  Bytes blob;
  auto dword = [&blob](std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) blob.push_back(static_cast<BYTE>((v >> s) & 0xFF));
  };
  auto word = [&blob](std::uint16_t v) {
    blob.push_back(static_cast<BYTE>(v & 0xFF));
    blob.push_back(static_cast<BYTE>(v >> 8));
  };
  auto rule = [&word](const SYSTEMTIME& d) {
    for (WORD w : {d.wYear, d.wMonth, d.wDayOfWeek, d.wDay, d.wHour, d.wMinute, d.wSecond, d.wMilliseconds}) word(w);
  };
  dword(static_cast<std::uint32_t>(zone.Bias));
  dword(static_cast<std::uint32_t>(zone.StandardBias));
  dword(static_cast<std::uint32_t>(zone.DaylightBias));
  word(0);
  rule(zone.StandardDate);
  word(0);
  rule(zone.DaylightDate);
  return blob;
}

TIME_ZONE_INFORMATION ZoneRecord(const std::string& ianaName) {
  TIME_ZONE_INFORMATION zone{};
  Morwick::platform::TimeZoneInformationFor(ianaName, 2026, zone);
  return zone;
}

void MakeRecurring(memory::Message& message, const std::vector<std::uint8_t>& recurrence,
                   const TIME_ZONE_INFORMATION& zone, const std::u16string& zoneDescription, FILETIME start,
                   FILETIME end) {
  message.SetNamed(PSETID_Appointment, 0x8216, PT_BINARY, Bytes(recurrence.begin(), recurrence.end()));
  message.SetNamed(PSETID_Appointment, 0x8233, PT_BINARY, ZoneBlob(zone));
  if (!zoneDescription.empty()) message.SetNamed(PSETID_Appointment, 0x8234, PT_UNICODE, zoneDescription.c_str());
  message.SetNamed(PSETID_Appointment, 0x820D, PT_SYSTIME, start);
  message.SetNamed(PSETID_Appointment, 0x820E, PT_SYSTIME, end);
}

WrittenEvent WriteOneEvent(IMessage* message, bool withReference, const char16_t* noteText) {
  MIMECalendarWriter writer(false);
  std::ostringstream out;
  std::ostringstream reference;
  writer.BeginCalendarProps(out);
  WrittenEvent written;
  written.result = writer.WriteEvent(out, withReference ? &reference : nullptr, message, u"CalRef ID #1.0 - ",
                                     noteText, nullptr);
  writer.EndCalendarProps(out);
  written.ics = out.str();
  written.reference = reference.str();
  return written;
}

template <class Text>
Text RepeatedText(const Text& piece, int times) {
  Text out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string Repeated(const std::string& piece, int times) { return RepeatedText(piece, times); }
std::u16string Repeated(const std::u16string& piece, int times) { return RepeatedText(piece, times); }

std::vector<std::string> UnfoldedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!lines.empty() && !line.empty() && line[0] == ' ') {
      lines.back() += line.substr(1);
    } else {
      lines.push_back(line);
    }
    at = end + 2;
  }
  return lines;
}

#if defined(TESSALY_HAVE_LIBICAL)

bool HaveLibical() { return true; }

namespace {

std::string TzidOf(icalproperty* property) {
  icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
  return tzid == nullptr ? std::string() : icalparameter_get_tzid(tzid);
}

// The time of a DTSTART, RDATE or EXDATE in the zone its TZID names, which must be ours.
bool Attach(icalproperty* property, icaltimetype& time, icaltimezone* zone, std::string& error) {
  const std::string tzid = TzidOf(property);
  if (tzid.empty()) return true;
  if (zone == nullptr || tzid != icaltimezone_get_tzid(zone)) {
    error = "TZID \"" + tzid + "\" names no VTIMEZONE of the file";
    return false;
  }
  icaltime_set_timezone(&time, zone);
  return true;
}

std::int64_t Seconds(const icaltimetype& time, icaltimezone* zone) {
  const icaltimezone* own = icaltime_get_timezone(time);
  return static_cast<std::int64_t>(icaltime_as_timet_with_zone(time, own != nullptr ? own : zone));
}

}  // namespace

std::optional<std::vector<std::int64_t>> LibicalOccurrences(const std::string& ics, std::int64_t until,
                                                            std::string& error) {
  icalcomponent* root = icalparser_parse_string(ics.c_str());
  if (root == nullptr) {
    error = "libical read no calendar";
    return std::nullopt;
  }
  icaltimezone* zone = nullptr;
  if (icalcomponent* vtimezone = icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT)) {
    zone = icaltimezone_new();
    icaltimezone_set_component(zone, icalcomponent_new_clone(vtimezone));
  }
  std::optional<std::vector<std::int64_t>> result;
  icalcomponent* event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
  icalproperty* start = event == nullptr ? nullptr : icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
  if (start == nullptr) error = "no VEVENT with DTSTART";
  icaltimetype dtstart = start == nullptr ? icaltime_null_time() : icalproperty_get_dtstart(start);
  if (start != nullptr && Attach(start, dtstart, zone, error)) {
    std::set<std::int64_t> occurrences;
    icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    if (rule == nullptr) {
      occurrences.insert(Seconds(dtstart, zone));
    } else {
      icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rule), dtstart);
      for (int n = 0; it != nullptr && n < 5000; ++n) {
        const icaltimetype next = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(next)) break;
        const std::int64_t at = Seconds(next, zone);
        if (at > until) break;
        occurrences.insert(at);
      }
      if (it != nullptr) icalrecur_iterator_free(it);
    }
    bool ok = true;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); ok && p != nullptr;
         p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
      const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
      icaltimetype time = icalperiodtype_is_null_period(value.period) ? value.time : value.period.start;
      ok = Attach(p, time, zone, error);
      if (ok) occurrences.insert(Seconds(time, zone));
    }
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); ok && p != nullptr;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
      icaltimetype time = icalproperty_get_exdate(p);
      ok = Attach(p, time, zone, error);
      if (ok && occurrences.erase(Seconds(time, zone)) == 0) {
        error = std::string("EXDATE ") + icaltime_as_ical_string(time) + " matches no occurrence";
        ok = false;
      }
    }
    // Every other VEVENT is an override: it takes the place of the occurrence it names.
    for (icalcomponent* o = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT); ok && o != nullptr;
         o = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
      icalproperty* rid = icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY);
      icalproperty* moved = icalcomponent_get_first_property(o, ICAL_DTSTART_PROPERTY);
      if (rid == nullptr || moved == nullptr) {
        error = "a second VEVENT that is no override";
        ok = false;
        break;
      }
      icaltimetype original = icalproperty_get_recurrenceid(rid);
      icaltimetype start = icalproperty_get_dtstart(moved);
      ok = Attach(rid, original, zone, error) && Attach(moved, start, zone, error);
      if (ok && occurrences.erase(Seconds(original, zone)) == 0) {
        error = std::string("RECURRENCE-ID ") + icaltime_as_ical_string(original) + " matches no occurrence";
        ok = false;
      }
      if (ok) occurrences.insert(Seconds(start, zone));
    }
    if (ok) result.emplace(occurrences.begin(), occurrences.end());
  }
  if (zone != nullptr) icaltimezone_free(zone, 1);
  icalcomponent_free(root);
  return result;
}

std::int64_t LibicalUtcOfLocal(const char* ianaName, int year, int month, int day, int hour, int minute) {
  icaltimetype time = icaltime_null_time();
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  return static_cast<std::int64_t>(icaltime_as_timet_with_zone(time, icaltimezone_get_builtin_timezone(ianaName)));
}

#else

bool HaveLibical() { return false; }
std::optional<std::vector<std::int64_t>> LibicalOccurrences(const std::string&, std::int64_t, std::string& error) {
  error = "libical is not installed";
  return std::nullopt;
}
std::int64_t LibicalUtcOfLocal(const char*, int, int, int, int, int) { return 0; }

#endif

}  // namespace Morwick::ical_test
