/*
 * Builds a table as one heap: fixed-size rows, an index from row id to row position, and a header
 * that describes the columns. MakeLayout first settles each column's offset and existence bit, and
 * RowBytes then fills one row at a time by that layout, putting variable values in the heap or in
 * subnodes. The index and the row matrix are stored next, because the header records their ids.
 * The header goes in last as the heap's user root, and only then is the heap written.
 */
#include "platform/providers/pst/writer/pst_writer_tc.h"

#include <algorithm>
#include <cstring>

#include "platform/providers/pst/writer/pst_writer_pc.h"
#include "platform/providers/pst/writer/pst_writer_value.h"

namespace Morwick::platform::pst {
namespace {

constexpr ULONG kRowIdTag = PROP_TAG(PT_LONG, 0x67F2);
constexpr ULONG kRowVersionTag = PROP_TAG(PT_LONG, 0x67F3);
constexpr std::uint8_t kTableType = 0x7C;
constexpr std::size_t kHnidSize = 4;

// Where each cell lies in a row. Columns stand in row order here, and WriteTableContext sorts a
// copy by tag for the header.
struct Layout {
  struct Column {
    ULONG tag;
    std::uint16_t offset;
    std::uint8_t size;
    std::uint8_t bit;
    std::size_t input;  // index in the caller's columns, or SIZE_MAX for row id and version
  };
  std::vector<Column> columns;
  // Row offsets where the groups of cells end: end4 closes the 8- and 4-byte cells together, end2
  // and end1 the smaller ones, and endBitmap is also the length of a row.
  std::uint16_t end4 = 0, end2 = 0, end1 = 0, endBitmap = 0;
};

// A type without a fixed size takes a 4-byte cell that holds the id of the value's heap item or
// subnode.
std::size_t CellSize(ULONG tag) {
  const std::size_t fixed = FixedCellSize(static_cast<std::uint16_t>(PROP_TYPE(tag)));
  return fixed != 0 ? fixed : kHnidSize;
}

// Row id and version first, then the cells by falling size, then the existence bitmap.
Layout MakeLayout(const std::vector<ULONG>& tags) {
  Layout layout;
  layout.columns.push_back({kRowIdTag, 0, 4, 0, SIZE_MAX});
  layout.columns.push_back({kRowVersionTag, 4, 4, 1, SIZE_MAX});
  std::uint16_t at = 8;
  // Offsets start after the 8 bytes of row id and version. With one 8-byte and one 4-byte tag the
  // cells lie at 8 and 16, so end4, end2 and end1 are all 20, and four columns need one bitmap
  // byte, which makes endBitmap 21.
  for (std::size_t size : {std::size_t{8}, std::size_t{4}, std::size_t{2}, std::size_t{1}}) {
    for (std::size_t i = 0; i < tags.size(); ++i) {
      if (CellSize(tags[i]) != size) continue;
      layout.columns.push_back({tags[i], at, static_cast<std::uint8_t>(size), 0, i});
      at = static_cast<std::uint16_t>(at + size);
    }
    if (size == 4) layout.end4 = at;
    if (size == 2) layout.end2 = at;
    if (size == 1) layout.end1 = at;
  }
  // Bits follow the order of the cells in the row, not that of the caller's tags; row id and
  // version already have bits 0 and 1.
  for (std::size_t i = 2; i < layout.columns.size(); ++i) layout.columns[i].bit = static_cast<std::uint8_t>(i);
  layout.endBitmap = static_cast<std::uint16_t>(layout.end1 + (layout.columns.size() + 7) / 8);
  return layout;
}

// The heap id or subnode id returned goes into the row's 4-byte cell, so a long value never
// changes the row's length.
std::uint32_t StoreVariable(NdbWriter& ndb, HeapWriter& heap, const ByteVector& value, SubnodeList& subnodes) {
  if (value.size() <= HeapWriter::kMaxItem) return heap.Allocate(value);
  DataTreeWriter tree(ndb);
  tree.Append(value);
  const std::uint32_t nid = subnodes.NewNid(kNidTypeLtp);
  subnodes.Add(nid, {tree.Finish(), 0});
  return nid;
}

ByteVector RowBytes(NdbWriter& ndb, HeapWriter& heap, const Layout& layout, const TcRowData& row,
                    SubnodeList& subnodes) {
  ByteVector bytes(layout.endBitmap, 0);
  Put32(&bytes[0], row.rowId);
  for (const auto& c : layout.columns) {
    const ByteVector* value = nullptr;
    // The row id was written above and the version stays zero, yet both count as present: bits 0
    // and 1 set 0x80 and 0x40, so the first bitmap byte is at least 0xC0.
    if (c.input == SIZE_MAX) {
      bytes[layout.end1 + c.bit / 8] |= static_cast<std::uint8_t>(0x80 >> (c.bit % 8));
      continue;
    }
    // A row with fewer cells than the table has columns is taken as lacking the rest. An absent
    // cell stays zero with its bit clear, which tells it from a stored zero.
    if (c.input < row.cells.size() && row.cells[c.input]) value = &*row.cells[c.input];
    if (value == nullptr) continue;
    const bool fixed = FixedCellSize(static_cast<std::uint16_t>(PROP_TYPE(c.tag))) != 0;
    if (fixed) {
      // The copy below takes exactly the column's size, so a shorter value would be read past its
      // end.
      if (value->size() != c.size) throw PstWriteError("table cell of a wrong size");
      std::memcpy(&bytes[c.offset], value->data(), c.size);
    } else {
      Put32(&bytes[c.offset], StoreVariable(ndb, heap, *value, subnodes));
    }
    bytes[layout.end1 + c.bit / 8] |= static_cast<std::uint8_t>(0x80 >> (c.bit % 8));
  }
  return bytes;
}

// Returns 0 for a table without rows, a heap id for a small matrix and a subnode id for a larger
// one.
std::uint32_t StoreRows(NdbWriter& ndb, HeapWriter& heap, const ByteVector& matrix, std::size_t rowSize,
                        SubnodeList& subnodes) {
  if (matrix.empty()) return 0;
  if (matrix.size() <= HeapWriter::kMaxItem) return heap.Allocate(matrix);
  // Rows never straddle blocks: a reader finds row i at a fixed place.
  const std::size_t perBlock = NdbWriter::kMaxBlockData / rowSize;
  DataTreeWriter tree(ndb);
  for (std::size_t at = 0; at < matrix.size(); at += perBlock * rowSize)
    tree.AppendBlock(ByteSpan(matrix.data() + at, std::min(perBlock * rowSize, matrix.size() - at)));
  const std::uint32_t nid = subnodes.NewNid(kNidTypeLtp);
  subnodes.Add(nid, {tree.Finish(), 0});
  return nid;
}

}  // namespace

std::uint64_t WriteTableContext(NdbWriter& ndb, const std::vector<ULONG>& columns, const std::vector<TcRowData>& rows,
                                SubnodeList& subnodes) {
  const Layout layout = MakeLayout(columns);
  // The count is stored in one byte of the header and includes row id and version, which leaves
  // room for 253 columns from the caller.
  if (layout.columns.size() > 0xFF) throw PstWriteError("table of too many columns");
  HeapWriter heap(HeapClient::kTable, ndb.Layout().hidBlockShift);
  ByteVector matrix;
  matrix.reserve(rows.size() * layout.endBitmap);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> index;
  index.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ByteVector row = RowBytes(ndb, heap, layout, rows[i], subnodes);
    matrix.insert(matrix.end(), row.begin(), row.end());
    index.emplace_back(rows[i].rowId, static_cast<std::uint32_t>(i));
  }
  // Only the index is sorted; the matrix keeps the caller's order. Rows with ids 9 and 4 give the
  // entries (4, 1) and (9, 0). Sorting also brings duplicate ids together for the check below.
  std::sort(index.begin(), index.end());
  for (std::size_t i = 1; i < index.size(); ++i)
    if (index[i].first == index[i - 1].first) throw PstWriteError("two table rows of one id");
  ByteVector records(index.size() * 8);
  for (std::size_t i = 0; i < index.size(); ++i) {
    Put32(&records[8 * i], index[i].first);
    Put32(&records[8 * i + 4], index[i].second);
  }
  const std::uint32_t hidIndex = WriteBth(heap, 4, 4, records);
  const std::uint32_t hnidRows = StoreRows(ndb, heap, matrix, layout.endBitmap, subnodes);

  auto sorted = layout.columns;
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
  // 22 bytes of header, then 8 for each column: three columns take 46 bytes.
  ByteVector info(22 + 8 * sorted.size(), 0);
  info[0] = kTableType;
  info[1] = static_cast<std::uint8_t>(sorted.size());
  const std::uint16_t ends[4] = {layout.end4, layout.end2, layout.end1, layout.endBitmap};
  for (int i = 0; i < 4; ++i) {
    info[2 + 2 * i] = static_cast<std::uint8_t>(ends[i]);
    info[3 + 2 * i] = static_cast<std::uint8_t>(ends[i] >> 8);
  }
  Put32(&info[10], hidIndex);
  Put32(&info[14], hnidRows);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    std::uint8_t* d = &info[22 + 8 * i];
    Put32(d, sorted[i].tag);
    d[4] = static_cast<std::uint8_t>(sorted[i].offset);
    d[5] = static_cast<std::uint8_t>(sorted[i].offset >> 8);
    d[6] = sorted[i].size;
    d[7] = sorted[i].bit;
  }
  heap.SetUserRoot(heap.Allocate(info));
  return heap.Write(ndb);
}

}  // namespace Morwick::platform::pst
