// Reading a property stream from its start in pieces of a fixed size.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

#include "encoding/utf16_units.h"
#include "platform/mapi/mapi_interfaces.h"

namespace Morwick::encoding_detail {

// Seeks to the start of the stream; false for a null stream or a failed seek.
bool RewindStream(IStream* source);

// Whether a stream read until a read ended it stands at its end: a read that failed part way
// leaves it short of it. False when either seek fails.
bool StreamReadToEnd(IStream* source);

// Fills `buffer` with up to `size` bytes. A provider that answers a read with fewer bytes than
// asked is read again, so that every piece but the last is full whatever the provider does:
// the Base64 writers rely on it, since a short piece in the middle would end a line early with
// its padding. `ended` is set once a read failed or gave 0 bytes.
ULONG ReadPiece(IStream* source, BYTE* buffer, ULONG size, bool& ended);

inline bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// UTF-16LE text of a stream, handed over in whole units. A unit split between two pieces (odd
// piece sizes) and a surrogate pair split between two pieces go over to the next piece, so that
// converting piece by piece gives the same text as converting the whole. The text ends at its
// first U+0000: stores keep stale bytes after the terminator (one sample holds 180 characters of
// body and half a megabyte of old blocks behind them), and every mail program shows the text up
// to there.
template <ULONG PieceBytes>
class Utf16Pieces {
  static_assert(PieceBytes % 2 == 0, "pieces hold whole UTF-16 units");

 public:
  explicit Utf16Pieces(IStream* source) : source_(source) {}

  // The same pieces over another stream, from its current position.
  void Restart(IStream* source) {
    source_ = source;
    ended_ = false;
    pendingByte_.reset();
    pendingUnit_.reset();
  }

  // The next units of the text; empty at the end.
  std::u16string_view Next() {
    std::size_t count = 0;
    while (count == 0 && !(ended_ && !pendingUnit_)) {
      if (pendingUnit_) units_[count++] = *pendingUnit_;
      pendingUnit_.reset();
      if (ended_) break;
      std::size_t have = 0;
      if (pendingByte_) bytes_[have++] = *pendingByte_;
      pendingByte_.reset();
      const std::size_t total = have + ReadPiece(source_, bytes_ + have, PieceBytes, ended_);
      const std::size_t pairs = total / 2;
      char16_t* const to = units_ + count;
      // All units first and the terminator after, in one scan of the whole piece: a text piece
      // is seldom the one that holds the terminator.
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(to, bytes_, pairs * 2);
      } else {
        for (std::size_t i = 0; i < pairs; ++i) to[i] = static_cast<char16_t>(bytes_[2 * i] | (bytes_[2 * i + 1] << 8));
      }
      if (HasZeroUnit(to, pairs)) {
        count += static_cast<std::size_t>(std::find(to, to + pairs, u'\0') - to);
        ended_ = true;
        break;
      }
      count += pairs;
      if (ended_) break;
      if (total % 2 != 0) pendingByte_ = bytes_[total - 1];
      if (count > 0 && IsHighSurrogate(units_[count - 1])) pendingUnit_ = units_[--count];
    }
    return {units_, count};
  }

 private:
  IStream* source_;
  bool ended_ = false;
  std::optional<BYTE> pendingByte_;
  std::optional<char16_t> pendingUnit_;
  BYTE bytes_[PieceBytes + 1];
  char16_t units_[PieceBytes / 2 + 2];
};

}  // namespace Morwick::encoding_detail
