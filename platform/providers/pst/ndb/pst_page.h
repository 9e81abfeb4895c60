// The pages of the node and block B-trees: where each variant keeps a page's trailer, its
// checksum and its entry counts, and the check every page read passes.
#pragma once

#include <cstdint>

#include "platform/providers/pst/ndb/pst_bytes.h"
#include "platform/providers/pst/ndb/pst_header.h"

namespace Morwick::platform::pst {

inline constexpr std::uint8_t kPageBbt = 0x80;
inline constexpr std::uint8_t kPageNbt = 0x81;

struct PageLayout {
  std::size_t size;
  // The trailer opens with the page type twice; the checksum covers every byte before it.
  std::size_t trailer;
  std::size_t crcAt;
  // cEnt, cEntMax, cbEnt and cLevel; the entries fill the page up to here.
  std::size_t countsAt;
  // cEnt and cEntMax take two bytes each in 4 KiB pages, one in the others.
  bool wideCounts;
  std::size_t levelAt;
};

const PageLayout& PageLayoutOf(const Header& header);

struct BTreePage {
  std::size_t entryCount = 0;
  std::size_t entrySize = 0;
  int level = 0;
  // A leaf page read despite a failed checksum: none of its entries is vouched for by the page.
  bool checksumFailed = false;
};

// True when the trailer names a leaf page of either tree: the cheap test a scan of the file
// makes before checking a page in full.
bool LooksLikeLeaf(ByteSpan page, const PageLayout& layout);

// Checks the page's type, checksum, level (when expectedLevel is not negative) and that its
// entries fit; CorruptData otherwise. With salvageLeaf, a leaf page whose only fault is its
// checksum is answered with checksumFailed set, for its entries to be checked one by one.
BTreePage CheckBTreePage(ByteSpan page, const Header& header, std::uint8_t ptype, int expectedLevel,
                         bool salvageLeaf = false);

}  // namespace Morwick::platform::pst
