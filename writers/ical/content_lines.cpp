#include "writers/ical/content_lines.h"

#include "encoding/stream_pieces.h"
#include "encoding/utf8_text.h"
#include "writers/ical/calendar_text.h"

namespace Morwick::ical_detail {
namespace {

// The octets of the UTF-8 sequence a lead byte starts; a stray continuation byte counts alone.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Appends `text` to `out`, folding so that no physical line passes the limit; `column` counts
// the octets of the current physical line.
void AppendFolded(std::string& out, std::string_view text, std::size_t& column) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = SequenceLength(static_cast<unsigned char>(text[at]));
    if (at + length > text.size()) length = text.size() - at;
    if (column + length > kMaxLineOctets) {
      out += "\r\n ";
      column = 1;
    }
    out.append(text.substr(at, length));
    column += length;
    at += length;
  }
}

}  // namespace

void ContentLines::Line(std::string_view text) { Start(text); }

void ContentLines::Start(std::string_view text) {
  _out << "\r\n";
  _column = 0;
  Append(text);
}

void ContentLines::Append(std::string_view text) {
  std::string folded;
  folded.reserve(text.size() + text.size() / 64 * 3);
  AppendFolded(folded, text, _column);
  _out << folded;
}

void ContentLines::AppendEscapedStream(IStream* source) {
  if (!encoding_detail::RewindStream(source)) return;
  encoding_detail::Utf16Pieces<512> pieces(source);
  // A CR at the end of one piece and the LF at the start of the next are one line break.
  bool afterCr = false;
  for (auto units = pieces.Next(); !units.empty() && _out.good(); units = pieces.Next()) {
    if (afterCr && units.front() == u'\n') units.remove_prefix(1);
    afterCr = !units.empty() && units.back() == u'\r';
    Append(EscapedText(Utf8FromUtf16(units)));
  }
}

void ContentLines::Lines(std::string_view text) {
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
