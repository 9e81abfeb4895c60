#include "export/calendar_reference_text.h"

#include "export/utf_text.h"

namespace Morwick::detail {
namespace {

// The numbers have always been shown as signed 32-bit values.
std::u16string SignedDecimal(std::uint32_t value) { return ExportText::Decimal(static_cast<std::int32_t>(value)); }

}  // namespace

std::u16string CalendarReferenceSubject(std::uint32_t refUID, std::uint32_t eventNumber) {
  return u"CalRef ID #" + SignedDecimal(refUID) + u"." + SignedDecimal(eventNumber) + u" - ";
}

std::u16string CalendarReferenceNote(std::uint32_t refUID, std::uint32_t eventNumber, std::u16string_view location) {
  return u"\r\n NOTE : Addition information about this event is saved in " + std::u16string(location) +
         u" with subject CalRef ID #" + SignedDecimal(refUID) + u"." + SignedDecimal(eventNumber);
}

}  // namespace Morwick::detail
