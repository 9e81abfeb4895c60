// The three Windows ISO-2022-JP encoders differ only in half-width katakana, which plain
// ISO-2022-JP lacks: 50220 writes them as their full-width forms, 50221 switches to JIS X 0201
// katakana with ESC ( I, and 50222 shifts to it with SO and SI. Everything else goes through
// ICU's ISO-2022-JP, which returns to ASCII at the end of each run.
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "platform/win32/text_codecs.h"

namespace Morwick::platform::text {
namespace {

constexpr const char* kIso2022Jp = "ISO_2022,locale=ja,version=0";

bool IsHalfwidthKatakana(char16_t u) { return u >= 0xFF61 && u <= 0xFF9F; }

// NFKC turns a kana and a following sound mark into one full-width kana; a mark standing
// alone becomes its spacing full-width form, as Windows writes it.
std::u16string FoldRun(std::u16string_view run) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return std::u16string(run);
  const icu::UnicodeString folded =
      nfkc->normalize(icu::UnicodeString(false, run.data(), static_cast<int32_t>(run.size())), status);
  if (U_FAILURE(status)) return std::u16string(run);
  std::u16string out(folded.getBuffer(), static_cast<std::size_t>(folded.length()));
  for (char16_t& u : out) {
    if (u == 0x3099) u = 0x309B;
    if (u == 0x309A) u = 0x309C;
  }
  return out;
}

std::u16string FoldHalfwidthKatakana(std::u16string_view in) {
  std::u16string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    std::size_t j = i;
    while (j < in.size() && IsHalfwidthKatakana(in[j])) ++j;
    if (j > i) {
      out += FoldRun(in.substr(i, j - i));
      i = j;
    } else {
      out.push_back(in[i++]);
    }
  }
  return out;
}

Outcome PutKatakanaRun(std::u16string_view run, ByteOutput& out, bool shifted) {
  if (!(shifted ? out.Put('\x0E') : out.Append("\x1B(I", 3))) return Outcome::kOverflow;
  for (const char16_t u : run)
    if (!out.Put(static_cast<char>(u - 0xFF61 + 0x21))) return Outcome::kOverflow;
  return (shifted ? out.Put('\x0F') : out.Append("\x1B(B", 3)) ? Outcome::kOk : Outcome::kOverflow;
}

}  // namespace

Outcome EncodeIso2022Japanese(UINT codePage, std::u16string_view in, ByteOutput& out, EncodeOptions& options) {
  if (codePage == 50220) return EncodeWithIcu(kIso2022Jp, FoldHalfwidthKatakana(in), out, options);
  for (std::size_t i = 0; i < in.size();) {
    const bool kana = IsHalfwidthKatakana(in[i]);
    std::size_t j = i;
    while (j < in.size() && IsHalfwidthKatakana(in[j]) == kana) ++j;
    const std::u16string_view run = in.substr(i, j - i);
    const Outcome outcome = kana ? PutKatakanaRun(run, out, codePage == 50222) : EncodeWithIcu(kIso2022Jp, run, out, options);
    if (outcome != Outcome::kOk) return outcome;
    i = j;
  }
  return Outcome::kOk;
}

}  // namespace Morwick::platform::text
