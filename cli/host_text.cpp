#include "cli/host_text.h"

#include <cstdio>

#include "export/utf_text.h"

namespace brackwater {
namespace {

// Appends `text[i]` or its escape; returns the number of bytes taken from `text`.
std::size_t AppendPrintable(std::string_view text, std::size_t i, std::string& out) {
  const auto byte = static_cast<unsigned char>(text[i]);
  char escape[8];
  if (byte < 0x20 || byte == 0x7F) {
    std::snprintf(escape, sizeof escape, "\\x%02x", byte);
    out += escape;
    return 1;
  }
  // U+0080 to U+009F, which some terminals take as the start of a control sequence.
  const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                  static_cast<unsigned char>(text[i + 1]) <= 0x9F;
  if (c1) {
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
    out += escape;
    return 2;
  }
  out += text[i];
  return 1;
}

}  // namespace

std::u16string Utf16FromUtf8(std::string_view text) { return Morwick::ExportText::FromUtf8(text); }

std::string Utf8FromUtf16(std::u16string_view text) { return Morwick::ExportText::ToUtf8(text); }

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) i += AppendPrintable(text, i, out);
  return out;
}

std::string PrintableLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += '\n';
      i += 2;
    } else if (text[i] == '\t') {
      out += '\t';
      ++i;
    } else {
      i += AppendPrintable(text, i, out);
    }
  }
  return out;
}

}  // namespace brackwater
