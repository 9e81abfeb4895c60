// vCard and iCalendar text, escaped and folded into continuation lines.
//
// Escapes: a CR LF becomes backslash and "n" (as does a lone CR or LF), and a comma, semicolon
// or backslash gets a backslash in front. Folds: no line passes 75 octets of output, escapes
// counted; a fold ("\r\n " in 8-bit output, CR LF SPACE as UTF-16BE units in UTF-16BE output)
// falls only between two characters, never inside a UTF-8 sequence or a surrogate pair. The
// count starts from the column the line had reached: the octets after the last line break of
// the string appended to, or the `column` the caller gives for a stream.
//
// Whole content lines of any encoding are better written through ContentLineWriter
// (encoding/content_lines.h), which knows the line from its start.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "platform/mapi/mapi_interfaces.h"

namespace Morwick {

// `text` in UTF-8, escaped and folded, appended to `out`. A null text or a failed conversion
// appends nothing.
void AppendFoldedText(const char16_t* text, std::string& out);

// As AppendFoldedText on 8-bit UTF-8 text, without conversion.
void AppendFoldedTextA(const char* text, std::string& out);

// The UTF-16LE text of the whole stream, read 512 bytes at a time, as UTF-8 escaped and folded
// into `out`; `column` octets already stand on the line. A failed seek writes nothing; a failed
// or empty read ends the text.
void WriteFoldedTextStream(IStream* source, std::ostream& out, std::size_t column = 0);

// The UTF-16LE text of the whole stream, read 1024 bytes at a time, escaped and folded as
// UTF-16BE into `out`.
void WriteFoldedTextStreamBE(IStream* source, std::ostream& out, std::size_t column = 0);

// `length` units of `text`, escaped and folded as UTF-16BE into `out`.
void WriteFoldedTextBE(std::ostream& out, const char16_t* text, std::size_t length, std::size_t column = 0);

}  // namespace Morwick
