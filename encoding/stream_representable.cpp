#include "encoding/stream_representable.h"

#include "encoding/content_lines.h"
#include "encoding/stream_pieces.h"

namespace Morwick::encoding_detail {

bool StreamRepresentableIn(IStream* text, UINT codePage) {
  if (text == nullptr || codePage == CP_UTF8 || codePage == kUtf16BECodePage) return true;
  if (!RewindStream(text)) return true;
  Utf16Pieces<4096> pieces(text);
  for (auto units = pieces.Next(); !units.empty(); units = pieces.Next())
    if (!RepresentableIn(codePage, units)) return false;
  return true;
}

}  // namespace Morwick::encoding_detail
