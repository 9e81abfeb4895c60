// Streams of a node being written: its data cut into blocks under an XBLOCK or XXBLOCK, and
// the tree of its subnodes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/providers/pst/writer/pst_writer_ndb.h"

namespace Morwick::platform::pst {

// Takes a stream in pieces of any size and writes it in blocks as they fill.
class DataTreeWriter {
 public:
  explicit DataTreeWriter(NdbWriter& ndb) : ndb_(ndb) {}
  void Append(ByteSpan bytes);
  // A block of exactly these bytes, after whatever is pending: heaps and table rows lay out
  // their own blocks.
  void AppendBlock(ByteSpan block);
  // The bid of the tree's top block; 0 for an empty stream.
  std::uint64_t Finish();
  std::uint64_t Size() const { return total_; }

 private:
  void FlushPending();

  NdbWriter& ndb_;
  ByteVector pending_;
  std::vector<std::uint64_t> leaves_;
  std::vector<std::uint32_t> leafSizes_;
  std::uint64_t total_ = 0;
};

// The subnodes of one node, written as an SLBLOCK or an SIBLOCK over SLBLOCKs.
class SubnodeList {
 public:
  void Add(std::uint32_t nid, NodeRef ref);
  // A subnode id of `type` not yet used in this list.
  std::uint32_t NewNid(std::uint32_t type);
  bool Empty() const { return entries_.empty(); }
  // The bid of the tree; 0 when there are no subnodes.
  std::uint64_t Write(NdbWriter& ndb);

 private:
  struct Entry {
    std::uint32_t nid;
    NodeRef ref;
  };
  std::vector<Entry> entries_;
  std::uint32_t nextIndex_ = 1;
};

}  // namespace Morwick::platform::pst
