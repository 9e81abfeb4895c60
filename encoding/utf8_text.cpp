#include "encoding/utf8_text.h"

#include <algorithm>

#include "platform/win32/win32_text.h"

namespace Morwick {
namespace {

// The conversions take an int count; a longer text goes in pieces that never split a character.
constexpr std::size_t kPieceUnits = std::size_t{1} << 24;

std::size_t PieceLength(std::u16string_view text) {
  if (text.size() <= kPieceUnits) return text.size();
  const char16_t last = text[kPieceUnits - 1];
  return last >= 0xD800 && last <= 0xDBFF ? kPieceUnits - 1 : kPieceUnits;
}

// A cut in front of a continuation byte moves back to its lead byte; three steps at most, since
// no sequence is longer, so that a run of stray continuation bytes is still cut.
std::size_t PieceLength(std::string_view text) {
  if (text.size() <= kPieceUnits) return text.size();
  std::size_t cut = kPieceUnits;
  for (int step = 0; step < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++step) --cut;
  return (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80 ? kPieceUnits : cut;
}

// Calls convert(piece, count) for each piece of `text` and gives the sum of what they answer.
template <class Text, class Convert>
std::size_t ForEachPiece(Text text, Convert&& convert) {
  std::size_t total = 0;
  while (!text.empty()) {
    const std::size_t units = PieceLength(text);
    const int size = convert(text.data(), static_cast<int>(units));
    if (size > 0) total += static_cast<std::size_t>(size);
    text.remove_prefix(units);
  }
  return total;
}

int Utf8Of(const char16_t* text, int count, char* out, int size) {
  return WideCharToMultiByte(CP_UTF8, 0, text, count, out, size, nullptr, nullptr);
}

}  // namespace

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  AppendUtf8(out, text);
  return out;
}

void AppendUtf8(std::string& out, std::u16string_view text) {
  // ASCII, which most names and values begin with or are, is its own UTF-8: copied without
  // asking the conversion twice (size, then bytes).
  std::size_t ascii = 0;
  while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
  // Written in place: appending the range would first build it as a string of its own.
  const std::size_t at = out.size();
  out.resize(at + ascii);
  std::transform(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(ascii), out.begin() + static_cast<std::ptrdiff_t>(at),
                 [](char16_t c) { return static_cast<char>(c); });
  text.remove_prefix(ascii);
  ForEachPiece(text, [&](const char16_t* piece, int count) {
    const int size = Utf8Of(piece, count, nullptr, 0);
    if (size <= 0) return 0;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(size));
    return Utf8Of(piece, count, out.data() + at, size);
  });
}

std::string Utf8FromUtf16(const char16_t* text) {
  return text == nullptr ? std::string() : Utf8FromUtf16(std::u16string_view(text));
}

std::size_t Utf8Size(std::u16string_view text) {
  return ForEachPiece(text, [](const char16_t* piece, int count) { return Utf8Of(piece, count, nullptr, 0); });
}

std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string out;
  ForEachPiece(text, [&](const char* piece, int count) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, piece, count, nullptr, 0);
    if (size <= 0) return 0;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(size));
    return MultiByteToWideChar(CP_UTF8, 0, piece, count, out.data() + at, size);
  });
  return out;
}

}  // namespace Morwick
