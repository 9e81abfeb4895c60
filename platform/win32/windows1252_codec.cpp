// windows-1252 without ICU. The five bytes the code page leaves unassigned (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) stand for the C1 controls of the same value both ways, as on Windows, so every
// byte string survives a round trip.
#include <array>
#include <cstdint>

#include "platform/win32/text_codecs.h"

namespace Morwick::platform::text {
namespace {

constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
static_assert(kHighControls.size() == 0xA0 - 0x80);

constexpr char16_t Decode(unsigned char b) {
  return b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : static_cast<char16_t>(b);
}

// The byte of a UTF-16 unit, or -1 when the code page lacks it.
int EncodeUnit(char16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
  for (std::size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == u) return static_cast<int>(0x80 + i);
  return -1;
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

template <class Unit>
std::size_t AsciiRun(const Unit* units, std::size_t from, std::size_t size) {
  std::size_t end = from;
  while (end < size && static_cast<std::uint32_t>(units[end]) < 0x80) ++end;
  return end - from;
}

}  // namespace

Outcome EncodeWindows1252(std::u16string_view in, ByteOutput& out, EncodeOptions& options) {
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (const std::size_t run = AsciiRun(in.data(), i, in.size()); run > 0) {
      if (!out.AppendEach(in.data() + i, run)) return Outcome::kOverflow;
      i += run;
      if (i == in.size()) break;
    }
    int byte = EncodeUnit(in[i]);
    if (byte < 0 && options.bestFit) byte = BestFitWindows1252(in[i]);
    if (byte >= 0) {
      if (!out.Put(static_cast<char>(byte))) return Outcome::kOverflow;
      continue;
    }
    const bool pair = IsHighSurrogate(in[i]) && i + 1 < in.size() && IsLowSurrogate(in[i + 1]);
    if (!pair && (IsHighSurrogate(in[i]) || IsLowSurrogate(in[i])) && options.failOnInvalid)
      return Outcome::kInvalidInput;
    if (pair) ++i;  // one default character for the whole supplementary character
    options.usedDefaultChar = true;
    if (!out.Put(options.defaultChar[0])) return Outcome::kOverflow;
  }
  return Outcome::kOk;
}

Outcome DecodeWindows1252(std::string_view in, UnitOutput& out) {
  for (std::size_t i = 0; i < in.size();) {
    if (const std::size_t run = AsciiRun(in.data(), i, in.size()); run > 0) {
      if (!out.AppendEach(in.data() + i, run)) return Outcome::kOverflow;
      i += run;
      continue;
    }
    if (!out.Put(Decode(static_cast<unsigned char>(in[i++])))) return Outcome::kOverflow;
  }
  return Outcome::kOk;
}

}  // namespace Morwick::platform::text
