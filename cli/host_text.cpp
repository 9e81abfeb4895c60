#include "cli/host_text.h"

#include <climits>
#include <stdexcept>

#include "platform/win32/win32_text.h"

namespace brackwater {

namespace {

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

std::string UnixLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace brackwater
