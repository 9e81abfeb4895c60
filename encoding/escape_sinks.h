// Where the value escaper writes: a growing 8-bit or wide string, or an output stream in
// 8-bit or UTF-16BE text, each with its fold sequence.
#pragma once

#include <string>

#include "encoding/output_chunks.h"

namespace Morwick::encoding_detail {

struct NarrowStringSink {
  std::string& text;
  void Put(unsigned unit) { text.push_back(static_cast<char>(unit)); }
  void Fold() { text.append("\r\n "); }
};

struct WideStringSink {
  std::u16string& text;
  void Put(unsigned unit) { text.push_back(static_cast<char16_t>(unit)); }
  void Fold() { text.append(u"\r\n "); }
};

struct NarrowStreamSink {
  OutputChunks& out;
  void Put(unsigned unit) { out.Put(static_cast<char>(unit)); }
  void Fold() { out.Write("\r\n ", 3); }
};

// UTF-16BE output folds with CR LF and a blank, each a UTF-16BE unit: a line end of single
// bytes would read as one character U+0D0A.
struct WideStreamSink {
  OutputChunks& out;
  void Put(unsigned unit) { out.PutBE(static_cast<char16_t>(unit)); }
  void Fold() {
    out.PutBE(u'\r');
    out.PutBE(u'\n');
    out.PutBE(u' ');
  }
};

}  // namespace Morwick::encoding_detail
