#include "encoding/header_word.h"

#include <string_view>

#include "encoding/base64_core.h"
#include "encoding/code_page_text.h"

namespace Morwick {
namespace {

void AppendEncodedWord(std::string_view utf8, std::string& out) {
  constexpr std::string_view kStart = "=?utf-8?B?";
  constexpr std::string_view kEnd = "?=";
  const std::size_t start = out.size();
  out.resize(start + kStart.size() + encoding_detail::Base64Length(utf8.size()) + kEnd.size());
  char* at = out.data() + start;
  at += kStart.copy(at, kStart.size());
  at = encoding_detail::EncodeBase64(reinterpret_cast<const BYTE*>(utf8.data()), utf8.size(), at);
  kEnd.copy(at, kEnd.size());
}

// A display name such as  Ann "Nan" Lee  must stay one quoted string in an address header.
template <class Unit>
void AppendQuotedString(const Unit* ascii, std::size_t size, std::string& out) {
  const std::size_t start = out.size();
  // Room for a backslash in front of every character, given back at the end.
  out.resize(start + 2 * size + 2);
  char* to = out.data() + start;
  *to++ = '"';
  for (std::size_t i = 0; i < size; ++i) {
    const auto c = static_cast<char>(ascii[i]);
    if (c == '"' || c == '\\') *to++ = '\\';
    *to++ = c;
  }
  *to++ = '"';
  out.resize(static_cast<std::size_t>(to - out.data()));
}

}  // namespace

void AppendAsciiHeaderWord(std::u16string_view ascii, bool quote, std::string& out) {
  if (quote) {
    AppendQuotedString(ascii.data(), ascii.size(), out);
    return;
  }
  const std::size_t start = out.size();
  out.resize(start + ascii.size());
  char* to = out.data() + start;
  for (std::size_t i = 0; i < ascii.size(); ++i) to[i] = static_cast<char>(ascii[i]);
}

void EncodeHeaderWord(const char16_t* text, bool quote, std::string& out) {
  if (text == nullptr) {
    out.clear();
    return;
  }
  EncodeHeaderWord(std::u16string_view(text), quote, out);
}

void EncodeHeaderWord(std::u16string_view text, bool quote, std::string& out) {
  char16_t seen = 0;
  for (const char16_t unit : text) seen |= unit;
  // Nearly every header text is ASCII: its units are its bytes, no converter needed.
  if (seen < 0x80) {
    AppendAsciiHeaderWord(text, quote, out);
    return;
  }
  encoding_detail::NarrowText utf8;
  const std::size_t size = encoding_detail::ConvertToCodePage(CP_UTF8, text.data(), text.size(), utf8);
  // Pure ASCII is the one case where every unit gives exactly one byte.
  if (size != 0 && size != text.size()) {
    AppendEncodedWord(utf8.view(), out);
  } else if (quote) {
    AppendQuotedString(utf8.data(), utf8.size(), out);
  } else {
    out.append(utf8.view());
  }
}

}  // namespace Morwick
