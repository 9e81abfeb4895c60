#include "encoding/line_folding.h"

#include <string_view>

#include "encoding/code_page_text.h"
#include "encoding/escape_sinks.h"
#include "encoding/value_escaper.h"

namespace Morwick {
namespace {

using encoding_detail::kFoldedValueSpecials;
using encoding_detail::UnitKind;

// Room for the escapes and folds of a typical text, so that appending does not reallocate.
void ReserveFor(std::string& out, std::size_t bytes) { out.reserve(out.size() + bytes + bytes / 8 + 8); }

// The octets already on the last line of `out`: the value goes on from there.
std::size_t LastLineColumn(const std::string& out) {
  const std::size_t lineEnd = out.rfind('\n');
  return lineEnd == std::string::npos ? out.size() : out.size() - lineEnd - 1;
}

void AppendFoldedBytes(std::string_view bytes, std::string& out) {
  ReserveFor(out, bytes.size());
  encoding_detail::NarrowStringSink sink{out};
  encoding_detail::ValueEscaper escaper(sink, kFoldedValueSpecials, true, UnitKind::kUtf8Byte, LastLineColumn(out));
  for (const char byte : bytes) escaper.Put(static_cast<unsigned char>(byte));
  escaper.End();
}

}  // namespace

void AppendFoldedText(const char16_t* text, std::string& out) {
  if (text == nullptr) return;
  encoding_detail::NarrowText utf8;
  const std::size_t size =
      encoding_detail::ConvertToCodePage(CP_UTF8, text, std::char_traits<char16_t>::length(text), utf8);
  if (size == 0) return;
  AppendFoldedBytes(utf8.view(), out);
}

void AppendFoldedTextA(const char* text, std::string& out) {
  if (text == nullptr) return;
  AppendFoldedBytes(text, out);
}

void WriteFoldedTextBE(std::ostream& out, const char16_t* text, std::size_t length, std::size_t column) {
  if (text == nullptr) return;
  encoding_detail::OutputChunks chunks(out);
  encoding_detail::WideStreamSink sink{chunks};
  encoding_detail::ValueEscaper escaper(sink, kFoldedValueSpecials, true, UnitKind::kUtf16Unit, column);
  for (std::size_t i = 0; i < length; ++i) escaper.Put(text[i]);
  escaper.End();
}

}  // namespace Morwick
