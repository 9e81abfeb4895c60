// One MAPI calendar item as an iCalendar VEVENT (with its VTIMEZONE, its recurrence lines and
// an override VEVENT per changed occurrence for a recurring item), and the same item as a
// reference mail through an embedded mail writer. Every line goes out with CR LF in front of
// it; the calendar frame ends with a line end.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/mapi/mapi.h"
#include "platform/win32/win32_types.h"
#include "writers/ical/appointment_props.h"
#include "writers/mime/mime_mail_writer.h"

namespace Morwick {

struct AppointmentRecurrencePatternStruct;
struct OccurrenceOverride;
namespace ical_detail {
class CalendarLines;
}

class MIMECalendarWriter {
 public:
  explicit MIMECalendarWriter(bool mboxFormat);
  MIMECalendarWriter(const MIMECalendarWriter&) = delete;
  MIMECalendarWriter& operator=(const MIMECalendarWriter&) = delete;
  virtual ~MIMECalendarWriter() = default;

  void BeginCalendarProps(std::ostream& out) const;
  void EndCalendarProps(std::ostream& out) const;

  // 0 once written, -1 when the item's values could not be read (nothing is written then).
  // referenceStream, when given, receives the item as a mail whose subject starts with
  // subjectPrefix; noteText ends the DESCRIPTION. writtenZones, given for a merged file, holds
  // the zones already written into it, so that each goes in once.
  virtual std::int32_t WriteEvent(std::ostream& out, std::ostream* referenceStream, IMessage* message,
                                  const char16_t* subjectPrefix, const char16_t* noteText,
                                  std::vector<std::string>* writtenZones);
  // Embedded messages left out of the reference mails, nested too deep to be written.
  std::uint32_t EmbeddedLeftOut() const { return _mailWriter.EmbeddedLeftOut(); }
  // What of the written events could not be read: the occurrences' own messages, and the
  // attachments and recipients of the reference mails.
  std::uint32_t PartsLeftOut() const { return _exceptionsLost + _mailWriter.PartsLeftOut().Total(); }

 private:
  using Values = const SPropValue*;
  using Lines = ical_detail::CalendarLines;

  // What the overrides of a series repeat from it.
  struct SeriesParts {
    std::string uid;
    std::string stamp;
    std::string sharedLines;  // classification, categories and organizer
    std::string attendeeLines;
    bool allDay = false;
    bool rsvp = true;
    bool reminderSet = false;
    LONG reminderDelta = 0;
    std::optional<LONG> busyStatus;
    std::uint32_t startTimeOffset = 0;
  };

  // False when no tags came back; the item is then skipped, since without them the values of
  // GetProps would have to be read by position from an answer in no fixed order.
  bool ResolveNamedProps(IMessage* message);
  // The zone of the item's PidLidTimeZoneStruct, when it has one.
  std::optional<TIME_ZONE_INFORMATION> ItemZone(Values values) const;
  void WriteTimeZone(std::ostream& out, Values values, std::vector<std::string>* writtenZones);
  void WriteZoneComponent(std::ostream& out) const;
  SeriesParts PartsOf(IMessage* message, Values values, const AppointmentRecurrencePatternStruct* recurrence) const;
  std::string UidOf(Values values) const;
  std::string StampOf(Values values) const;
  void WriteSummaryAndTimes(Lines& lines, Values values, const SeriesParts& parts) const;
  std::string ClassificationLines(Values values) const;
  std::string CategoriesLine(Values values) const;
  std::string OrganizerLine(Values values, bool meeting) const;
  // The ATTENDEE lines, and how many there are.
  std::string AttendeeLines(IMessage* message, bool rsvp, std::size_t& count) const;
  // The body of the first of the two messages that has one, then the note.
  void WriteDescription(Lines& lines, IMessage* message, const char16_t* noteText,
                        IMessage* preferred = nullptr) const;
  void WriteLocation(Lines& lines, Values values) const;
  void WriteRecurrence(Lines& lines, const AppointmentRecurrencePatternStruct& recurrence, bool allDay) const;
  void WriteAlarm(Lines& lines, bool reminderSet, LONG delta) const;
  void WriteOverrides(Lines& lines, IMessage* message, Values values,
                      const AppointmentRecurrencePatternStruct& recurrence, const SeriesParts& parts,
                      const char16_t* noteText) const;
  void WriteOverrideTimes(Lines& lines, const OccurrenceOverride& change, const SeriesParts& parts) const;
  // exception: the occurrence's own embedded message, or null.
  void WriteOverride(Lines& lines, IMessage* message, Values values, const OccurrenceOverride& change,
                     const SeriesParts& parts, const char16_t* noteText, IMessage* exception) const;
  // The local date of an all-day item's start or end, in the zone of its dates.
  std::string DateText(const FILETIME& time) const;

  std::array<MAPINAMEID, ical_detail::kAppointmentPropCount> _names{};
  std::array<LPMAPINAMEID, ical_detail::kAppointmentPropCount> _pNames{};
  LPSPropTagArray _pTags = nullptr;
  std::string _zoneId;
  // The zone of the current recurring item, or null for an item without one.
  const TIME_ZONE_INFORMATION* _zone = nullptr;
  TIME_ZONE_INFORMATION _itemZone{};
  bool _mboxFormat;
  MIMEMailWriter _mailWriter;
  // Counted while the overrides are written, which leaves the writer's settings alone.
  mutable std::uint32_t _exceptionsLost = 0;
  TIME_ZONE_INFORMATION _machineZone{};
  std::string _machineZoneName;
  // The zone whose dates an all-day item that is not recurring falls on.
  TIME_ZONE_INFORMATION _dateZone{};
  // DTSTAMP of the items that keep no time of their own: when the run started.
  std::string _runStamp;
};

}  // namespace Morwick
