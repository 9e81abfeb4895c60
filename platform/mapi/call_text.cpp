/*
 * Turns LPTSTR arguments into owned strings, converting through the system code page only when the
 * form passed differs from the form wanted; a null argument becomes an empty string.
 */
#include "platform/mapi/call_text.h"

#include "platform/mapi/text_codepage.h"

namespace Morwick::platform {

std::string NarrowArgument(LPTSTR text, bool unicode) {
  if (text == nullptr) return {};
  if (!unicode) return std::string(text);
  return EncodeCodePage(std::u16string(reinterpret_cast<const char16_t*>(text)), SystemCodePage());
}

std::u16string WideArgument(LPTSTR text, bool unicode) {
  if (text == nullptr) return {};
  if (unicode) return std::u16string(reinterpret_cast<const char16_t*>(text));
  return DecodeCodePage(std::string(text), SystemCodePage());
}

}  // namespace Morwick::platform
