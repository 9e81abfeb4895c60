#include "writers/mime/message_id.h"

#include <cstdio>

#include "writers/mime/rfc5322_text.h"

namespace Morwick::mime_detail {
namespace {

void AppendEscaped(unsigned char c, std::string& out) {
  char hex[4];
  std::snprintf(hex, sizeof hex, "%%%02X", c);
  out.append(hex);
}

// Dots stay only where dot-atom-text allows them; '%' is escaped too, so that no two ids
// come out the same.
std::string EscapedLeft(std::string_view left) {
  std::string out;
  for (std::size_t i = 0; i < left.size(); ++i) {
    const auto c = static_cast<unsigned char>(left[i]);
    const bool dotAllowed = c == '.' && i > 0 && i + 1 < left.size() && left[i + 1] != '.' && left[i - 1] != '.';
    if (dotAllowed || (IsAtext(c) && c != '%'))
      out.push_back(static_cast<char>(c));
    else
      AppendEscaped(c, out);
  }
  return out.empty() ? std::string("_") : out;
}

std::string EscapedLiteral(std::string_view right) {
  std::string out = "[";
  for (const char c : right) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsDtext(byte) && byte != '%')
      out.push_back(c);
    else
      AppendEscaped(byte, out);
  }
  return out + "]";
}

}  // namespace

std::string ValidMessageId(std::string_view id) {
  std::string_view inner = id;
  while (!inner.empty() && (inner.front() == ' ' || inner.front() == '\t')) inner.remove_prefix(1);
  while (!inner.empty() && (inner.back() == ' ' || inner.back() == '\t')) inner.remove_suffix(1);
  if (inner.size() >= 2 && inner.front() == '<' && inner.back() == '>') inner = inner.substr(1, inner.size() - 2);
  const std::size_t at = inner.find('@');
  const std::string_view left = inner.substr(0, at);
  const std::string_view right = at == std::string_view::npos ? std::string_view() : inner.substr(at + 1);
  if (IsDotAtomText(left) && (IsDotAtomText(right) || IsDomainLiteral(right)))
    return "<" + std::string(inner) + ">";
  const std::string validLeft = IsDotAtomText(left) ? std::string(left) : EscapedLeft(left);
  return "<" + validLeft + "@" + EscapedLiteral(right) + ">";
}

std::string ValidMessageIdList(std::string_view ids) {
  std::string out;
  for (;;) {
    const std::size_t open = ids.find('<');
    const std::size_t close = open == std::string_view::npos ? open : ids.find('>', open);
    if (close == std::string_view::npos) return out.append(ids);
    out.append(ids.substr(0, open)).append(ValidMessageId(ids.substr(open, close - open + 1)));
    ids.remove_prefix(close + 1);
  }
}

}  // namespace Morwick::mime_detail
