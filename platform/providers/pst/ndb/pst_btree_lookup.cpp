#include "platform/providers/pst/ndb/pst_btree_lookup.h"

#include <algorithm>

namespace Morwick::platform::pst {
namespace {

// 4 MiB of pages: the upper levels of both trees of a store of millions of messages, and the
// leaves around where an export is reading.
constexpr std::size_t kCacheBytes = 4u << 20;
// A missing page is read with those after it, up to this many bytes in all: a tree's leaves
// are often written one after another, and one read then serves the next few. A tree whose
// pages lie apart reads them one by one again, once that many were read for nothing.
constexpr std::size_t kReadBytes = 4096;
constexpr std::size_t kReadAheadTrial = 256;

ByteSpan EntryOf(const CachedPage& page, std::size_t i) {
  return SubSpan(page.bytes, i * page.info.entrySize, page.info.entrySize);
}

template <std::size_t kBytes>
std::uint64_t LoadLe(const std::uint8_t* p) {
  std::uint64_t value = 0;
  for (std::size_t b = 0; b < kBytes; ++b) value |= std::uint64_t{p[b]} << (8 * b);
  return value;
}

// The key of entry `i`, read without a bounds check: a page's entries were checked to fit it
// when it was read. A search compares keys several times on each page it passes.
std::uint64_t KeyAt(const CachedPage& page, std::size_t i, bool wide) {
  const std::uint8_t* entry = page.bytes.data() + i * page.info.entrySize;
  return wide ? LoadLe<8>(entry) : LoadLe<4>(entry);
}

}  // namespace

BTreeLookup::BTreeLookup(const PstFile& file, const Header& header,
                         std::shared_ptr<const std::atomic<std::size_t>> logons)
    : file_(file), header_(header), cache_(kCacheBytes / header.PageSize()) {
  if (logons) cache_.ShareWith(std::move(logons));
}

const CachedPage& BTreeLookup::Page(std::uint64_t ib, std::uint8_t ptype, int expectedLevel) const {
  if (expectedLevel > kMaxTreeLevels) throw CorruptData("tree too deep");
  ReadAhead& ahead = ptype == kPageNbt ? nodeAhead_ : blockAhead_;
  CachedPage* held = cache_.Find(ib);
  if (held == nullptr) {
    held = &ReadAround(ib, ahead);
  } else if (!held->checked) {
    ++ahead.used;
  }
  if (!held->checked) {
    held->info = CheckBTreePage(held->bytes, header_, ptype, -1);
    held->checked = true;
  }
  const CachedPage& page = *held;
  // The same page reached as another tree's, or at another depth, is damage.
  if (page.bytes[PageLayoutOf(header_).trailer] != ptype || (expectedLevel >= 0 && page.info.level != expectedLevel))
    throw CorruptData("page of the wrong type or level");
  return page;
}

CachedPage& BTreeLookup::ReadAround(std::uint64_t ib, ReadAhead& ahead) const {
  const std::size_t pageSize = header_.PageSize();
  const std::uint64_t left = ib < file_.Size() ? file_.Size() - ib : 0;
  const bool worthIt = ahead.read < kReadAheadTrial || ahead.used * 4 >= ahead.read;
  const auto pages = worthIt ? static_cast<std::size_t>(std::clamp<std::uint64_t>(left / pageSize, 1, kReadBytes / pageSize)) : 1;
  ahead.read += pages - 1;
  run_.resize(pages * pageSize);
  file_.ReadUncached(ib, run_);
  auto fill = [&](std::size_t k) -> CachedPage& {
    CachedPage& page = cache_.Claim(ib + k * pageSize);
    const auto from = run_.begin() + static_cast<std::ptrdiff_t>(k * pageSize);
    // Into the evicted page's buffer, which is already a page long.
    page.bytes.assign(from, from + static_cast<std::ptrdiff_t>(pageSize));
    page.info = {};
    page.checked = false;
    return page;
  };
  for (std::size_t k = 1; k < pages; ++k)
    if (cache_.Find(ib + k * pageSize) == nullptr) fill(k);
  return fill(0);
}

std::uint64_t BTreeLookup::LeafKey(ByteSpan entry, std::uint8_t ptype) const {
  return ptype == kPageNbt ? Le32(entry, 0) : BlockKey(IdAt(entry, 0, header_));
}

template <class Entry>
std::optional<Entry> BTreeLookup::Search(std::uint64_t root, std::uint8_t ptype, std::uint64_t key,
                                         Entry (*decode)(ByteSpan, const Header&)) const {
  std::lock_guard lock(mutex_);
  LastLeaf& last = ptype == kPageNbt ? lastNodeLeaf_ : lastBlockLeaf_;
  LastLeaf path;
  std::uint64_t ib = root;
  int level = -1;
  // The same leaf a search from the root would reach: every branch on the way leads there.
  if (last.valid && key >= last.low && (!last.high || key < *last.high)) {
    path = last;
    ib = last.ib;
    level = 0;
  }
  const bool wide = !header_.IsAnsi();
  // A node's key is its 32-bit id, whatever the width of the field.
  const bool wideLeaf = wide && ptype == kPageBbt;
  for (;;) {
    const CachedPage& page = Page(ib, ptype, level);
    const std::size_t count = page.info.entryCount;
    if (page.info.level == 0) {
      std::size_t lo = 0, hi = count;
      while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        std::uint64_t at = KeyAt(page, mid, wideLeaf);
        if (ptype == kPageBbt) at = BlockKey(at);
        if (at < key) lo = mid + 1;
        else hi = mid;
      }
      path.ib = ib;
      path.valid = true;
      last = path;
      if (lo == count) return std::nullopt;
      const ByteSpan entry = EntryOf(page, lo);
      if (LeafKey(entry, ptype) != key) return std::nullopt;
      return decode(entry, header_);
    }
    // The last branch whose key is at most the one sought.
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (KeyAt(page, mid, wide) <= key) lo = mid + 1;
      else hi = mid;
    }
    if (lo == 0) return std::nullopt;
    path.low = IdAt(EntryOf(page, lo - 1), 0, header_);
    if (lo < count) path.high = IdAt(EntryOf(page, lo), 0, header_);
    ib = IdAt(EntryOf(page, lo - 1), 2 * header_.IdSize(), header_);
    level = page.info.level - 1;
  }
}

