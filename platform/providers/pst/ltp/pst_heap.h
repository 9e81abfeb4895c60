// The heap-on-node: a node's blocks seen as pages of small allocations addressed by HIDs.
#pragma once

#include <cstdint>

#include "platform/providers/pst/ndb/pst_node.h"

namespace Morwick::platform::pst {

// What a heap's client built on it (its bClientSig).
enum class HeapClient : std::uint8_t { kTable = 0x7C, kBTree = 0xB5, kProperties = 0xBC };

class Heap {
 public:
  // CorruptData when the node's first block is not a heap.
  // Taken by reference: each move of a node on its way into a heap costs. The overload reads
  // a copy of the node.
  explicit Heap(Node&& node);
  explicit Heap(const Node& node) : Heap(Node(node)) {}

  HeapClient Client() const { return client_; }
  std::uint32_t UserRoot() const { return userRoot_; }
  // The allocation `hid` (copied, so that it outlives the node's block cache); CorruptData
  // when it does not exist. HID 0 is the empty allocation.
  ByteVector Item(std::uint32_t hid) const;
  // The same without the copy, for bytes used at once: valid until the heap reads another
  // block, which may drop the one it points into. Those of the first block stay while the heap
  // lives.
  ByteSpan ItemView(std::uint32_t hid) const;
  const Node& GetNode() const { return node_; }

 private:
  Node node_;
  // Held for the heap's life: a message's heap is mostly that one block, and each item is
  // otherwise a search of the node's cache.
  SharedBlock first_;
  HeapClient client_;
  bool largePages_;
  std::uint32_t userRoot_;
};

// An HNID names a heap allocation when its low five bits are 0, a subnode otherwise.
inline bool IsHeapId(std::uint32_t hnid) { return (hnid & 0x1F) == 0; }

}  // namespace Morwick::platform::pst
