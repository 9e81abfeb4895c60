// A file name as a MIME parameter. An encoded word inside a parameter is no valid MIME
// (RFC 2047, section 5) and strict readers flag it; a name with characters outside ASCII is
// written as RFC 2231 has it, UTF-8 in %XX escapes, cut into numbered pieces on short lines.
#pragma once

#include <string>
#include <string_view>

namespace Morwick::mime_detail {

// Appends lineEnd, a blank and `name="value"` (quoted, with backslash escapes) for an ASCII
// value, or the RFC 2231 form for any other; line breaks in the value become blanks.
void AppendFileNameParameter(std::string_view name, const char16_t* value, const std::string& lineEnd,
                             std::string& out);

}  // namespace Morwick::mime_detail
