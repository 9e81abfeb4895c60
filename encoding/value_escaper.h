// The escape and fold rule of vCard and iCalendar values, one input unit at a time. The same
// rule serves 8-bit output (units are bytes of UTF-8 text) and UTF-16BE output (units are
// UTF-16 units).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "encoding/utf8_text.h"

namespace Morwick::encoding_detail {

inline constexpr std::u16string_view kValueSpecials = u",\\";
inline constexpr std::u16string_view kFoldedValueSpecials = u",;\\";
inline constexpr std::size_t kFoldAfterOctets = 75;

// How the folding counts: the octets one output unit takes, and whether the input is UTF-16
// (surrogate pairs) or 8-bit UTF-8 (sequences of a lead byte and continuation bytes).
enum class UnitKind { kUtf8Byte, kUtf16Unit };

// Out has Put(unsigned unit) for one output unit and Fold() for the fold sequence.
//
// A Windows line break CR LF becomes backslash and "n". A line break of one unit (a lone LF,
// as text from other systems has, or a lone CR) becomes backslash and "n" as well: written as
// the bare letter "n" or a bare backslash it would lose the line break and change the text.
//
// The fold counts octets of the output, escapes included, from the column the line had reached
// before the value, and falls only in front of a character that would pass the 75th octet:
// never inside a UTF-8 sequence or a surrogate pair, whose halves readers would show as two
// replacement characters.
template <class Out>
class ValueEscaper {
 public:
  ValueEscaper(Out& out, std::u16string_view specials, bool fold, UnitKind kind = UnitKind::kUtf8Byte,
               std::size_t startColumn = 0)
      : out_(out), fold_(fold), kind_(kind), column_(startColumn) {
    for (const char16_t special : specials)
      if (special < 0x80) specials_[special / 64] |= std::uint64_t{1} << (special % 64);
  }

  // One input unit. escapeSpecials is false for the bytes inside a multibyte character, whose
  // byte values may look like a comma or a backslash.
  void Put(unsigned unit, bool escapeSpecials = true) {
    if (pendingCr_) {
      pendingCr_ = false;
      Emit('n');
      if (unit == kLf) return;
    }
    const bool special = escapeSpecials && unit < 0x80 && (specials_[unit / 64] >> (unit % 64) & 1) != 0;
    if (unit == kLf || unit == kCr) {
      FoldBefore(2);
      Emit('\\');
      if (unit == kCr)
        pendingCr_ = true;
      else
        Emit('n');
      return;
    }
    if (StartsCharacter(unit)) FoldBefore(CharacterUnits(unit) + (special ? 1 : 0));
    if (special) Emit('\\');
    Emit(unit);
  }

  // The end of the text.
  void End() {
    if (pendingCr_) {
      pendingCr_ = false;
      Emit('n');
    }
  }

 private:
  static constexpr unsigned kLf = 10;
  static constexpr unsigned kCr = 13;

  std::size_t UnitOctets() const { return kind_ == UnitKind::kUtf16Unit ? 2 : 1; }

  bool StartsCharacter(unsigned unit) const {
    if (kind_ == UnitKind::kUtf16Unit) return unit < 0xDC00 || unit > 0xDFFF;
    return (unit & 0xC0) != 0x80;
  }

  // The output units of the character this unit starts, escapes aside.
  std::size_t CharacterUnits(unsigned unit) const {
    if (kind_ == UnitKind::kUtf16Unit) return unit >= 0xD800 && unit <= 0xDBFF ? 2 : 1;
    return Utf8SequenceLength(static_cast<unsigned char>(unit));
  }

  void FoldBefore(std::size_t units) {
    if (!fold_ || column_ == 0 || column_ + units * UnitOctets() <= kFoldAfterOctets) return;
    out_.Fold();
    column_ = UnitOctets();  // the blank that starts the continuation line
  }

  void Emit(unsigned unit) {
    out_.Put(unit);
    column_ += UnitOctets();
  }

  Out& out_;
  std::uint64_t specials_[2] = {0, 0};
  bool fold_;
  UnitKind kind_;
  std::size_t column_;
  bool pendingCr_ = false;
};

}  // namespace Morwick::encoding_detail
