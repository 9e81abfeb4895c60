#include "platform/providers/pst/ndb/pst_block.h"
#include "platform/providers/pst/ndb/pst_crc.h"
#include "platform/providers/pst/ndb/pst_node_database.h"

namespace Morwick::platform::pst {
namespace {

// A flipped bit in a trailer's size, signature or id says nothing about the data when the
// checksum beside them still matches it, and the id or the signature still names the block
// the index expects there (a stale index entry may lead to another sound block).
bool ChecksumVouchesForData(ByteSpan raw, const BlockEntry& block, const Header& header) {
  const BlockLayout& layout = BlockLayoutOf(header);
  const std::size_t span = BlockSpan(block, header);
  if (block.cb > header.MaxBlockData() || raw.size() < span) return false;
  const std::size_t t = span - layout.trailerSize;
  const std::uint64_t bid = header.IsAnsi() ? Le32(raw, t + layout.bidAt) : Le64(raw, t + layout.bidAt);
  const bool named = BlockKey(bid) == block.bid || Le16(raw, t + 2) == BlockSignature(block.ib, block.bid);
  return named && ComputeCrc(0, raw.first(block.cb)) == Le32(raw, t + layout.crcAt);
}

}  // namespace

ByteVector NodeDatabase::SalvageBlock(std::uint64_t bid, bool& checksumFailed) const {
  const auto block = FindBlock(bid);
  if (!block) throw CorruptData("block not in the index");
  ByteVector raw = file_->Read(block->ib, BlockSpan(*block, header_));
  checksumFailed = false;
  ByteVector stored;
  if (ChecksumVouchesForData(raw, *block, header_)) {
    raw.resize(block->cb);
    stored = std::move(raw);
  } else {
    stored = CheckedStoredData(std::move(raw), *block, header_, &checksumFailed);
  }
  // A compressed block's stream has a checksum of its own, which inflating checks.
  const CryptMethod crypt = IsInternalBid(block->bid) ? CryptMethod::kNone : header_.crypt;
  return BlockContent(std::move(stored), *block, crypt);
}

}  // namespace Morwick::platform::pst
