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

// Where the rows of a folder's contents come from when its table does not list all its
// messages: the table's rows that can be read, then the messages found through their parent
// in the node tree, then as many unreadable rows as those messages do not make up for (still
// announced, so still counted as lost).
struct MessageRows {
  std::vector<std::size_t> readable;   // row indexes of the table
  std::vector<std::uint32_t> unlisted;  // message nids
  std::size_t unreadable = 0;
};

// `table` is nullopt for a table that is missing or damaged: it is then empty unless `rows`
// lists messages found otherwise.
LPMAPITABLE NewTable(std::shared_ptr<const StoreContext> store, std::optional<TableContext> table,
                     RowKind kind, ULONG codePage, std::optional<MessageRows> rows = std::nullopt);

// The rows of `folder`'s contents of type `messageType` (message or associated message);
// nullopt when the table lists them all and every row reads. A message counts only when its
// node names the folder as its parent and its property context opens.
std::optional<MessageRows> PlanMessageRows(const StoreContext& store, std::uint32_t folder,
                                           std::uint32_t messageType, const std::optional<TableContext>& table);

// The table context of `node`'s subnode or of a top-level node; nullopt when absent or damaged.
std::optional<TableContext> OpenTableNode(const std::shared_ptr<const NodeDatabase>& db, std::uint32_t nid);
std::optional<TableContext> OpenTableSubnode(const Node& parent, std::uint32_t nid);

}  // namespace tessaly::platform::pst
