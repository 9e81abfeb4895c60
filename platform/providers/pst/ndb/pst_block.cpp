/*
 * Checks a stored block against its index entry and turns its bytes into content. The file format
 * picks a layout, which fixes a block's padded size and where its trailer fields lie.
 * CheckStoredBlock needs the whole padded span; CheckedStoredData then cuts it to the stored
 * bytes, which BlockContent decodes and, for a compressed block, inflates.
 */
#include "platform/providers/pst/ndb/pst_block.h"

#include "platform/providers/pst/ndb/pst_crc.h"
#include "platform/providers/pst/ndb/pst_inflate.h"

namespace Morwick::platform::pst {
namespace {

// A last value of 0 means the trailer holds no inflated size to compare.
constexpr BlockLayout kAnsiBlocks{12, 64, 8, 4, 0};
constexpr BlockLayout kUnicodeBlocks{16, 64, 4, 8, 0};
constexpr BlockLayout kLargePageBlocks{24, 512, 4, 8, 18};

}  // namespace

const BlockLayout& BlockLayoutOf(const Header& header) {
  switch (header.format) {
    case FileFormat::kAnsi: return kAnsiBlocks;
    case FileFormat::kUnicode: return kUnicodeBlocks;
    case FileFormat::kUnicode4k: return kLargePageBlocks;
  }
  return kUnicodeBlocks;
}

std::uint16_t BlockSignature(std::uint64_t ib, std::uint64_t bid) {
  // Folds the low 32 bits of the XOR: ib 0x12340 and bid 0x4 give 0x12344, so 0x0001 ^ 0x2344 =
  // 0x2345.
  ib ^= bid;
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(ib >> 16) ^ static_cast<std::uint16_t>(ib));
}

std::size_t BlockSpan(const BlockEntry& block, const Header& header) {
  const BlockLayout& layout = BlockLayoutOf(header);
  // Data and trailer together are rounded up: 100 bytes in a Unicode file give (100 + 16 + 63) /
  // 64 * 64 = 128, with the trailer at 112.
  return (block.cb + layout.trailerSize + layout.align - 1) / layout.align * layout.align;
}

void CheckStoredBlock(ByteSpan raw, const BlockEntry& block, const Header& header, bool* checksumFailed) {
  if (block.cb > header.MaxBlockData()) throw CorruptData("block larger than the format allows");
  const BlockLayout& layout = BlockLayoutOf(header);
  CheckRange(raw, 0, BlockSpan(block, header), "block cut short");
  const std::size_t t = BlockSpan(block, header) - layout.trailerSize;
  const std::uint16_t cb = Le16(raw, t);
  const std::uint16_t sig = Le16(raw, t + 2);
  const std::uint32_t crc = Le32(raw, t + layout.crcAt);
  const std::uint64_t bid = header.IsAnsi() ? Le32(raw, t + layout.bidAt) : Le64(raw, t + layout.bidAt);
  if (cb != block.cb || BlockKey(bid) != block.bid) throw CorruptData("block trailer does not match its index");
  if (layout.inflatedAt != 0 && Le16(raw, t + layout.inflatedAt) != block.cbInflated)
    throw CorruptData("block trailer does not match its index");
  // The signature is computed from the id as the trailer holds it, not from its BlockKey form.
  if (sig != BlockSignature(block.ib, bid)) throw CorruptData("block signature mismatch");
  // Covers the data alone, without padding. With `checksumFailed` given, a mismatch is only
  // flagged and the bytes stay usable; the flag is never cleared here, so the caller sets it false
  // first.
  if (ComputeCrc(0, raw.first(block.cb)) != crc) {
    if (checksumFailed == nullptr) throw CorruptData("block checksum mismatch");
    *checksumFailed = true;
  }
}

ByteVector CheckedStoredData(ByteVector raw, const BlockEntry& block, const Header& header, bool* checksumFailed) {
  CheckStoredBlock(raw, block, header, checksumFailed);
  raw.resize(block.cb);
  return raw;
}

namespace {

// A compressed block's content into `out`, cbInflated bytes; `stored` may be decoded in place.
void InflateContent(std::span<std::uint8_t> stored, std::span<std::uint8_t> out, const BlockEntry& block,
                    CryptMethod crypt) {
  if (block.cb > block.cbInflated) throw CorruptData("block stored larger than it inflates to");
  // Which comes first in an encoded file, compressing or encoding, is not published. A zlib
  // stream carries its own checksum, so the wrong order fails and cannot pass for the right.
  try {
    InflateBlockInto(stored, out);
    DecodeBlock(crypt, block.bid, out);
    return;
  } catch (const CorruptData&) {
    // Without encoding both orders are the same, so a second try is pointless.
    if (crypt == CryptMethod::kNone) throw;
  }
  // `stored` is changed only now, as the first try needs it still encoded; the second inflation
  // writes `out` anew.
  DecodeBlock(crypt, block.bid, stored);
  InflateBlockInto(stored, out);
}

}  // namespace

ByteVector BlockContent(ByteVector stored, const BlockEntry& block, CryptMethod crypt) {
  if (!block.Compressed()) {
    DecodeBlock(crypt, block.bid, stored);
    return stored;
  }
  ByteVector data(block.cbInflated);
  InflateContent(stored, data, block, crypt);
  return data;
}

SharedBlock BlockContent(SharedBlock stored, const BlockEntry& block, CryptMethod crypt) {
  if (!block.Compressed()) {
    DecodeBlock(crypt, block.bid, stored.Writable());
    return stored;
  }
  SharedBlock data = SharedBlock::Make(block.cbInflated);
  InflateContent(stored.Writable(), data.Writable(), block, crypt);
  return data;
}

}  // namespace Morwick::platform::pst
