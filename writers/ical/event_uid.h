// The UID of an event: what a calendar binds a series' overrides with and tells an imported
// event from one it already has, so it must be the same on every run.
#pragma once

#include <string>

#include "platform/mapi/mapi.h"

namespace Morwick::ical_detail {

// From PidLidGlobalObjectId as Outlook's own iCalendar export writes it: the id of a
// third-party calendar ("vCal-Uid" data) as it came, otherwise the whole id in upper-case hex
// with its instance date cleared, so that every occurrence names its series. Empty when the
// value is no global object id.
std::string UidOfGlobalObjectId(const SBinary& id);

// A stable identifier from the store's record key and the item's entry id: 32 upper-case hex
// digits. Either may be null.
std::string UidOfEntry(const SBinary* storeRecordKey, const SBinary* entryId);

}  // namespace Morwick::ical_detail
