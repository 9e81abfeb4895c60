// UTF-16 text as UTF-8 and back, the one conversion the library uses wherever text leaves or
// enters as UTF-8 (iCalendar values, MIME parameters, file names, reports):
// WideCharToMultiByte and MultiByteToWideChar with CP_UTF8, so that a lone surrogate, and each
// maximal ill-formed part of UTF-8, becomes U+FFFD as it does on Windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Morwick {

std::string Utf8FromUtf16(std::u16string_view text);
// The same appended to `out`, whose room a caller may keep from text to text.
void AppendUtf8(std::string& out, std::u16string_view text);
// A null text is the empty text.
std::string Utf8FromUtf16(const char16_t* text);
// The octets Utf8FromUtf16 writes for `text`, without writing them.
std::size_t Utf8Size(std::u16string_view text);

std::u16string Utf16FromUtf8(std::string_view text);

// The octets of the UTF-8 sequence a lead byte starts. A byte that starts none (a stray
// continuation byte, 0xF8 and above) counts alone, so that text that is not quite UTF-8 still
// moves on octet by octet.
constexpr std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF8) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace Morwick
