// The character classes of RFC 5322 that addresses and message ids are made of.
#pragma once

#include <array>
#include <string_view>
#include <type_traits>

namespace Morwick::mime_detail {

// One lookup a character: every address of every message is checked with it.
inline constexpr auto kAtextTable = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("!#$%&'*+-/=?^_`{|}~").find(static_cast<char>(c)) != std::string_view::npos;
  return table;
}();

// Characters are taken as their code: a UTF-16 unit outside ASCII is in no class.
inline bool IsAtext(unsigned c) { return c < kAtextTable.size() && kAtextTable[c]; }

// Printable ASCII but the brackets and the backslash.
inline bool IsDtext(unsigned c) { return c >= 33 && c <= 126 && c != '[' && c != ']' && c != '\\'; }

// Atoms joined by single dots, none at either end.
template <class Char>
bool IsDotAtomText(std::basic_string_view<Char> text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::make_unsigned_t<Char>>(text[i]);
    if (c == '.') {
      if (text[i + 1] == '.') return false;
    } else if (!IsAtext(c)) {
      return false;
    }
  }
  return true;
}

// "[" dtext "]", the form of a domain that is no dot-atom.
template <class Char>
bool IsDomainLiteral(std::basic_string_view<Char> text) {
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
  for (const Char c : text.substr(1, text.size() - 2))
    if (!IsDtext(static_cast<std::make_unsigned_t<Char>>(c))) return false;
  return true;
}

}  // namespace Morwick::mime_detail
