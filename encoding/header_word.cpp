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
  out.reserve(out.size() + size + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < size; ++i) {
    const auto c = static_cast<char>(ascii[i]);
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

void AppendAscii(const char16_t* text, std::size_t units, bool quote, std::string& out) {
  if (quote) {
    AppendQuotedString(text, units, out);
    return;
  }
  const std::size_t start = out.size();
  out.resize(start + units);
  char* to = out.data() + start;
  for (std::size_t i = 0; i < units; ++i) to[i] = static_cast<char>(text[i]);
}

}  // namespace

void EncodeHeaderWord(const char16_t* text, bool quote, std::string& out) {
  if (text == nullptr) {
    out.clear();
    return;
  }
  std::size_t units = 0;
  char16_t seen = 0;
  for (; text[units] != u'\0'; ++units) seen |= text[units];
  // Nearly every header text is ASCII: its units are its bytes, no converter needed.
  if (seen < 0x80) {
    AppendAscii(text, units, quote, out);
    return;
  }
  encoding_detail::NarrowText utf8;
  const std::size_t size = encoding_detail::ConvertToCodePage(CP_UTF8, text, units, utf8);
  // Pure ASCII is the one case where every unit gives exactly one byte.
  if (size != 0 && size != units) {
    AppendEncodedWord(utf8.view(), out);
  } else if (quote) {
    AppendQuotedString(utf8.data(), utf8.size(), out);
  } else {
    out.append(utf8.view());
  }
}

}  // namespace Morwick
