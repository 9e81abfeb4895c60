#include "platform/providers/pst/ndb/pst_page.h"

#include "platform/providers/pst/ndb/pst_crc.h"

namespace Morwick::platform::pst {
namespace {

constexpr PageLayout kAnsiPages{512, 500, 508, 496, false, 499};
constexpr PageLayout kUnicodePages{512, 496, 500, 488, false, 491};
constexpr PageLayout kLargePages{4096, 4072, 4076, 4056, true, 4061};

// The smallest entry of each kind: a branch's key, BID and offset; a node's NID, two BIDs and
// parent; a block's BREF and size (and, in 4 KiB pages, its inflated size).
std::size_t MinimumEntrySize(const Header& header, std::uint8_t ptype, int level) {
  const std::size_t id = header.IdSize();
  if (level > 0) return 3 * id;
  return ptype == kPageNbt ? 4 * id : 2 * id + 4;
}

}  // namespace

const PageLayout& PageLayoutOf(const Header& header) {
  switch (header.format) {
    case FileFormat::kAnsi: return kAnsiPages;
    case FileFormat::kUnicode: return kUnicodePages;
    case FileFormat::kUnicode4k: return kLargePages;
  }
  return kUnicodePages;
}

bool LooksLikeLeaf(ByteSpan page, const PageLayout& layout) {
  if (page.size() < layout.size) return false;
  const std::uint8_t ptype = page[layout.trailer];
  return (ptype == kPageNbt || ptype == kPageBbt) && page[layout.trailer + 1] == ptype && page[layout.levelAt] == 0;
}

BTreePage CheckBTreePage(ByteSpan page, const Header& header, std::uint8_t ptype, int expectedLevel,
                         bool salvageLeaf) {
  const PageLayout& layout = PageLayoutOf(header);
  CheckRange(page, 0, layout.size, "page cut short");
  if (page[layout.trailer] != ptype || page[layout.trailer + 1] != ptype) throw CorruptData("page of the wrong type");
  BTreePage info;
  if (ComputeCrc(0, page.first(layout.trailer)) != Le32(page, layout.crcAt)) {
    // A branch page's entries lead to further pages whose level nothing could check; only a
    // leaf's entries can each be checked on their own.
    if (!salvageLeaf || Le8(page, layout.levelAt) != 0) throw CorruptData("page checksum mismatch");
    info.checksumFailed = true;
  }
  const std::size_t at = layout.countsAt;
  info.entryCount = layout.wideCounts ? Le16(page, at) : Le8(page, at);
  info.entrySize = Le8(page, at + (layout.wideCounts ? 4 : 2));
  info.level = Le8(page, layout.levelAt);
  if (expectedLevel >= 0 && info.level != expectedLevel) throw CorruptData("page at the wrong level");
  if (info.entrySize < MinimumEntrySize(header, ptype, info.level) || info.entryCount * info.entrySize > at)
    throw CorruptData("page entries do not fit the page");
  return info;
}

}  // namespace Morwick::platform::pst
