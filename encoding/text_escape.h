// String property values as vCard and iCalendar text, escaped but not folded.
#pragma once

#include <string>
#include <string_view>

#include "platform/mapi/mapi_types.h"
#include "platform/win32/win32_types.h"

namespace Morwick {

// Appends the string value at values[index], converted to `codePage`; with `escape` a CR LF
// becomes backslash and "n" (as does a lone CR or LF), and a comma or backslash gets a
// backslash in front. Semicolons stay bare: the callers build structured values with them.
// An absent value (PT_ERROR, or no string), an empty one or a failed conversion appends
// nothing; callers tell by whether `text` grew.
void AppendPropText(std::string& text, const SPropValue* values, ULONG index, UINT codePage, bool escape);

// As AppendPropText on the UTF-16 value itself, without conversion.
void AppendPropTextW(std::u16string& text, const SPropValue* values, ULONG index, bool escape);

// `value` escaped as a text value: line breaks, commas and backslashes, and semicolons too when
// `semicolons` is set (a component of a structured value, a note, a list item).
void AppendEscapedText(std::u16string& text, std::u16string_view value, bool semicolons);

}  // namespace Morwick
