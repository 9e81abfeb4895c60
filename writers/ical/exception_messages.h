// The embedded messages Outlook keeps beside a series for its changed occurrences ([MS-OXOCAL]
// exception attachments): they hold what the recurrence blob does not, the occurrence's own
// body and attendees, and its texts once more.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mapi/mapi_ref.h"
#include "platform/mapi/mapi.h"
#include "platform/win32/win32_types.h"

namespace Morwick::ical_detail {

class ExceptionMessages {
 public:
  // Reads the series' attachment table; an attachment that does not open is left out, and
  // counted with a table that could not be read.
  ExceptionMessages(IMessage* series, const TIME_ZONE_INFORMATION& zone);

  // The message of the occurrence that was on the local date (midnight minutes since 1601)
  // before it changed, or null.
  IMessage* Find(std::uint32_t originalDate) const;
  // Occurrences' messages the series announces and that could not be read: their bodies and
  // attendees are missing from the overrides.
  std::uint32_t Unreadable() const { return _unreadable; }

 private:
  std::vector<std::pair<std::uint32_t, mapi_detail::MapiRef<IMessage>>> _messages;
  std::uint32_t _unreadable = 0;
};

// The subject and the location (PidLidLocation) of a message, empty when it has none.
std::u16string SubjectOf(IMessage* message);
std::u16string LocationOf(IMessage* message);

}  // namespace Morwick::ical_detail
