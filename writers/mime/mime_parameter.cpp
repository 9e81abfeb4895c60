#include "writers/mime/mime_parameter.h"

#include <cstdio>
#include <vector>

#include "encoding/utf8_text.h"
#include "writers/mime/address_text.h"

namespace Morwick::mime_detail {
namespace {

// Escaped text per line, so that a long name stays within the line length readers take.
constexpr std::size_t kPieceLength = 60;

bool IsAttributeChar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The escaped UTF-8 in pieces; an escape is never cut.
std::vector<std::string> EscapedPieces(std::string_view utf8) {
  std::vector<std::string> pieces(1);
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    char escaped[4] = {c, '\0'};
    if (!IsAttributeChar(byte)) std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
    if (pieces.back().size() + std::string_view(escaped).size() > kPieceLength) pieces.emplace_back();
    pieces.back().append(escaped);
  }
  return pieces;
}

}  // namespace

void AppendFileNameParameter(std::string_view name, const char16_t* value, const std::string& lineEnd,
                             std::string& out) {
  // Kept for the next name of the thread, as most names are longer than a string holds inline.
  thread_local std::u16string text;
  text.assign(value != nullptr ? value : u"");
  for (char16_t& unit : text)
    if (unit == u'\r' || unit == u'\n') unit = u' ';
  bool ascii = true;
  for (const char16_t unit : text) ascii = ascii && unit < 0x80;
  if (ascii) {
    out.append(lineEnd).append(" ").append(name).push_back('=');
    AppendHeaderWord(text.c_str(), true, out);
    return;
  }
  const std::vector<std::string> pieces = EscapedPieces(Utf8FromUtf16(text));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out.push_back(';');
    out.append(lineEnd).append(" ").append(name);
    if (pieces.size() > 1) out.append("*").append(std::to_string(i));
    out.append(i == 0 ? "*=utf-8''" : "*=").append(pieces[i]);
  }
}

}  // namespace Morwick::mime_detail
