// UTF-16 text as UTF-8 bytes, whole (nothing is cut to a buffer size).
#pragma once

#include <string>
#include <string_view>

namespace Morwick::ical_detail {

// Empty for a null text or a failed conversion.
std::string Utf8Of(const char16_t* text);
std::string Utf8Of(std::u16string_view text);

}  // namespace Morwick::ical_detail
