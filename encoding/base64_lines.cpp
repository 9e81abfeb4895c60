#include <string_view>

#include "encoding/base64.h"
#include "encoding/base64_core.h"
#include "encoding/output_chunks.h"
#include "encoding/stream_pieces.h"

namespace Morwick {
namespace {

using encoding_detail::kBase64LineBytes;
using encoding_detail::OutputChunks;

// 100 lines: every read but the last ends on a line boundary.
constexpr ULONG kStreamPieceBytes = 5700;
static_assert(kStreamPieceBytes % kBase64LineBytes == 0);

// Where the separator goes: the stream writers follow every full line with it, the buffer
// writers put it between lines only.
enum class Separators { kAfterFullLines, kBetweenLines };

struct NarrowLines {
  OutputChunks& out;
  std::string_view separator;
  void Line(const char* text, std::size_t size) { out.Write(text, size); }
  void Separator() { out.Write(separator.data(), separator.size()); }
};

struct WideLines {
  OutputChunks& out;
  std::u16string_view separator;
  void Line(const char* text, std::size_t size) { out.WriteAsciiBE(text, size); }
  void Separator() { out.WriteBE(separator.data(), separator.size()); }
};

template <class Lines>
void EncodeLines(const BYTE* data, std::size_t size, Lines& lines, Separators separators) {
  char line[encoding_detail::Base64Length(kBase64LineBytes)];
  for (std::size_t done = 0; done < size;) {
    const std::size_t take = size - done < kBase64LineBytes ? size - done : kBase64LineBytes;
    if (separators == Separators::kBetweenLines && done > 0) lines.Separator();
    const char* end = encoding_detail::EncodeBase64(data + done, take, line);
    lines.Line(line, static_cast<std::size_t>(end - line));
    if (separators == Separators::kAfterFullLines && take == kBase64LineBytes) lines.Separator();
    done += take;
  }
}

template <class Lines>
void EncodeStream(IStream* source, Lines& lines, OutputChunks& out) {
  if (!encoding_detail::RewindStream(source)) return;
  BYTE piece[kStreamPieceBytes];
  bool ended = false;
  while (!ended && !out.OutputFailed()) {
    const ULONG got = encoding_detail::ReadPiece(source, piece, kStreamPieceBytes, ended);
    EncodeLines(piece, got, lines, Separators::kAfterFullLines);
  }
}

std::size_t BufferSize(const BYTE* data, std::int32_t length) {
  return data == nullptr || length < 1 ? 0 : static_cast<std::size_t>(length);
}

}  // namespace

void WriteBase64Stream(IStream* source, std::ostream& out, const char* separator) {
  OutputChunks chunks(out);
  NarrowLines lines{chunks, separator ? std::string_view(separator) : std::string_view()};
  EncodeStream(source, lines, chunks);
}

void WriteBase64StreamBE(IStream* source, std::ostream& out, const char16_t* separator) {
  OutputChunks chunks(out);
  WideLines lines{chunks, separator ? std::u16string_view(separator) : std::u16string_view()};
  EncodeStream(source, lines, chunks);
}

void WriteBase64Buffer(const BYTE* data, std::int32_t length, std::ostream& out, const char* separator) {
  OutputChunks chunks(out);
  NarrowLines lines{chunks, separator ? std::string_view(separator) : std::string_view()};
  EncodeLines(data, BufferSize(data, length), lines, Separators::kBetweenLines);
}

void WriteBase64BufferBE(const BYTE* data, std::int32_t length, std::ostream& out, const char16_t* separator) {
  OutputChunks chunks(out);
  WideLines lines{chunks, separator ? std::u16string_view(separator) : std::u16string_view()};
  EncodeLines(data, BufferSize(data, length), lines, Separators::kBetweenLines);
}

}  // namespace Morwick
