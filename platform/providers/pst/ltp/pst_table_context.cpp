#include "platform/providers/pst/ltp/pst_table_context.h"

#include <algorithm>

#include "platform/providers/pst/ltp/pst_bth.h"
#include "platform/providers/pst/ltp/pst_property_context.h"

namespace Morwick::platform::pst {
namespace {

constexpr std::uint8_t kTableType = 0x7C;
// The fields read from the info's header end before the unused HID that precedes the columns.
constexpr std::size_t kHeaderSize = 18;
constexpr std::size_t kColumnsAt = 22;
constexpr std::size_t kColumnSize = 8;
constexpr std::uint16_t kTypeBinary = 0x0102;

// Cells of these types hold an HNID to the value rather than the value.
bool IsIndirect(std::uint16_t type, std::size_t cellSize) {
  if ((type & 0x1000) != 0) return true;
  switch (type) {
    case 0x001E: case 0x001F: case kTypeBinary: case 0x0048: case 0x000D: case 0x00FB: return true;
    default: return cellSize > 8;
  }
}

}  // namespace

TableContext::TableContext(Node&& node) : heap_(std::move(node)) {
  if (heap_.Client() != HeapClient::kTable) throw CorruptData("not a table context");
  // Read in place: the heap is not read again until the columns are taken.
  const ByteSpan info = heap_.ItemView(heap_.UserRoot());
  if (Le8(info, 0) != kTableType) throw CorruptData("table info of a wrong type");
  if (info.size() < kHeaderSize) throw CorruptData("field outside its structure");
  // The header and each column descriptor as spans of a size known here: the checks of their
  // fields fold away, leaving one test of the info's size each.
  const std::span<const std::uint8_t, kHeaderSize> header(info.data(), kHeaderSize);
  const std::size_t columnCount = Le8(header, 1);
  rowSize_ = Le16(header, 2 + 3 * 2);  // the end of the existence bitmap is the row's end
  bitmapOffset_ = Le16(header, 2 + 2 * 2);
  const std::uint32_t hidRowIndex = Le32(header, 10);
  hnidRows_ = Le32(header, 14);
  if (rowSize_ < 4 || bitmapOffset_ > rowSize_) throw CorruptData("table rows of a wrong shape");
  columns_.reserve(columnCount);
  for (std::size_t i = 0; i < columnCount; ++i) {
    const std::size_t at = kColumnsAt + i * kColumnSize;
    if (at + kColumnSize > info.size()) throw CorruptData("field outside its structure");
    const std::span<const std::uint8_t, kColumnSize> d(info.data() + at, kColumnSize);
    TcColumn c{Le32(d, 0), Le16(d, 4), Le8(d, 6), Le8(d, 7)};
    if (c.offset + c.size > bitmapOffset_ || c.bit / 8 >= rowSize_ - bitmapOffset_)
      throw CorruptData("table column outside its row");
    columns_.push_back(c);
  }

  const std::size_t indexed = CountBth(heap_, hidRowIndex);
  std::size_t stored = 0;
  if (hnidRows_ == 0) {
    stored = 0;
  } else if (IsHeapId(hnidRows_)) {
    stored = heap_.ItemView(hnidRows_).size() / rowSize_;
  } else {
    auto rows = heap_.GetNode().Subnode(hnidRows_);
    if (!rows) throw CorruptData("table rows subnode missing");
    rowNode_ = std::make_unique<Node>(std::move(*rows));
    // Counted from the index alone: a table of a million rows is not read to be opened.
    blockFirstRow_.reserve(rowNode_->BlockCount() + 1);
    for (std::size_t b = 0; b < rowNode_->BlockCount(); ++b) {
      blockFirstRow_.push_back(stored);
      stored += rowNode_->BlockSize(b) / rowSize_;
    }
    blockFirstRow_.push_back(stored);
  }
  // The row index counts the live rows; the matrix may hold slack after them.
  rowCount_ = std::min(indexed, stored);
}

ByteVector TableContext::Row(std::size_t index) const {
  ByteVector scratch;
  const ByteSpan row = RowView(index, scratch);
  return ByteVector(row.begin(), row.end());
}

ByteSpan TableContext::RowView(std::size_t index, ByteVector& scratch) const {
  if (index >= rowCount_) throw CorruptData("row outside the table");
  if (!rowNode_) {
    // Copied: the cells of the row read the same heap.
    const ByteSpan row = SubSpan(heap_.ItemView(hnidRows_), index * rowSize_, rowSize_);
    scratch.assign(row.begin(), row.end());
    return scratch;
  }
  const auto after = std::upper_bound(blockFirstRow_.begin(), blockFirstRow_.end(), index);
  const auto b = static_cast<std::size_t>(after - blockFirstRow_.begin()) - 1;
  const ByteSpan block = rowNode_->Block(b);
  return SubSpan(block, (index - blockFirstRow_[b]) * rowSize_, rowSize_);
}

std::optional<ByteVector> TableContext::Cell(ByteSpan row, const TcColumn& column) const {
  ByteVector scratch;
  const auto cell = CellView(row, column, scratch);
  if (!cell) return std::nullopt;
  if (cell->data() == scratch.data()) return scratch;
  return ByteVector(cell->begin(), cell->end());
}

std::optional<ByteSpan> TableContext::CellView(ByteSpan row, const TcColumn& column, ByteVector& scratch) const {
  const std::uint8_t bits = Le8(row, bitmapOffset_ + column.bit / 8);
  if ((bits & (0x80 >> (column.bit % 8))) == 0) return std::nullopt;
  const ByteSpan cell = SubSpan(row, column.offset, column.size);
  const auto type = static_cast<std::uint16_t>(column.tag & 0xFFFF);
  if (!IsIndirect(type, column.size)) return cell;
  const std::uint32_t hnid = Le32(cell, 0);
  if (IsHeapId(hnid)) return heap_.ItemView(hnid);
  auto sub = heap_.GetNode().Subnode(hnid);
  if (!sub) throw CorruptData("cell subnode missing");
  const std::uint64_t size = sub->Size();
  if (size > heap_.GetNode().Database()->FileSize()) throw CorruptData("cell larger than the file");
  scratch.resize(static_cast<std::size_t>(size));
  if (sub->Read(0, scratch) != scratch.size()) throw CorruptData("cell subnode cut short");
  return ByteSpan(scratch);
}

}  // namespace Morwick::platform::pst
