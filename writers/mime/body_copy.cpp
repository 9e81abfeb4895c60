#include "writers/mime/body_copy.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <string_view>

#include "encoding/code_page_text.h"
#include "encoding/stream_pieces.h"
#include "encoding/utf16_units.h"
#include "writers/mime/mbox_filter.h"

namespace Morwick::mime_detail {
namespace {

using encoding_detail::NarrowText;
using encoding_detail::Utf16Pieces;

// Piece size in bytes, for both formats: a piece costs a read, a scan and a write whatever its
// size, and the text of most mail fits one.
constexpr ULONG kPieceBytes = 5700;

struct DirectSink {
  std::ostream& out;
  void Write(const char* data, std::size_t size) { out.write(data, static_cast<std::streamsize>(size)); }
  void Finish() {}
};

// The piece buffers of a thread, made once: they are kept off the stack, since embedded
// messages nest writers, and no copy runs inside another.
template <ULONG PieceBytes>
struct PieceBuffers {
  Utf16Pieces<PieceBytes> units{nullptr};
  std::string converted;
  BYTE bytes[PieceBytes];
};

template <ULONG PieceBytes>
PieceBuffers<PieceBytes>& Buffers() {
  thread_local const auto buffers = std::make_unique<PieceBuffers<PieceBytes>>();
  return *buffers;
}

std::string& FilterPending() {
  thread_local std::string pending;
  return pending;
}

// Code pages that write every ASCII character as its own byte, whatever surrounds it (unlike
// UTF-7, which writes "+" as "+-").
bool KeepsAscii(UINT codePage) {
  return codePage == CP_UTF8 || (codePage >= 1250 && codePage <= 1258) || (codePage >= 28591 && codePage <= 28605) ||
         codePage == 20127;
}

// Most mail text is ASCII: such a piece is narrowed as it is, without the converter. 0 when the
// piece holds any other character.
std::size_t NarrowAscii(std::u16string_view units, std::string& room) {
  if (room.size() < units.size()) room.resize(units.size());
  return encoding_detail::NarrowAsciiUnits(units.data(), units.size(), room.data()) ? units.size() : 0;
}

// Once the output has failed nothing more reaches the file, so the rest of the source is not
// read for nothing.
template <ULONG PieceBytes, class Sink>
void ConvertPieces(IStream* source, UINT codePage, Sink& sink, const std::ostream& out) {
  PieceBuffers<PieceBytes>& buffers = Buffers<PieceBytes>();
  Utf16Pieces<PieceBytes>& pieces = buffers.units;
  pieces.Restart(source);
  const bool ascii = KeepsAscii(codePage);
  for (std::u16string_view units = pieces.Next(); !units.empty() && !out.fail(); units = pieces.Next()) {
    std::size_t size = ascii ? NarrowAscii(units, buffers.converted) : 0;
    if (size == 0)
      size = encoding_detail::ConvertToCodePage(codePage, units.data(), units.size(), buffers.converted);
    sink.Write(buffers.converted.data(), size);
  }
  sink.Finish();
}

template <ULONG PieceBytes, class Sink>
void CopyBytes(IStream* source, Sink& sink, const std::ostream& out) {
  BYTE* piece = Buffers<PieceBytes>().bytes;
  bool ended = false;
  while (!ended && !out.fail()) {
    const ULONG got = encoding_detail::ReadPiece(source, piece, PieceBytes, ended);
    sink.Write(reinterpret_cast<const char*>(piece), got);
  }
  sink.Finish();
}

}  // namespace

bool IsAsciiCompatible(UINT codePage) {
  // Asked once a message, nearly always for the code page of the one before.
  thread_local std::optional<std::pair<UINT, bool>> last;
  if (last && last->first == codePage) return last->second;
  constexpr std::u16string_view kProbe = u"From -\r\n";
  NarrowText converted;
  const std::size_t size = encoding_detail::ConvertToCodePage(codePage, kProbe.data(), kProbe.size(), converted);
  const bool compatible =
      size == kProbe.size() && std::equal(kProbe.begin(), kProbe.end(), converted.data(), [](char16_t unit, char byte) {
        return unit == static_cast<unsigned char>(byte);
      });
  last.emplace(codePage, compatible);
  return compatible;
}

void CopyPlainText(IStream* source, UINT codePage, bool mboxFormat, std::ostream& out) {
  if (!encoding_detail::RewindStream(source)) return;
  if (mboxFormat) {
    MboxFilter filter(out, FilterPending());
    ConvertPieces<kPieceBytes>(source, codePage, filter, out);
  } else {
    DirectSink sink{out};
    ConvertPieces<kPieceBytes>(source, codePage, sink, out);
  }
}

void CopyHtml(IStream* source, bool mboxFormat, std::ostream& out) {
  if (!encoding_detail::RewindStream(source)) return;
  if (mboxFormat) {
    MboxFilter filter(out, FilterPending());
    CopyBytes<kPieceBytes>(source, filter, out);
  } else {
    DirectSink sink{out};
    CopyBytes<kPieceBytes>(source, sink, out);
  }
}

}  // namespace Morwick::mime_detail
