#include "encoding/code_page_text.h"
#include "encoding/escape_sinks.h"
#include "encoding/line_folding.h"
#include "encoding/stream_pieces.h"
#include "encoding/value_escaper.h"

namespace Morwick {

using encoding_detail::kFoldedValueSpecials;
using encoding_detail::UnitKind;

void WriteFoldedTextStream(IStream* source, std::ostream& out, std::size_t column) {
  if (!encoding_detail::RewindStream(source)) return;
  encoding_detail::OutputChunks chunks(out);
  encoding_detail::NarrowStreamSink sink{chunks};
  encoding_detail::ValueEscaper escaper(sink, kFoldedValueSpecials, true, UnitKind::kUtf8Byte, column);
  encoding_detail::Utf16Pieces<512> pieces(source);
  encoding_detail::NarrowText utf8;
  for (auto units = pieces.Next(); !units.empty() && !chunks.OutputFailed(); units = pieces.Next()) {
    encoding_detail::ConvertToCodePage(CP_UTF8, units.data(), units.size(), utf8);
    for (const char byte : utf8.view()) escaper.Put(static_cast<unsigned char>(byte));
  }
  escaper.End();
}

void WriteFoldedTextStreamBE(IStream* source, std::ostream& out, std::size_t column) {
  if (!encoding_detail::RewindStream(source)) return;
  encoding_detail::OutputChunks chunks(out);
  encoding_detail::WideStreamSink sink{chunks};
  encoding_detail::ValueEscaper escaper(sink, kFoldedValueSpecials, true, UnitKind::kUtf16Unit, column);
  encoding_detail::Utf16Pieces<1024> pieces(source);
  for (auto units = pieces.Next(); !units.empty() && !chunks.OutputFailed(); units = pieces.Next())
    for (const char16_t unit : units) escaper.Put(unit);
  escaper.End();
}

}  // namespace Morwick
