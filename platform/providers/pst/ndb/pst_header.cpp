#include "platform/providers/pst/ndb/pst_header.h"

namespace Morwick::platform::pst {
namespace {

constexpr std::uint8_t kMagic[4] = {'!', 'B', 'D', 'N'};
constexpr std::uint8_t kMagicClient[2] = {'S', 'M'};
// Outlook's OST client magic; the rest of such a header is laid out as a PST's.
constexpr std::uint8_t kMagicClientOst[2] = {'S', 'O'};

// Field offsets of the two header layouts.
struct Layout {
  std::size_t fileEof, nbtBid, nbtIb, bbtBid, bbtIb, crypt;
  bool wide;
};
constexpr Layout kAnsiLayout{168, 184, 188, 192, 196, 0x1CD, false};
constexpr Layout kUnicodeLayout{184, 216, 224, 232, 240, 0x201, true};

std::uint64_t Field(ByteSpan bytes, std::size_t offset, bool wide) {
  return wide ? Le64(bytes, offset) : Le32(bytes, offset);
}

}  // namespace

HeaderVerdict ParseHeader(ByteSpan bytes, Header& header) {
  if (bytes.size() < 12) return HeaderVerdict::kNotAStore;
  for (int i = 0; i < 4; ++i)
    if (bytes[i] != kMagic[i]) return HeaderVerdict::kNotAStore;
  const bool pst = bytes[8] == kMagicClient[0] && bytes[9] == kMagicClient[1];
  const bool ost = bytes[8] == kMagicClientOst[0] && bytes[9] == kMagicClientOst[1];
  if (!pst && !ost) return HeaderVerdict::kNotAStore;
  header.offline = ost;

  header.version = Le16(bytes, 10);
  const Layout* layout = nullptr;
  if (header.version == 14 || header.version == 15) {
    header.format = FileFormat::kAnsi;
    layout = &kAnsiLayout;
  } else if (header.version == 23) {
    header.format = FileFormat::kUnicode;
    layout = &kUnicodeLayout;
  } else if (header.version == 36) {
    // The 4 KiB-page variant keeps the Unicode header as it is.
    header.format = FileFormat::kUnicode4k;
    layout = &kUnicodeLayout;
  } else {
    // 37 (contents protected by a Windows key) and versions not yet seen.
    return HeaderVerdict::kUnsupportedVersion;
  }
  if (bytes.size() < layout->crypt + 1) return HeaderVerdict::kNotAStore;

  header.fileEof = Field(bytes, layout->fileEof, layout->wide);
  header.nbtRoot = {Field(bytes, layout->nbtBid, layout->wide), Field(bytes, layout->nbtIb, layout->wide)};
  header.bbtRoot = {Field(bytes, layout->bbtBid, layout->wide), Field(bytes, layout->bbtIb, layout->wide)};
  const std::uint8_t crypt = bytes[layout->crypt];
  if (crypt > static_cast<std::uint8_t>(CryptMethod::kCyclic)) return HeaderVerdict::kUnsupportedVersion;
  header.crypt = static_cast<CryptMethod>(crypt);
  return HeaderVerdict::kOk;
}

}  // namespace Morwick::platform::pst
