#include "encoding/stream_pieces.h"

namespace Morwick::encoding_detail {

bool RewindStream(IStream* source) {
  if (source == nullptr) return false;
  LARGE_INTEGER start{};
  return source->Seek(start, STREAM_SEEK_SET, nullptr) == S_OK;
}

bool StreamReadToEnd(IStream* source) {
  ULARGE_INTEGER at{};
  ULARGE_INTEGER end{};
  if (source->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &at) != S_OK) return false;
  if (source->Seek(LARGE_INTEGER{}, STREAM_SEEK_END, &end) != S_OK) return false;
  return at.QuadPart >= end.QuadPart;
}

ULONG ReadPiece(IStream* source, BYTE* buffer, ULONG size, bool& ended) {
  ULONG filled = 0;
  while (filled < size && !ended) {
    ULONG got = 0;
    if (source->Read(buffer + filled, size - filled, &got) != S_OK || got == 0) {
      ended = true;
      break;
    }
    // A provider must not claim more than it was asked for; never trust it past the buffer.
    filled += got < size - filled ? got : size - filled;
  }
  return filled;
}

}  // namespace Morwick::encoding_detail
