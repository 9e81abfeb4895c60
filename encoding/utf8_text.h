// UTF-16 text as UTF-8, the one conversion the library uses wherever text leaves as UTF-8
// (iCalendar values, MIME parameters, file names): WideCharToMultiByte with CP_UTF8, so that a
// lone surrogate becomes U+FFFD as it does on Windows.
#pragma once

#include <string>
#include <string_view>

namespace Morwick {

std::string Utf8FromUtf16(std::u16string_view text);
// A null text is the empty text.
std::string Utf8FromUtf16(const char16_t* text);

}  // namespace Morwick
