#include "platform/win32/win32_utf8.h"

#include "platform/win32/text_codecs.h"

namespace Morwick::platform {

std::string Utf8FromUtf16(std::u16string_view text) {
  text::EncodeOptions options;
  text::ByteOutput counted(nullptr, 0);
  text::EncodeUtf8(text, counted, options);
  std::string out(counted.size(), '\0');
  text::ByteOutput filled(out.data(), out.size());
  text::EncodeUtf8(text, filled, options);
  return out;
}

}  // namespace Morwick::platform
