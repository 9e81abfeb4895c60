#include "platform/providers/pst/ltp/pst_prop_loader.h"

#include <algorithm>

#include "platform/mapi/mapi_codes.h"
#include "platform/mapi/prop_id_filter.h"
#include "platform/providers/pst/ltp/pst_prop_value.h"
#include "platform/providers/pst/ltp/pst_text.h"

namespace Morwick::platform::pst {
namespace {

constexpr std::uint16_t kSubjectId = 0x0037;
constexpr std::uint16_t kMessageCodePageId = 0x3FFD;
// A larger heap (a folder's or a store's of many values) grows the buffer as it goes instead.
constexpr std::uint64_t kMaxReservedBytes = 256 * 1024;

void SetError(PropertyBag& bag, std::uint16_t id, HRESULT error) {
  bag.Set(PROP_TAG(PT_ERROR, id), static_cast<std::int32_t>(error));
}

void Store(PropertyBag& bag, std::uint16_t id, std::uint16_t type, ByteSpan bytes, std::size_t& damaged) {
  // Text and bytes, most of the values, go into the bag's own buffer, not into a string each;
  // the bag tells them by their type, so the check of the other types comes after.
  if (bag.SetFromBytes(PROP_TAG(type, id), id == kSubjectId ? WithoutSubjectMarker(type, bytes) : bytes)) return;
  if (!IsSupportedType(type)) {
    // A type the platform's values cannot hold (PT_OBJECT, or one some writer made up) leaves
    // that one property unanswered, not its whole item.
    SetError(bag, id, MAPI_E_NO_SUPPORT);
    return;
  }
  PropData data;
  if (!DecodePropValue(type, bytes, data)) {
    ++damaged;
    SetError(bag, id, MAPI_E_CORRUPT_DATA);
    return;
  }
  bag.Set(PROP_TAG(type, id), std::move(data));
}

// The value's bytes: inline ones from the entry itself, without a buffer to fill.
void StoreEntry(const PropertyContext& pc, const PcEntry& entry, PropertyBag& bag, ByteVector& scratch,
                std::size_t& damaged) {
  if (IsInlineType(entry.type)) {
    const auto bytes = InlineValue(entry);
    Store(bag, entry.id, entry.type, bytes, damaged);
    return;
  }
  Store(bag, entry.id, entry.type, pc.ValueView(entry, scratch), damaged);
}

void MergeEntry(const PropertyContext& pc, const PcEntry& entry, PropertyBag& row) {
  if (row.Has(PROP_TAG(entry.type, entry.id)) || !IsSupportedType(entry.type)) return;
  if (!IsInlineType(entry.type) && !IsHeapId(entry.hnid)) return;  // large: in a subnode
  std::size_t damaged = 0;
  try {
    ByteVector scratch;
    StoreEntry(pc, entry, row, scratch, damaged);
  } catch (const CorruptData&) {
    SetError(row, entry.id, MAPI_E_CORRUPT_DATA);
  }
}

}  // namespace

LoadedProps LoadProps(const PropertyContext& pc, ULONG codePage) {
  LoadedProps out;
  // Kept by the thread: values in subnodes (below the streaming threshold) are read into it
  // without a new buffer, zeroed first, for every message.
  thread_local ByteVector scratch;
  out.bag.SetCodePage(codePage);
  // With room for what the message object adds to them.
  out.bag.Reserve(pc.Entries().size() + 8);
  // The heap holds every value not in a subnode: its size, and a byte a value for alignment,
  // bounds what the bag's buffer takes.
  const std::uint64_t heapBytes = pc.GetNode().Size() + pc.Entries().size();
  out.bag.ReserveBytes(static_cast<std::size_t>(std::min(heapBytes, kMaxReservedBytes)));
  for (const PcEntry& entry : pc.Entries()) {
    if (entry.type == PT_OBJECT) continue;  // opened through OpenProperty
    if (!IsSupportedType(entry.type)) {
      Store(out.bag, entry.id, entry.type, {}, out.damaged);
      continue;
    }
    try {
      // Only a value outside the heap can be large enough to stream.
      const bool inSubnode = !IsInlineType(entry.type) && !IsHeapId(entry.hnid);
      if (auto sub = inSubnode ? pc.ValueNode(entry) : std::nullopt; sub && sub->Size() > kStreamThreshold) {
        out.streamed.emplace(entry.id, entry);
        continue;
      }
      StoreEntry(pc, entry, out.bag, scratch, out.damaged);
    } catch (const CorruptData&) {
      ++out.damaged;
      SetError(out.bag, entry.id, MAPI_E_CORRUPT_DATA);
    }
  }
  return out;
}

void MergeObjectProps(const PropertyContext& pc, PropertyBag& row) {
  for (const PcEntry& entry : pc.Entries()) MergeEntry(pc, entry, row);
}

void MergeObjectProps(const PropertyContext& pc, PropertyBag& row, std::span<const std::uint16_t> ids) {
  for (std::uint16_t id : ids)
    if (const PcEntry* entry = pc.Find(id)) MergeEntry(pc, *entry, row);
}

CellChoice AllCells(const TableContext& table) {
  CellChoice choice;
  for (std::size_t i = 0; i < table.Columns().size(); ++i) choice.Add(i);
  return choice;
}

CellChoice CellsFor(const TableContext& table, std::span<const ULONG> only) {
  // Most of a table's columns are not asked for: the filter tells them without a search.
  PropIdFilter asked;
  for (ULONG tag : only) asked.Add(PROP_ID(tag));
  CellChoice choice;
  const auto& columns = table.Columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto id = static_cast<std::uint16_t>(columns[i].tag >> 16);
    if (id == kMessageCodePageId ||
        (asked.MayHold(id) && std::any_of(only.begin(), only.end(), [id](ULONG tag) { return PROP_ID(tag) == id; })))
      choice.Add(i);
  }
  return choice;
}

