// How an exported event and its reference mail name each other: the mail's subject prefix and
// the note that ends the event's description.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Morwick::detail {

// "CalRef ID #<run>.<event> - ".
std::u16string CalendarReferenceSubject(std::uint32_t refUID, std::uint32_t eventNumber);
// Where the reference mail was saved (`location`) and under which subject.
std::u16string CalendarReferenceNote(std::uint32_t refUID, std::uint32_t eventNumber, std::u16string_view location);

}  // namespace Morwick::detail
