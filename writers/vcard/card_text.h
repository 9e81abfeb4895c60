// Property values as card text, escaped the way both writers write them.
#pragma once

#include <string>
#include <string_view>

#include "encoding/text_escape.h"
#include "platform/mapi/mapi_types.h"
#include "writers/vcard/contact_layout.h"

namespace Morwick::vcard_detail {

// A text value: line breaks, commas and backslashes escaped. Empty when absent.
inline std::u16string Value(const SPropValue* values, ULONG index) {
  std::u16string value;
  AppendPropTextW(value, values, index, true);
  return value;
}

// One component of a structured value: its semicolons escaped too, so
// that it stays one component.
inline std::u16string Component(const SPropValue* values, ULONG index) {
  if (values == nullptr || PROP_TYPE(values[index].ulPropTag) != PT_UNICODE || values[index].Value.lpszW == nullptr)
    return {};
  std::u16string value;
  AppendEscapedText(value, values[index].Value.lpszW, true);
  return value;
}

inline std::u16string Escaped(std::u16string_view text, bool semicolons) {
  std::u16string value;
  AppendEscapedText(value, text, semicolons);
  return value;
}

// Note entries are separated by line breaks; each is a label and its value, unescaped: the note
// is escaped as a whole when it is written.
inline void AddNoteEntry(std::u16string& note, std::u16string_view label, std::u16string_view value) {
  if (!note.empty()) note.append(u"\r\n");
  note.append(label).append(value);
}

// The components of a structured value, separated by semicolons.
template <std::size_t N>
std::u16string Structured(const SPropValue* values, const Components<N>& parts) {
  std::u16string value;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) value.push_back(u';');
    if (parts[i] >= 0) value.append(Component(values, static_cast<ULONG>(parts[i])));
  }
  return value;
}

// "SMTP" in any case.
inline bool IsSmtpAddressType(std::u16string_view addressType) {
  constexpr std::u16string_view kSmtp = u"SMTP";
  if (addressType.size() != kSmtp.size()) return false;
  for (std::size_t i = 0; i < kSmtp.size(); ++i) {
    const char16_t unit = addressType[i];
    const char16_t upper = unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
    if (upper != kSmtp[i]) return false;
  }
  return true;
}

inline std::u16string Widened(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace Morwick::vcard_detail
