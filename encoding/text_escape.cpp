#include "encoding/text_escape.h"

#include "encoding/code_page_text.h"
#include "encoding/escape_sinks.h"
#include "encoding/prop_string.h"
#include "encoding/value_escaper.h"

namespace Morwick {

using encoding_detail::kValueSpecials;

void AppendPropText(std::string& text, const SPropValue* values, ULONG index, UINT codePage, bool escape) {
  const char16_t* value = encoding_detail::PropString(values, index);
  if (value == nullptr) return;
  const std::size_t units = std::char_traits<char16_t>::length(value);
  encoding_detail::NarrowText converted;
  if (!escape) {
    encoding_detail::ConvertToCodePage(codePage, value, units, converted);
    text.append(converted.view());
    return;
  }
  encoding_detail::NarrowStringSink sink{text};
  encoding_detail::ValueEscaper escaper(sink, kValueSpecials, false);
  const bool ok = encoding_detail::ConvertWithCharacterEscapes(
      codePage, value, units, kValueSpecials, converted, [&](const char* bytes, std::size_t size, bool specials) {
        text.reserve(text.size() + size + size / 8);
        for (std::size_t i = 0; i < size; ++i) escaper.Put(static_cast<unsigned char>(bytes[i]), specials);
      });
  if (ok) escaper.End();
}

void AppendPropTextW(std::u16string& text, const SPropValue* values, ULONG index, bool escape) {
  const char16_t* value = encoding_detail::PropString(values, index);
  if (value == nullptr) return;
  const std::u16string_view units(value);
  if (!escape) {
    text.append(units);
    return;
  }
  text.reserve(text.size() + units.size() + units.size() / 8);
  encoding_detail::WideStringSink sink{text};
  encoding_detail::ValueEscaper escaper(sink, kValueSpecials, false);
  for (const char16_t unit : units) escaper.Put(unit);
  escaper.End();
}

void AppendEscapedText(std::u16string& text, std::u16string_view value, bool semicolons) {
  text.reserve(text.size() + value.size() + value.size() / 8);
  encoding_detail::WideStringSink sink{text};
  encoding_detail::ValueEscaper escaper(sink, semicolons ? encoding_detail::kFoldedValueSpecials : kValueSpecials,
                                        false);
  for (const char16_t unit : value) escaper.Put(unit);
  escaper.End();
}

}  // namespace Morwick
