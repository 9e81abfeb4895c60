/*
 * Turns stored 8-bit text into UTF-16 and settles which code page it is in. ChooseCodePage reads
 * the object's own properties through LongValue and may fall back on CodePageOfLocale; Widen then
 * converts with a code page of that kind. WithoutSubjectMarker works on the raw stored bytes,
 * before any decoding.
 */
#include "platform/providers/pst/ltp/pst_text.h"

#include <array>

#include "platform/win32/win32_text.h"

namespace Morwick::platform::pst {
namespace {

constexpr std::uint16_t kMessageCodePageId = 0x3FFD;
constexpr std::uint16_t kMessageLocaleId = 0x3FF1;
constexpr ULONG kFallbackCodePage = 1252;

struct LanguageCodePage {
  std::uint16_t primaryLanguage;
  ULONG codePage;
};
// Windows ANSI code pages by primary language; the rest of the world writes 1252.
constexpr std::array<LanguageCodePage, 24> kLanguageCodePages{{
    {0x01, 1256}, {0x02, 1251}, {0x04, 936}, {0x05, 1250}, {0x08, 1253}, {0x0D, 1255},
    {0x0E, 1250}, {0x11, 932}, {0x12, 949}, {0x15, 1250}, {0x18, 1250}, {0x19, 1251},
    {0x1A, 1250}, {0x1B, 1250}, {0x1E, 874}, {0x1F, 1254}, {0x20, 1256}, {0x22, 1251},
    {0x23, 1251}, {0x24, 1250}, {0x25, 1257}, {0x26, 1257}, {0x27, 1257}, {0x2A, 1258},
}};
static_assert(kLanguageCodePages.size() == 24);

constexpr std::uint16_t kLangChinese = 0x04;
constexpr std::uint16_t kSubLangTraditional = 0x01;  // Taiwan
constexpr std::uint16_t kSubLangHongKong = 0x03;
constexpr std::uint16_t kSubLangMacau = 0x05;

// Returns 0 both for a missing property and for one of another type, so callers read 0 as no
// answer. PT_LONG is an inline type: hnid is the value itself.
ULONG LongValue(const PropertyContext& pc, std::uint16_t id) {
  const PcEntry* e = pc.Find(id);
  if (e == nullptr || e->type != PT_LONG) return 0;
  return e->hnid;
}

}  // namespace

std::u16string Widen(const std::string& bytes, ULONG codePage) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  // Without an output buffer the call returns the length needed in UTF-16 units. Zero means
  // failure, such as an unknown code page, and the text is then tried as 1252.
  int needed = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  if (needed <= 0) {
    codePage = kFallbackCodePage;
    needed = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  }
  if (needed <= 0) return std::u16string(bytes.begin(), bytes.end());
  std::u16string out(static_cast<std::size_t>(needed), u'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size, out.data(), needed);
  return out;
}

ByteSpan WithoutSubjectMarker(std::uint16_t type, ByteSpan subject) {
  // The marker is two code units: four bytes of UTF-16LE, two of 8-bit text.
  const std::size_t unit = type == PT_UNICODE ? 2 : 1;
  const bool marked = subject.size() >= 2 * unit && subject[0] == 0x01 && (unit == 1 || subject[1] == 0);
  return marked ? subject.subspan(2 * unit) : subject;
}

ULONG CodePageOfLocale(ULONG lcid) {
  // The low 10 bits hold the primary language, the 6 above them the sublanguage: 0x0404 gives 0x04
  // and 1, so 950, while 0x0804 gives 0x04 and 2 and takes 936 from the table.
  const auto language = static_cast<std::uint16_t>(lcid & 0x3FF);
  const auto sublanguage = static_cast<std::uint16_t>((lcid >> 10) & 0x3F);
  if (language == kLangChinese &&
      (sublanguage == kSubLangTraditional || sublanguage == kSubLangHongKong || sublanguage == kSubLangMacau))
    return 950;
  for (const auto& entry : kLanguageCodePages)
    if (entry.primaryLanguage == language) return entry.codePage;
  return kFallbackCodePage;
}

ULONG ChooseCodePage(const PropertyContext& pc, ULONG storeCodePage) {
  // A code page the system does not know is passed over, and the choice goes on to the store's.
  if (const ULONG own = LongValue(pc, kMessageCodePageId); own != 0 && IsValidCodePage(own)) return own;
  if (storeCodePage != 0) return storeCodePage;
  if (const ULONG lcid = LongValue(pc, kMessageLocaleId); lcid != 0) return CodePageOfLocale(lcid);
  return kFallbackCodePage;
}

}  // namespace Morwick::platform::pst
