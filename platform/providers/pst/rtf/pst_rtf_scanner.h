// The tokens of RTF text: groups, control words and symbols, and text bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Morwick::platform::pst {

struct RtfToken {
  enum Kind { kEnd, kGroupStart, kGroupEnd, kWord, kSymbol, kHex, kText } kind = kEnd;
  std::string_view word;  // the control word's name
  bool hasParam = false;
  std::int32_t param = 0;
  char symbol = 0;  // the control symbol, or the text byte, or the \'hh byte
};

class RtfScanner {
 public:
  explicit RtfScanner(std::string_view rtf) : rtf_(rtf) {}
  RtfToken Next();
  // Skips `count` bytes of binary data after \binN.
  void SkipBytes(std::size_t count);

 private:
  std::string_view rtf_;
  std::size_t at_ = 0;
};

}  // namespace Morwick::platform::pst
