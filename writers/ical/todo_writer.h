// One MAPI task as an iCalendar VTODO. The task's dates are days, not instants: Outlook keeps
// them as the midnights of the dates the user entered, so they go out as DATE values that no
// zone can move. Every line goes out with CR LF in front of it, as in the event writer, so the
// calendar frame of that writer holds these components too.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/mapi/mapi.h"

namespace Morwick {

class TodoWriter {
 public:
  TodoWriter();

  // 0 once written, -1 when the item's values could not be read (nothing is written then).
  std::int32_t WriteTodo(std::ostream& out, IMessage* message) const;

 private:
  // DTSTAMP of the items that keep no time of their own: when the run started.
  std::string _runStamp;
};

}  // namespace Morwick
