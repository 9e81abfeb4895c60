// Small text steps shared by the calendar writer's parts.
#pragma once

#include <string>
#include <string_view>

namespace Morwick::ical_detail {

// A wide text as a quoted parameter value, which has no escapes and ends at the next double
// quote: double quotes become single quotes and control characters spaces.
std::string QuotedParameterText(const char16_t* text);
std::string QuotedParameterText(std::string text);
// A text as one iCalendar TEXT value: backslash, comma, semicolon and line breaks escaped.
std::string EscapedText(std::string_view text);

}  // namespace Morwick::ical_detail
