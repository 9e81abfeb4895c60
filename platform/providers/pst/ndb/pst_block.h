// Blocks as the file stores them: data padded to the variant's alignment, closed by a trailer
// that repeats the block's size and id and holds its checksum.
#pragma once

#include <cstdint>

#include "platform/providers/pst/ndb/pst_btree.h"
#include "platform/providers/pst/ndb/pst_bytes.h"
#include "platform/providers/pst/ndb/pst_header.h"
#include "platform/providers/pst/ndb/pst_shared_block.h"

namespace Morwick::platform::pst {

struct BlockLayout {
  std::size_t trailerSize;
  std::size_t align;
  // Offsets inside the trailer.
  std::size_t crcAt;
  std::size_t bidAt;
  // Where a 4 KiB-page trailer repeats the inflated size; 0 where the variant has none.
  std::size_t inflatedAt;
};

const BlockLayout& BlockLayoutOf(const Header& header);

// The bytes a block takes in the file: its stored data and trailer, padded to the alignment.
std::size_t BlockSpan(const BlockEntry& block, const Header& header);

// The stored data of a block read whole (BlockSpan bytes), after checking its trailer against
// the index entry, its signature and its checksum, which covers the data as stored.
// CorruptData when any check fails; when checksumFailed is given, a block whose only fault is
// its checksum is returned with the flag set instead, for its content to be checked piece by
// piece.
ByteVector CheckedStoredData(ByteVector raw, const BlockEntry& block, const Header& header,
                             bool* checksumFailed = nullptr);
// The same checks of a block read whole into `raw`, which keeps its trailer.
void CheckStoredBlock(ByteSpan raw, const BlockEntry& block, const Header& header, bool* checksumFailed = nullptr);

// The block's content from its stored data: inflated when compressed, decoded when the store
// encodes its data blocks (`crypt` kNone for the internal blocks, which are never encoded).
// CorruptData when a compressed block does not inflate to exactly its inflated size.
ByteVector BlockContent(ByteVector stored, const BlockEntry& block, CryptMethod crypt);
// The same in the stored block's own buffer where it is not compressed.
SharedBlock BlockContent(SharedBlock stored, const BlockEntry& block, CryptMethod crypt);

std::uint16_t BlockSignature(std::uint64_t ib, std::uint64_t bid);

}  // namespace Morwick::platform::pst