bool LoadRowCells(const TableContext& table, std::size_t index, ULONG codePage, PropertyBag& row,
                  std::uint32_t& rowId, const CellChoice& cells) {
  // A row in the table's heap is copied out before its cells are read. One buffer a thread
  // serves every row: each message's recipient row would take an allocation of its own.
  thread_local ByteVector rowScratch;
  ByteSpan bytes;
  try {
    bytes = table.RowView(index, rowScratch);
    rowId = table.RowId(bytes);
  } catch (const CorruptData&) {
    return false;
  }
  std::size_t damaged = 0;
  ByteVector scratch;
  row.SetCodePage(codePage);
  // With room for what the row source adds to them.
  row.Reserve(cells.Count() + 4);
  const auto& columns = table.Columns();
  cells.ForEach([&](std::size_t at) {
    const TcColumn& column = columns[at];
    const auto id = static_cast<std::uint16_t>(column.tag >> 16);
    const auto type = static_cast<std::uint16_t>(column.tag & 0xFFFF);
    try {
      const auto cell = table.CellView(bytes, column, scratch);
      if (!cell) return;
      Store(row, id, type, *cell, damaged);
      if (id == kMessageCodePageId && type == PT_LONG) {
        if (const auto* cp = std::get_if<std::int32_t>(&row.Find(column.tag)->data); cp && *cp > 0)
          row.SetCodePage(static_cast<ULONG>(*cp));
      }
    } catch (const CorruptData&) {
      SetError(row, id, MAPI_E_CORRUPT_DATA);
    }
  });
  return true;
}

bool LoadRow(const TableContext& table, std::size_t index, ULONG codePage, PropertyBag& row,
             std::uint32_t& rowId, std::span<const ULONG> only) {
  return LoadRowCells(table, index, codePage, row, rowId,
                      only.empty() ? AllCells(table) : CellsFor(table, only));
}

}  // namespace Morwick::platform::pst
