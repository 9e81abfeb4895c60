// Readers of what the encoders write, for the encoder tests: code-page decoding through the
// platform and, where they are installed, GMime and libical as independent checkers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Morwick::encoding_test {

std::string Utf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);
// Whether the bytes are whole UTF-8 characters, none cut short at either end.
bool IsWholeUtf8(std::string_view bytes);
// 8-bit text of a code page back to UTF-16, through the platform.
std::u16string DecodeCodePage(std::string_view bytes, unsigned codePage);
// Removes the vCard and iCalendar escapes: backslash and "n" is a line break (LF here), a
// backslash before any other character stands for that character.
std::u16string Unescape(std::u16string_view text);
// The text with every CR LF as LF, as a reader of vCard and iCalendar gives line breaks back.
std::u16string LfLineBreaks(std::u16string_view text);

// What GMime reads back from a quoted-printable or Base64 body, or from a header with
// encoded words (as UTF-8); nullopt when GMime is not installed.
std::optional<std::string> GMimeDecodeQuotedPrintable(std::string_view encoded);
std::optional<std::string> GMimeDecodeBase64(std::string_view encoded);
std::optional<std::string> GMimeDecodeHeader(std::string_view header);

// The DESCRIPTION value (folded and escaped as written) of a VEVENT as libical reads it, in
// UTF-8; nullopt when libical is not installed or did not parse it.
std::optional<std::string> LibicalReadDescription(std::string_view foldedValue);

}  // namespace Morwick::encoding_test
