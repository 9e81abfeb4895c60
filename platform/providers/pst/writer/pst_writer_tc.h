// The table context of a table being written: fixed-size rows with an existence bitmap,
// variable cells in the heap or in subnodes, the rows themselves in the heap or a subnode.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/mapi/mapi_types.h"
#include "platform/providers/pst/writer/pst_writer_heap.h"

namespace Morwick::platform::pst {

struct TcRowData {
  std::uint32_t rowId = 0;  // the node id of the row's object, or its row number
  // One per column of the table, in the order of its columns; nullopt for an absent value.
  std::vector<std::optional<ByteVector>> cells;
};

// `columns` are the table's tags besides the row id and version that every table has. Cells
// of the fixed types hold exactly FixedCellSize bytes.
std::uint64_t WriteTableContext(NdbWriter& ndb, const std::vector<ULONG>& columns, const std::vector<TcRowData>& rows,
                                SubnodeList& subnodes);

}  // namespace Morwick::platform::pst
