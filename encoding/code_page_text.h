// Conversion of UTF-16 text to a Windows code page, with escapes decided on characters.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/win32/win32_types.h"

namespace Morwick::encoding_detail {

// Converted text. The inline buffer holds a property value or a stream piece; a longer text
// grows onto the heap, so that nothing is ever cut.
class NarrowText {
 public:
  NarrowText() = default;
  NarrowText(const NarrowText&) = delete;
  NarrowText& operator=(const NarrowText&) = delete;

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {data_, size_}; }

 private:
  friend std::size_t ConvertToCodePage(UINT, const char16_t*, std::size_t, NarrowText&);
  static constexpr std::size_t kInline = 2048;
  char inline_[kInline];
  std::string heap_;
  const char* data_ = inline_;
  std::size_t size_ = 0;
};

// Converts `count` units to `codePage` into `out` and gives the number of bytes, 0 when the
// conversion failed or there was nothing to convert.
std::size_t ConvertToCodePage(UINT codePage, const char16_t* text, std::size_t count, NarrowText& out);

// As ConvertToCodePage, into the start of `room`, which grows to what the text needs and keeps
// that size for the next piece: a stream converted piece by piece asks for room once.
std::size_t ConvertToCodePage(UINT codePage, const char16_t* text, std::size_t count, std::string& room);

// The characters that an escape puts a backslash in front of.
inline bool IsEscaped(unsigned unit, std::u16string_view specials) {
  return specials.find(static_cast<char16_t>(unit)) != std::u16string_view::npos;
}

// Converts text for an escaping writer and hands it over as emit(bytes, size, escapeSpecials).
// Escapes belong to characters, not to bytes: in Shift_JIS, Big5, GBK, Johab or ISO-2022-JP
// the second byte of a double-byte character may be 0x5C, 0x2C or 0x3B, and a backslash put in
// front of it breaks the character (and in ISO-2022-JP shifts every pair after it). When the
// converted text holds no more such bytes than the text has such characters, every one of them
// is a character and the bytes go over in one piece with escapes on; otherwise the text goes
// over in runs between those characters, with escapes on only for the characters themselves.
// False when the conversion failed.
template <class Emit>
bool ConvertWithCharacterEscapes(UINT codePage, const char16_t* text, std::size_t count,
                                 std::u16string_view specials, NarrowText& buffer, Emit&& emit) {
  const std::size_t size = ConvertToCodePage(codePage, text, count, buffer);
  if (size == 0) return false;
  const auto specialUnits = std::count_if(text, text + count, [&](char16_t unit) { return IsEscaped(unit, specials); });
  const auto specialBytes = std::count_if(buffer.data(), buffer.data() + size,
                                          [&](char byte) { return IsEscaped(static_cast<unsigned char>(byte), specials); });
  if (specialUnits == specialBytes) {
    emit(buffer.data(), size, true);
    return true;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i <= count; ++i) {
    if (i < count && !IsEscaped(text[i], specials)) continue;
    if (i > start) {
      const std::size_t run = ConvertToCodePage(codePage, text + start, i - start, buffer);
      emit(buffer.data(), run, false);
    }
    if (i < count) {
      const std::size_t one = ConvertToCodePage(codePage, text + i, 1, buffer);
      emit(buffer.data(), one, true);
    }
    start = i + 1;
  }
  return true;
}

}  // namespace Morwick::encoding_detail
