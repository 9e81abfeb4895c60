// The library speaks UTF-16; the terminal, the command line and the files we name speak UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace brackwater {

// Ill-formed sequences become U+FFFD, so that a stray byte never hides the rest of a line.
std::u16string Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::u16string_view text);

// Text from a store as one terminal or log line: every control character (C0, DEL and the C1
// range) is shown as an escape such as \x1b or \u009b, so a name cannot move the cursor,
// recolour the screen or start a line of its own.
std::string Printable(std::string_view text);
// The library's log text, whose lines end in CR LF, as a Unix terminal and log file want it:
// each CR LF becomes LF, tabs stay, every other control is shown escaped as in Printable.
std::string PrintableLines(std::string_view text);

}  // namespace brackwater
