// Text from a store or the file system inside one line of the conversion log.
#pragma once

#include <string>
#include <string_view>

namespace Morwick::ExportText {

// CR and LF shown as \x0d and \x0a, as the host shows other control characters, so that a
// name cannot end a log line early or pass for one of the log's own CR LF line ends.
std::u16string LogName(std::u16string_view text);
// The same, appended to `out`: a report entry a message builds no strings of its own for it.
std::u16string& AppendLogName(std::u16string& out, std::u16string_view text);

}  // namespace Morwick::ExportText
