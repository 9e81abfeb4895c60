#include "platform/providers/pst/rtf/pst_rtf_scanner.h"

#include <algorithm>

namespace Morwick::platform::pst {
namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void RtfScanner::SkipBytes(std::size_t count) { at_ = std::min(rtf_.size(), at_ + count); }

RtfToken RtfScanner::Next() {
  RtfToken t;
  while (at_ < rtf_.size()) {
    const char c = rtf_[at_++];
    if (c == '{') { t.kind = RtfToken::kGroupStart; return t; }
    if (c == '}') { t.kind = RtfToken::kGroupEnd; return t; }
    // Line breaks of the RTF source are not text, nor is the NUL that ends a stored body.
    if (c == '\r' || c == '\n' || c == '\0') continue;
    if (c != '\\') { t.kind = RtfToken::kText; t.symbol = c; return t; }
    if (at_ >= rtf_.size()) return t;
    const char n = rtf_[at_];
    if (IsAlpha(n)) {
      const std::size_t start = at_;
      while (at_ < rtf_.size() && IsAlpha(rtf_[at_]) && at_ - start < 32) ++at_;
      t.kind = RtfToken::kWord;
      t.word = rtf_.substr(start, at_ - start);
      bool negative = false;
      if (at_ < rtf_.size() && rtf_[at_] == '-') { negative = true; ++at_; }
      std::int64_t value = 0;
      std::size_t digits = 0;
      while (at_ < rtf_.size() && IsDigit(rtf_[at_]) && digits < 10) {
        value = value * 10 + (rtf_[at_++] - '0');
        ++digits;
      }
      if (digits > 0) {
        t.hasParam = true;
        t.param = static_cast<std::int32_t>(std::clamp<std::int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX));
      }
      if (at_ < rtf_.size() && rtf_[at_] == ' ') ++at_;  // the delimiter belongs to the word
      return t;
    }
    ++at_;
    if (n == '\'' && at_ + 2 <= rtf_.size() && HexValue(rtf_[at_]) >= 0 && HexValue(rtf_[at_ + 1]) >= 0) {
      t.kind = RtfToken::kHex;
      t.symbol = static_cast<char>(HexValue(rtf_[at_]) * 16 + HexValue(rtf_[at_ + 1]));
      at_ += 2;
      return t;
    }
    if (n == '\r' || n == '\n') {  // an escaped line break is a paragraph
      t.kind = RtfToken::kWord;
      t.word = "par";
      return t;
    }
    t.kind = RtfToken::kSymbol;
    t.symbol = n;
    return t;
  }
  return t;
}

}  // namespace Morwick::platform::pst
