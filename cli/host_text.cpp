#include "cli/host_text.h"

#include <climits>
#include <cstdio>
#include <stdexcept>

#include "platform/win32/win32_text.h"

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

// The platform's conversions count in int, as Windows does.
int CountOf(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long to convert");
  return static_cast<int>(size);
}

}  // namespace

std::u16string Utf16FromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int bytes = CountOf(text.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, nullptr, 0);
  std::u16string out(static_cast<std::size_t>(units), u'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, out.data(), units);
  return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
  if (text.empty()) return {};
  const int units = CountOf(text.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), units, out.data(), bytes, nullptr, nullptr);
  return out;
}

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
