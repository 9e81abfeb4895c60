// Turns a property context or a table row into the platform's property bag. Large values kept
// in subnodes are not loaded: they are read as streams when asked for.
#pragma once

#include <cstdint>
#include <map>
#include <span>

#include "platform/mapi/column_plan.h"
#include "platform/mapi/property_bag.h"
#include "platform/providers/pst/ltp/pst_property_context.h"
#include "platform/providers/pst/ltp/pst_table_context.h"

namespace Morwick::platform::pst {

// Values above this size are streamed rather than held in memory.
inline constexpr std::size_t kStreamThreshold = 64 * 1024;

struct LoadedProps {
  PropertyBag bag;
  std::map<std::uint16_t, PcEntry> streamed;  // by property id
  std::size_t damaged = 0;                    // values answered as PT_ERROR
};

// A damaged or unsupported value becomes PT_ERROR (MAPI_E_CORRUPT_DATA or MAPI_E_NO_SUPPORT)
// under its id; the rest of the object is served.
LoadedProps LoadProps(const PropertyContext& pc, ULONG codePage);

// Adds the object's properties that `row` lacks, those held in its heap only: a contents table
// answers any column of its messages, as Outlook's does, without reading their bodies.
void MergeObjectProps(const PropertyContext& pc, PropertyBag& row);
// The same for the properties `ids` alone.
void MergeObjectProps(const PropertyContext& pc, PropertyBag& row, std::span<const std::uint16_t> ids);

// The row's cells, or when `only` is not empty those of its properties alone (and the row's
// code page); false when the row itself cannot be read.
bool LoadRow(const TableContext& table, std::size_t index, ULONG codePage, PropertyBag& row,
             std::uint32_t& rowId, std::span<const ULONG> only = {});

// The cells of a table's rows that a read takes, as indexes into its columns: a table counts
// them in a byte, so every index fits. Chosen once for the rows of a batch, which all ask the
// same columns, rather than for every row.
using CellChoice = ColumnPlan;
// Every column of `table`.
CellChoice AllCells(const TableContext& table);
// The columns of `only`'s property ids, and the code page's, which the row's 8-bit text needs.
CellChoice CellsFor(const TableContext& table, std::span<const ULONG> only);

// LoadRow with the cells chosen so.
bool LoadRowCells(const TableContext& table, std::size_t index, ULONG codePage, PropertyBag& row,
                  std::uint32_t& rowId, const CellChoice& cells);
}  // namespace Morwick::platform::pst
