/*
 * Converts UTF-16 to UTF-8 with a single WideCharToMultiByte call into a buffer of worst-case
 * size, then trims it.
 */
#include "writers/ical/utf8_text.h"

#include <limits>

#include "platform/win32/win32_text.h"

namespace Morwick::ical_detail {

std::string Utf8Of(const char16_t* text) {
  if (text == nullptr) return {};
  return Utf8Of(std::u16string_view(text));
}

std::string Utf8Of(std::u16string_view view) {
  if (view.empty()) return {};
  // Keeps three times the length within int, which the call takes.
  if (view.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 4)) return {};
  const int units = static_cast<int>(view.size());
  // One unit needs at most three bytes; a surrogate pair needs four for two.
  std::string out(view.size() * 3, '\0');
  const int written = WideCharToMultiByte(CP_UTF8, 0, view.data(), units, out.data(), static_cast<int>(out.size()),
                                          nullptr, nullptr);
  out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return out;
}

}  // namespace Morwick::ical_detail