std::optional<NodeEntry> BTreeLookup::FindNode(std::uint32_t nid) const {
  return Search(header_.nbtRoot.ib, kPageNbt, nid, &NodeEntryAt);
}

std::optional<BlockEntry> BTreeLookup::FindBlock(std::uint64_t bid) const {
  return Search(header_.bbtRoot.ib, kPageBbt, BlockKey(bid), &BlockEntryAt);
}

void BTreeLookup::Visit(std::uint64_t ib, std::uint8_t ptype, int expectedLevel,
                        const std::function<void(ByteSpan)>& visit) const {
  // A copy: the pages below evict the cache's.
  const CachedPage page = Page(ib, ptype, expectedLevel);
  for (std::size_t i = 0; i < page.info.entryCount; ++i) {
    const ByteSpan entry = EntryOf(page, i);
    if (page.info.level == 0) visit(entry);
    else Visit(IdAt(entry, 2 * header_.IdSize(), header_), ptype, page.info.level - 1, visit);
  }
}

void BTreeLookup::ForEachNode(const std::function<void(const NodeEntry&)>& visit) const {
  std::lock_guard lock(mutex_);
  Visit(header_.nbtRoot.ib, kPageNbt, -1, [&](ByteSpan entry) { visit(NodeEntryAt(entry, header_)); });
}

void BTreeLookup::ForEachBlock(const std::function<void(const BlockEntry&)>& visit) const {
  std::lock_guard lock(mutex_);
  Visit(header_.bbtRoot.ib, kPageBbt, -1, [&](ByteSpan entry) { visit(BlockEntryAt(entry, header_)); });
}

}  // namespace Morwick::platform::pst
