#include "writers/ical/calendar_text.h"

#include "encoding/utf8_text.h"

namespace Morwick::ical_detail {

std::string QuotedParameterText(const char16_t* text) { return QuotedParameterText(Utf8FromUtf16(text)); }

std::string QuotedParameterText(std::string text) {
  for (char& c : text) {
    const auto octet = static_cast<unsigned char>(c);
    if (c == '"') c = '\'';
    if (octet < 0x20 || octet == 0x7F) c = ' ';
  }
  return text;
}

std::string EscapedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    if (c == '\\' || c == ',' || c == ';') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace Morwick::ical_detail
