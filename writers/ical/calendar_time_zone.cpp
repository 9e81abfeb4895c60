#include <algorithm>
#include <cstdio>

#include "encoding/date_formats.h"
#include "encoding/utf8_text.h"
#include "writers/ical/calendar_text.h"
#include "writers/ical/calendar_values.h"
#include "writers/ical/calendar_lines.h"
#include "writers/ical/mime_calendar_writer.h"
#include "writers/ical/recurrence_structs.h"

namespace Morwick {

using namespace ical_detail;

namespace {

constexpr const char* kDayNames[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
constexpr const char* kWeekOrdinals[] = {"1", "2", "3", "4", "-1"};

// Bias counts minutes to add to local time for UTC, so its sign is the reverse of an offset's.
std::string OffsetText(long bias) {
  const long magnitude = bias < 0 ? -bias : bias;
  // Room for any bias a damaged file can give, not only the real ones.
  char text[48] = {};
  std::snprintf(text, sizeof text, "%c%02ld%02ld", bias > 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

// A name for zone rules that come without a description, made from the rules themselves, so
// that two items share a VTIMEZONE only when their rules are the same.
std::string RulesName(const TIME_ZONE_INFORMATION& zone) {
  auto rule = [](const SYSTEMTIME& date) {
    char text[48] = {};
    std::snprintf(text, sizeof text, "%u-%u-%u %02u%02u", date.wMonth, date.wDay, date.wDayOfWeek, date.wHour,
                  date.wMinute);
    return std::string(text);
  };
  return "Zone " + OffsetText(zone.Bias + zone.StandardBias) + " " + OffsetText(zone.Bias + zone.DaylightBias) + " " +
         rule(zone.StandardDate) + " " + rule(zone.DaylightDate);
}

struct Transition {
  std::string start;
  std::string rule;
};

// The DTSTART of a yearly transition in 1980 and its RRULE, or false for a rule that names no
// date (no month, or a week or day out of range).
bool TransitionOf(const SYSTEMTIME& date, Transition& transition) {
  if (date.wMonth < 1 || date.wMonth > 12 || date.wDay < 1 || date.wDay > 5 || date.wDayOfWeek > 6) return false;
  SYSTEMTIME in1980 = date;
  in1980.wYear = 1980;
  char text[32] = {};
  if (!TransitionDateToStringICAL(in1980, text, sizeof text)) return false;
  transition.start = text;
  transition.rule = std::string("FREQ=YEARLY;INTERVAL=1;BYDAY=") + kWeekOrdinals[date.wDay - 1] +
                    kDayNames[date.wDayOfWeek] + ";BYMONTH=" + std::to_string(date.wMonth);
  return true;
}

}  // namespace

std::optional<TIME_ZONE_INFORMATION> MIMECalendarWriter::ItemZone(Values values) const {
  const SPropValue* rules = ValueOf(values, kTimeZoneStructIndx);
  if (rules == nullptr) return std::nullopt;
  const std::unique_ptr<TimeZoneStruct> parsed = ParseTimeZoneStruct(rules->Value.bin.cb, rules->Value.bin.lpb);
  if (parsed == nullptr) return std::nullopt;
  TIME_ZONE_INFORMATION zone{};
  zone.Bias = parsed->lBias;
  zone.StandardBias = parsed->lStandardBias;
  zone.DaylightBias = parsed->lDaylightBias;
  zone.StandardDate = parsed->stStandardDate;
  zone.DaylightDate = parsed->stDaylightDate;
  return zone;
}

void MIMECalendarWriter::WriteTimeZone(std::ostream& out, Values values, std::vector<std::string>* writtenZones) {
  if (const std::optional<TIME_ZONE_INFORMATION> zone = ItemZone(values)) {
    _itemZone = *zone;
    _zone = &_itemZone;
    const std::string description = Utf8FromUtf16(TextOf(values, kTimeZoneDescriptionIndx));
    _zoneId = QuotedParameterText(description.empty() ? RulesName(_itemZone) : description);
  } else {
    _zone = &_machineZone;
    _zoneId = QuotedParameterText(_machineZoneName.empty() ? RulesName(_machineZone) : _machineZoneName);
  }
  if (writtenZones != nullptr) {
    if (std::find(writtenZones->begin(), writtenZones->end(), _zoneId) != writtenZones->end()) return;
    writtenZones->push_back(_zoneId);
  }
  WriteZoneComponent(out);
}

// The yearly form whenever both transitions name a date, so that a zone with daylight saving
// keeps its local times all year; otherwise one fixed standard offset.
void MIMECalendarWriter::WriteZoneComponent(std::ostream& out) const {
  const TIME_ZONE_INFORMATION& zone = *_zone;
  Transition standard;
  Transition daylight;
  const bool transitions = TransitionOf(zone.StandardDate, standard) && TransitionOf(zone.DaylightDate, daylight);
  const std::string standardOffset = OffsetText(zone.Bias + zone.StandardBias);
  const std::string daylightOffset = OffsetText(zone.Bias + zone.StandardBias + zone.DaylightBias);
  // The identifier also goes into quoted TZID parameters, so it is kept free of double quotes.
  std::string text = "\r\nBEGIN:VTIMEZONE\r\nTZID:" + EscapedText(_zoneId) + "\r\nBEGIN:STANDARD";
  if (transitions) {
    text += "\r\nDTSTART:" + standard.start + "\r\nRRULE:" + standard.rule;
  } else {
    text += "\r\nDTSTART:16010101T000000\r\nTZNAME:Standard Time";
  }
  text += "\r\nTZOFFSETFROM:" + daylightOffset + "\r\nTZOFFSETTO:" + standardOffset + "\r\nEND:STANDARD";
  if (transitions) {
    text += "\r\nBEGIN:DAYLIGHT\r\nTZNAME:Daylight Time\r\nDTSTART:" + daylight.start + "\r\nRRULE:" + daylight.rule;
    text += "\r\nTZOFFSETFROM:" + standardOffset + "\r\nTZOFFSETTO:" + daylightOffset + "\r\nEND:DAYLIGHT";
  }
  text += "\r\nEND:VTIMEZONE";
  CalendarLines(out).Lines(text);
}

}  // namespace Morwick
