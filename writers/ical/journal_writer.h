// One MAPI journal entry as an iCalendar VJOURNAL. The entry's type (a phone call, a meeting,
// ...) becomes one of its CATEGORIES, which every calendar program shows and filters by, where
// a private property would be dropped. Lines go out with CR LF in front of them, as in the
// event writer.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/mapi/mapi.h"

namespace Morwick {

class JournalWriter {
 public:
  JournalWriter();

  // 0 once written, -1 when the item's values could not be read (nothing is written then).
  std::int32_t WriteJournal(std::ostream& out, IMessage* message) const;

 private:
  std::string _runStamp;
};

}  // namespace Morwick
