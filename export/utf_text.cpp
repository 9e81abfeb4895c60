#include "export/utf_text.h"

#include "encoding/utf8_text.h"

namespace Morwick::ExportText {

std::filesystem::path ToPath(std::u16string_view text) { return std::filesystem::path(Utf8FromUtf16(text)); }

std::u16string PathText(const std::filesystem::path& path) { return Utf16FromUtf8(path.native()); }

std::filesystem::path JoinName(const std::filesystem::path& directory, std::u16string_view name) {
  std::string joined = directory.native();
  joined += std::filesystem::path::preferred_separator;
  joined += Utf8FromUtf16(name);
  return std::filesystem::path(std::move(joined));
}

std::u16string Decimal(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace Morwick::ExportText
