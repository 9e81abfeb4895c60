// Header text for Internet mail: ASCII as it is, anything else as one RFC 2047 encoded word.
#pragma once

#include <string>
#include <string_view>

namespace Morwick {

// Appends `text` to `out`. A text holding any character outside ASCII becomes one
// "=?utf-8?B?...?=" word of its whole UTF-8 form, however long, never quoted. An ASCII text is
// appended as it is, or with `quote` as a quoted string: inside double quotes, with a
// backslash in front of every double quote and backslash of the text. A null text empties out.
void EncodeHeaderWord(const char16_t* text, bool quote, std::string& out);
// The same for a text whose length is known.
void EncodeHeaderWord(std::u16string_view text, bool quote, std::string& out);
// The same for a text the caller has found to be ASCII, so that it is not looked through again.
void AppendAsciiHeaderWord(std::u16string_view ascii, bool quote, std::string& out);

}  // namespace Morwick
