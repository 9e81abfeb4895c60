#include "platform/providers/pst/ndb/pst_block.h"
#include "platform/providers/pst/ndb/pst_node_database.h"

namespace Morwick::platform::pst {

ByteVector NodeDatabase::ReadBlockDespiteChecksum(std::uint64_t bid) const {
  const BlockEntry* block = FindBlock(bid);
  if (block == nullptr) throw CorruptData("block not in the index");
  bool checksumFailed = false;
  ByteVector stored = CheckedStoredData(file_->Read(block->ib, BlockSpan(*block, header_)), *block, header_,
                                        &checksumFailed);
  // A compressed block's stream has a checksum of its own, which inflating checks.
  const CryptMethod crypt = IsInternalBid(block->bid) ? CryptMethod::kNone : header_.crypt;
  return BlockContent(std::move(stored), *block, crypt);
}

}  // namespace Morwick::platform::pst
