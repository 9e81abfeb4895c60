// The heap-on-node of a node being written, and the B-tree-on-heap built in it. The heap is
// kept in memory until the node is written: it holds one object's properties or one table.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/providers/pst/ltp/pst_heap.h"
#include "platform/providers/pst/writer/pst_writer_data.h"

namespace Morwick::platform::pst {

class HeapWriter {
 public:
  // Largest allocation the format allows; larger values go to subnodes.
  static constexpr std::size_t kMaxItem = 3580;

  // `blockShift`: where a heap id keeps its block index, as the file's layout has it.
  HeapWriter(HeapClient client, unsigned blockShift) : client_(client), blockShift_(blockShift) {}
  std::uint32_t Allocate(ByteSpan bytes);
  // Overwrites an allocation with bytes of the same size.
  void Replace(std::uint32_t hid, ByteSpan bytes);
  void SetUserRoot(std::uint32_t hid) { userRoot_ = hid; }
  // The node's data: one block per heap page.
  std::uint64_t Write(NdbWriter& ndb) const;

 private:
  struct Page {
    ByteVector bytes;                   // header and allocations
    std::vector<std::uint16_t> starts;  // of each allocation
  };
  static std::size_t HeaderSize(std::size_t pageIndex);
  ByteVector PageBytes(std::size_t index) const;
  std::uint8_t FillLevel(std::size_t index) const;

  HeapClient client_;
  unsigned blockShift_;
  std::uint32_t userRoot_ = 0;
  std::vector<Page> pages_;
};

// Writes a B-tree of `records` (each keySize + dataSize bytes, sorted by key) into the heap;
// the HID of its header.
std::uint32_t WriteBth(HeapWriter& heap, std::size_t keySize, std::size_t dataSize, ByteSpan records);

}  // namespace Morwick::platform::pst
