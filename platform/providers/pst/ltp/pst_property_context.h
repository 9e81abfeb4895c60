// The property context: a node's properties, each a type and a value held inline, in the
// node's heap, or in one of its subnodes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/providers/pst/ltp/pst_heap.h"

namespace Morwick::platform::pst {

struct PcEntry {
  std::uint16_t id = 0;
  std::uint16_t type = 0;
  std::uint32_t hnid = 0;  // the value itself for the small fixed types
};

class PropertyContext {
 public:
  // CorruptData when the node is not a property context.
  // Taken by reference: a context is made from a node found a moment before, and each move
  // of a node on the way costs. The overload reads a copy of the node.
  explicit PropertyContext(Node&& node);
  explicit PropertyContext(const Node& node) : PropertyContext(Node(node)) {}

  const std::vector<PcEntry>& Entries() const { return entries_; }
  const PcEntry* Find(std::uint16_t id) const;
  // The value's bytes; CorruptData when they cannot be read.
  ByteVector Value(const PcEntry& entry) const;
  // The same without a copy where it can: into the heap, else into the start of `scratch`,
  // which may be left longer than the value. Valid until the context or `scratch` is read again.
  ByteSpan ValueView(const PcEntry& entry, ByteVector& scratch) const;
  // The subnode holding a large value, for reading it in pieces; nullopt when the value is
  // inline or in the heap.
  std::optional<Node> ValueNode(const PcEntry& entry) const;
  const Node& GetNode() const { return heap_.GetNode(); }

 private:
  Heap heap_;
  std::vector<PcEntry> entries_;  // sorted by id
};

// True for the types whose value sits in the entry itself rather than behind an HNID: I2,
// LONG, R4, ERROR and BOOLEAN. Inline: asked of every property of every message.
inline bool IsInlineType(std::uint16_t type) {
  return type == 0x0002 || type == 0x0003 || type == 0x0004 || type == 0x000A || type == 0x000B;
}
// The bytes of such a value, as the file lays them out.
std::array<std::uint8_t, 4> InlineValue(const PcEntry& entry);

}  // namespace Morwick::platform::pst
