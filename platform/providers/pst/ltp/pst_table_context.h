// The table context: rows of fixed-size cells with an existence bitmap, in the node's heap or
// in a subnode, read a row at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/providers/pst/ltp/pst_heap.h"

namespace Morwick::platform::pst {

struct TcColumn {
  std::uint32_t tag = 0;
  std::uint16_t offset = 0;
  std::uint8_t size = 0;
  std::uint8_t bit = 0;
};

class TableContext {
 public:
  // CorruptData when the node is not a table context.
  // Taken by reference: a context is made from a node found a moment before, and each move
  // of a node on the way costs. The overload reads a copy of the node.
  explicit TableContext(Node&& node);
  explicit TableContext(const Node& node) : TableContext(Node(node)) {}

  const std::vector<TcColumn>& Columns() const { return columns_; }
  std::size_t RowCount() const { return rowCount_; }
  // The row's bytes; CorruptData when they cannot be read.
  ByteVector Row(std::size_t index) const;
  // The same without a copy where the rows have a subnode of their own, which reading cells
  // does not touch: valid until the next row is read. Otherwise a copy in `scratch`.
  ByteSpan RowView(std::size_t index, ByteVector& scratch) const;
  // The cell's value bytes, or nullopt when the row has no value in that column. Variable
  // values are fetched from the heap or a subnode.
  std::optional<ByteVector> Cell(ByteSpan row, const TcColumn& column) const;
  // The same without a copy where it can: into `row`, the heap or `scratch`. Valid until the
  // table or `scratch` is read again.
  std::optional<ByteSpan> CellView(ByteSpan row, const TcColumn& column, ByteVector& scratch) const;
  // The row id (dwRowID): the node id of the row's object in folder and attachment tables.
  std::uint32_t RowId(ByteSpan row) const { return Le32(row, 0); }

 private:
  Heap heap_;
  std::vector<TcColumn> columns_;
  std::size_t rowSize_ = 0;
  std::size_t bitmapOffset_ = 0;
  std::size_t rowCount_ = 0;
  std::uint32_t hnidRows_ = 0;
  // Apart from the table: most tables a message opens keep their rows in the heap, and a second
  // node held inline makes a table object too large for the allocator's per-thread cache.
  std::unique_ptr<Node> rowNode_;
  // The first row of each block of rowNode_, and the row count after the last: rows never
  // straddle blocks, and how many a block holds follows from its size, whatever block size
  // the variant allows.
  std::vector<std::size_t> blockFirstRow_;
};

}  // namespace Morwick::platform::pst
