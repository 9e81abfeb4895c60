#include "writers/ical/calendar_lines.h"

#include "encoding/stream_pieces.h"
#include "encoding/utf8_text.h"
#include "writers/ical/calendar_text.h"

namespace Morwick::ical_detail {

void CalendarLines::Start(std::string_view text) {
  _lines.EndLine();
  _lines.AppendUtf8(text);
}

void CalendarLines::AppendEscapedStream(IStream* source) {
  if (!encoding_detail::RewindStream(source)) return;
  encoding_detail::Utf16Pieces<512> pieces(source);
  // A CR at the end of one piece and the LF at the start of the next are one line break.
  bool afterCr = false;
  for (auto units = pieces.Next(); !units.empty() && !_lines.OutputFailed(); units = pieces.Next()) {
    if (afterCr && units.front() == u'\n') units.remove_prefix(1);
    afterCr = !units.empty() && units.back() == u'\r';
    Append(EscapedText(Utf8FromUtf16(units)));
  }
}

void CalendarLines::Lines(std::string_view text) {
  bool open = false;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(at, end - at);
    const bool continuation = open && !piece.empty() && piece.front() == ' ';
    if (continuation) {
      Append(piece.substr(1));
    } else if (!piece.empty()) {
      Start(piece);
      open = true;
    }
    at = end == text.size() ? end : end + 2;
  }
}

}  // namespace Morwick::ical_detail
