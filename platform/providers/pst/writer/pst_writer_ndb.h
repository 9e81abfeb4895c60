// The node database of a store being written: data blocks and pages appended to the file as
// they are made, the two B-trees and the allocation maps laid down when the file is finished.
// Only the node index and the upper levels of the block index stay in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/providers/pst/ndb/pst_bytes.h"
#include "platform/providers/pst/ndb/pst_crypt.h"
#include "platform/providers/pst/writer/pst_writer_format.h"

namespace Morwick::platform::pst {

// A store that cannot be written: the file could not be created or grown, or a value is larger
// than the format can hold.
class PstWriteError : public std::runtime_error {
 public:
  explicit PstWriteError(const std::string& what) : std::runtime_error(what) {}
};

struct NodeRef {
  std::uint64_t bidData = 0;
  std::uint64_t bidSub = 0;
};

class NdbWriter {
 public:
  NdbWriter(const std::filesystem::path& path, CryptMethod crypt, StoreFormat format);
  ~NdbWriter();
  NdbWriter(const NdbWriter&) = delete;
  NdbWriter& operator=(const NdbWriter&) = delete;

  // Largest data a block of a 512-byte-page file holds. Heaps and the rows of tables keep to it
  // in every file: readpst takes rows to fill blocks of this size in 4 KiB-page files too.
  static constexpr std::size_t kMaxBlockData = 8192 - 16;
  // Largest data of any block in this file.
  std::size_t MaxDataBlock() const { return layout_.maxBlock - layout_.blockTrailer; }
  const PageLayout& Layout() const { return layout_; }
  const StoreFormat& Format() const { return format_; }
  // A leaf block of a node's data, obfuscated as the store says and compressed where the file
  // asks for it; its bid.
  std::uint64_t WriteDataBlock(ByteSpan data);
  // An XBLOCK, XXBLOCK, SLBLOCK or SIBLOCK, never obfuscated.
  std::uint64_t WriteInternalBlock(ByteSpan data);

  void AddNode(std::uint32_t nid, NodeRef ref, std::uint32_t nidParent);
  // The next free index per node type, for the header's rgnid; raised as nodes are added.
  void ReserveNid(std::uint32_t nid);

  // Writes the B-trees, the maps and the header; the file is complete after it.
  void Finish();
  std::uint64_t FileSize() const { return eof_; }

 private:
  struct BtEntry {
    std::uint64_t key = 0;
    std::uint64_t bid = 0;
    std::uint64_t ib = 0;
  };
  struct NbtEntry {
    std::uint32_t nid;
    NodeRef ref;
    std::uint32_t parent;
  };

  std::uint64_t WriteBlock(ByteSpan data, std::uint64_t bid);
  void PutBlock(ByteSpan stored, std::size_t inflated, std::uint64_t bid);
  std::uint64_t SlotStart(std::size_t slot) const;
  std::uint64_t SlotMapsEnd(std::size_t slot) const;
  std::size_t SlotOf(std::uint64_t ib) const;
  std::uint64_t Allocate(std::size_t size, std::size_t align);
  void Put(std::uint64_t ib, ByteSpan bytes);
  void Flush();
  void WriteAt(std::uint64_t ib, ByteSpan bytes);
  BtEntry WritePage(std::vector<std::uint8_t>& page, std::uint8_t ptype, std::uint64_t firstKey);
  void PutBtCounts(std::vector<std::uint8_t>& page, std::size_t count, std::size_t max, std::size_t entrySize,
                   int level) const;
  void AddBbtEntry(std::uint64_t bid, std::uint64_t ib, std::size_t cb, std::size_t inflated);
  void FlushBbtLeaf();
  BtEntry WriteTree(std::vector<BtEntry> level, std::uint8_t ptype, int levelNumber);
  BtEntry WriteNbt();
  void WriteMaps();
  void SealMapPage(std::vector<std::uint8_t>& page, std::uint8_t ptype, std::uint64_t ib) const;
  std::size_t MapSlots() const;
  void WriteHeader(const BtEntry& nbt, const BtEntry& bbt);

  int fd_ = -1;
  CryptMethod crypt_;
  StoreFormat format_;
  const PageLayout& layout_;
  std::uint64_t amapCoverage_;
  std::size_t bbtPerPage_, nbtPerPage_, branchPerPage_;
  std::uint64_t eof_;
  std::uint64_t nextBid_ = 4;
  std::uint64_t nextPageBid_ = 4;
  // Appended bytes not yet written, starting at bufferStart_.
  std::vector<std::uint8_t> buffer_;
  std::uint64_t bufferStart_;
  std::uint64_t freeBytes_ = 0;  // skipped before map pages, counted free in the maps
  std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps_;
  std::vector<std::uint8_t> bbtLeaf_;
  std::size_t bbtLeafCount_ = 0;
  std::uint64_t bbtLeafFirst_ = 0;
  std::vector<BtEntry> bbtLeaves_;
  std::vector<NbtEntry> nodes_;
  std::uint32_t nextNid_[32] = {};
  bool finished_ = false;
};

// The signature of a block or page trailer.
std::uint16_t TrailerSignature(std::uint64_t ib, std::uint64_t bid);

}  // namespace Morwick::platform::pst
