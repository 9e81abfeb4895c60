// Row sources over the table contexts of folders and messages, read a row at a time.
#pragma once

#include <memory>
#include <optional>

#include "platform/mapi/table.h"
#include "platform/providers/pst/ltp/pst_table_context.h"
#include "platform/providers/pst/messaging/pst_store_context.h"

namespace tessaly::platform::pst {

enum class RowKind { kFolder, kMessage, kRecipient, kAttachment };

// `table` is nullopt for a table that is missing or damaged: it is then empty.
LPMAPITABLE NewTable(std::shared_ptr<const StoreContext> store, std::optional<TableContext> table,
                     RowKind kind, ULONG codePage);

// The table context of `node`'s subnode or of a top-level node; nullopt when absent or damaged.
std::optional<TableContext> OpenTableNode(const std::shared_ptr<const NodeDatabase>& db, std::uint32_t nid);
std::optional<TableContext> OpenTableSubnode(const Node& parent, std::uint32_t nid);

}  // namespace tessaly::platform::pst
