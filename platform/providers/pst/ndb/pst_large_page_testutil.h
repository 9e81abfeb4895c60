// Hand-built pieces of 4 KiB-page (Outlook 2013 and later) store files, laid out from the
// published field offsets rather than from the reader's own tables, so that a test compares
// the reader with the format and not with itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/providers/pst/ndb/pst_bytes.h"

namespace Morwick::platform::pst::large_page {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kPageSize = 4096;
inline constexpr std::size_t kBlockAlign = 512;
inline constexpr std::uint8_t kBbt = 0x80;
inline constexpr std::uint8_t kNbt = 0x81;

using pst::Put16;
using pst::Put32;
using pst::Put64;

// A zlib stream of `data`.
Bytes Deflate(const Bytes& data);

// A B-tree page at file offset `ib` holding `entries` (each `entrySize` bytes) at `level`,
// with its checksum.
Bytes PageBytes(std::uint8_t ptype, int level, const std::vector<Bytes>& entries, std::size_t entrySize,
                std::uint64_t ib);
// Entries of the three kinds.
Bytes NodeEntryBytes(std::uint32_t nid, std::uint64_t bidData, std::uint64_t bidSub, std::uint32_t parent);
Bytes BlockEntryBytes(std::uint64_t bid, std::uint64_t ib, std::uint16_t cb, std::uint16_t cbInflated);
Bytes BranchEntryBytes(std::uint64_t key, std::uint64_t ib);

// A block at file offset `ib`: `stored` padded to 512 bytes with its 24-byte trailer.
Bytes BlockBytes(const Bytes& stored, std::uint64_t bid, std::uint64_t ib, std::uint16_t cbInflated);

// A whole store file: blocks and nodes added in any order, each tree written as two leaf
// pages under a branch root, so that losing a root leaves leaves for a scan to find.
class StoreBuilder {
 public:
  struct Placed {
    std::uint64_t ib;
    std::size_t span;
  };
  // The block's content, compressed when `compress` and that saves space. Where it went.
  Placed AddBlock(std::uint64_t bid, const Bytes& content, bool compress);
  // A block stored exactly as given, claiming `cbInflated`.
  Placed AddStoredBlock(std::uint64_t bid, const Bytes& stored, std::uint16_t cbInflated);
  void AddNode(std::uint32_t nid, std::uint64_t bidData, std::uint64_t bidSub = 0, std::uint32_t parent = 0);
  // wVer of the header; 36 unless changed.
  void SetVersion(std::uint16_t version) { version_ = version; }

  struct Built {
    Bytes bytes;
    std::uint64_t nbtRoot;
    std::uint64_t bbtRoot;
  };
  Built Finish() const;

 private:
  std::uint64_t Allocate(std::size_t size, std::size_t align);

  struct BlockRow {
    std::uint64_t bid, ib;
    std::uint16_t cb, cbInflated;
  };
  struct NodeRow {
    std::uint32_t nid;
    std::uint64_t bidData, bidSub;
    std::uint32_t parent;
  };
  Bytes body_ = Bytes(0x4000);  // the header's region, as in Outlook's files
  std::vector<BlockRow> blocks_;
  std::vector<NodeRow> nodes_;
  std::uint16_t version_ = 36;
};

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace Morwick::platform::pst::large_page
