/*
 * Turns an object's properties into a heap that holds a B-tree of 8-byte records keyed by property
 * id. The last four bytes of a record hold either the value itself, the id of a heap item, or the
 * id of a subnode, depending on type and size. Subnodes gather in the caller's list while the heap
 * fills, and the heap is written last, when the tree has become its user root.
 */
#include "platform/providers/pst/writer/pst_writer_pc.h"

#include <algorithm>

#include "platform/providers/pst/ltp/pst_property_context.h"

namespace Morwick::platform::pst {
namespace {

constexpr std::size_t kStreamPiece = 1 << 20;

// Packs the bytes lowest first, so {0x34, 0x12} gives 0x1234; missing bytes count as zero and
// those past the fourth are ignored.
std::uint32_t InlineValue(const ByteVector& bytes) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) v |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  return v;
}

}  // namespace

std::uint32_t WriteValueSubnode(NdbWriter& ndb, const PcProp& prop, SubnodeList& subnodes) {
  DataTreeWriter tree(ndb);
  if (prop.large) {
    ByteVector piece;
    // Steps by the length of the last piece, which is 1 MiB except at the end. A size of zero
    // never calls read.
    for (std::uint64_t at = 0; at < prop.large->size; at += piece.size()) {
      piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kStreamPiece, prop.large->size - at)));
      prop.large->read(at, piece);
      tree.Append(piece);
    }
  } else {
    tree.Append(prop.bytes);
  }
  const std::uint32_t nid = subnodes.NewNid(kNidTypeLtp);
  subnodes.Add(nid, {tree.Finish(), 0});
  return nid;
}

std::uint64_t WritePropertyContext(NdbWriter& ndb, std::vector<PcProp> props, SubnodeList& subnodes) {
  std::sort(props.begin(), props.end(), [](const PcProp& a, const PcProp& b) { return a.tag < b.tag; });
  // The id is the upper half of a tag, so sorting by tag puts equal ids side by side even when
  // their types differ. The same order gives the tree its ascending keys.
  for (std::size_t i = 1; i < props.size(); ++i)
    if (PROP_ID(props[i].tag) == PROP_ID(props[i - 1].tag)) throw PstWriteError("two values of one property");
  HeapWriter heap(HeapClient::kProperties, ndb.Layout().hidBlockShift);
  ByteVector records;
  for (const PcProp& p : props) {
    const auto type = static_cast<std::uint16_t>(PROP_TYPE(p.tag));
    std::uint32_t hnid = 0;
    if (IsInlineType(type)) {
      hnid = InlineValue(p.bytes);
    } else if (ndb.Format().ost && !p.large && p.bytes.empty()) {
      // Outlook's cache files give an empty value no heap allocation; readpst then takes the
      // store's name from the file name, as it does for theirs.
      hnid = 0;
    } else if (!p.large && p.bytes.size() <= HeapWriter::kMaxItem) {
      hnid = heap.Allocate(p.bytes);
    } else {
      hnid = WriteValueSubnode(ndb, p, subnodes);
    }
    const auto id = static_cast<std::uint16_t>(PROP_ID(p.tag));
    const std::uint8_t record[8] = {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
                                    static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(type >> 8),
                                    static_cast<std::uint8_t>(hnid), static_cast<std::uint8_t>(hnid >> 8),
                                    static_cast<std::uint8_t>(hnid >> 16), static_cast<std::uint8_t>(hnid >> 24)};
    records.insert(records.end(), record, record + 8);
  }
  heap.SetUserRoot(WriteBth(heap, 2, 6, records));
  return heap.Write(ndb);
}

}  // namespace Morwick::platform::pst
