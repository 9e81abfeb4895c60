#include "encoding/utf8_text.h"

#include "platform/win32/win32_text.h"

namespace Morwick {
namespace {

// The conversion takes an int count; a longer text goes in pieces that never split a pair.
constexpr std::size_t kPieceUnits = std::size_t{1} << 24;

std::size_t PieceLength(std::u16string_view text) {
  if (text.size() <= kPieceUnits) return text.size();
  const char16_t last = text[kPieceUnits - 1];
  return last >= 0xD800 && last <= 0xDBFF ? kPieceUnits - 1 : kPieceUnits;
}

}  // namespace

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t units = PieceLength(text);
    const int count = static_cast<int>(units);
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), count, nullptr, 0, nullptr, nullptr);
    if (size > 0) {
      const std::size_t at = out.size();
      out.resize(at + static_cast<std::size_t>(size));
      WideCharToMultiByte(CP_UTF8, 0, text.data(), count, out.data() + at, size, nullptr, nullptr);
    }
    text.remove_prefix(units);
  }
  return out;
}

std::string Utf8FromUtf16(const char16_t* text) {
  return text == nullptr ? std::string() : Utf8FromUtf16(std::u16string_view(text));
}

}  // namespace Morwick
