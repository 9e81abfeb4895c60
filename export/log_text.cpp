/*
 * Copies text one UTF-16 unit at a time and turns each CR or LF into four visible characters, so
 * the result can outgrow the reserved size.
 */
#include "export/log_text.h"

namespace Morwick::ExportText {

std::u16string& AppendLogName(std::u16string& out, std::u16string_view text) {
  for (const char16_t c : text) {
    if (c == u'\r')
      out += u"\\x0d";
    else if (c == u'\n')
      out += u"\\x0a";
    else
      out += c;
  }
  return out;
}

std::u16string LogName(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  AppendLogName(out, text);
  return out;
}

}  // namespace Morwick::ExportText
