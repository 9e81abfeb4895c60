// Row sources over the table contexts of folders and messages, read a row at a time.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/mapi/table.h"
#include "platform/providers/pst/ltp/pst_table_context.h"
#include "platform/providers/pst/messaging/pst_store_context.h"

namespace tessaly::platform::pst {

enum class RowKind { kFolder, kMessage, kRecipient, kAttachment };

// `table` is nullopt for a table that is missing or damaged: it is then empty but for
// `unlisted`, messages whose rows are made from their own properties after the table's.
LPMAPITABLE NewTable(std::shared_ptr<const StoreContext> store, std::optional<TableContext> table,
                     RowKind kind, ULONG codePage, std::vector<std::uint32_t> unlisted = {});

// The messages of type `messageType` whose node names `folder` as its parent but which
// `table` does not list (all of them when the table is lost), each with a readable property
// context.
std::vector<std::uint32_t> UnlistedMessages(const StoreContext& store, std::uint32_t folder,
                                            std::uint32_t messageType, const std::optional<TableContext>& table);

// The table context of `node`'s subnode or of a top-level node; nullopt when absent or damaged.
std::optional<TableContext> OpenTableNode(const std::shared_ptr<const NodeDatabase>& db, std::uint32_t nid);
std::optional<TableContext> OpenTableSubnode(const Node& parent, std::uint32_t nid);

}  // namespace tessaly::platform::pst
