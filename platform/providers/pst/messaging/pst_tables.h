// Row sources over the table contexts of folders and messages, read a row at a time.
#pragma once

#include <memory>
#include <mutex>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/mapi/table.h"
#include "platform/providers/pst/ltp/pst_property_context.h"
#include "platform/providers/pst/ltp/pst_table_context.h"
#include "platform/providers/pst/messaging/pst_store_context.h"

namespace Morwick::platform::pst {

enum class RowKind { kFolder, kMessage, kRecipient, kAttachment };

// Where the rows of a folder's contents or subfolders come from when its table does not list
// them all: the table's rows that can be read, then the objects found through their parent in
// the node tree, then as many unreadable rows as those objects do not make up for, or as the
// children in the node tree that cannot be read, whichever is more (still announced, so still
// counted as lost).
struct ChildRows {
  // The table's rows but those that failed: a folder of a million messages costs no list of
  // every row it can read, only of the few it cannot.
  std::size_t tableRows = 0;
  std::vector<std::size_t> failed;      // row indexes of the table, rising
  std::vector<std::uint32_t> unlisted;  // node ids
  std::size_t unreadable = 0;

  std::size_t ReadableCount() const { return tableRows - failed.size(); }
  // The table row of the `i`th readable row, i < ReadableCount().
  std::size_t ReadableRow(std::size_t i) const;
};

// The property contexts a contents table read for its rows, kept for the messages opened next:
// a folder is read a batch of rows at a time, then the message of each row is opened, and its
// context need not be read twice. Bounded by a count a little above a batch.
class ParsedContexts {
 public:
  // The context by reference: each move of a context moves its node.
  void Keep(std::uint32_t nid, PropertyContext&& pc);
  // The context kept for `nid`, handed over; nullopt when none is kept.
  std::optional<PropertyContext> Take(std::uint32_t nid);
  // Slots held in memory: none once every kept context was taken.
  std::size_t SlotsHeld() const;

 private:
  static constexpr std::size_t kKept = 128;
  mutable std::mutex mutex_;
  // A ring of slots, each context kept in place: a queue of nodes would cost the heap for every
  // message of a folder. The oldest is overwritten when the ring is full; a slot whose context
  // was taken has node id 0, which no message has.
  std::vector<std::pair<std::uint32_t, PropertyContext>> slots_;
  std::size_t next_ = 0;  // the slot the next context goes in once the ring is full
  std::size_t after_ = 0;  // the slot after the one last taken, where the next is likely
  std::size_t live_ = 0;   // slots holding a context not yet taken
};

// `table` is nullopt for a table that is missing or damaged: it is then empty unless `rows`
// lists messages found otherwise. Message rows that read their object leave its context in
// `parsed` when given.
LPMAPITABLE NewTable(std::shared_ptr<const StoreContext> store, std::optional<TableContext>&& table,
                     RowKind kind, ULONG codePage, std::optional<ChildRows> rows = std::nullopt,
                     std::shared_ptr<ParsedContexts> parsed = nullptr);
// The same over a table context that its object keeps and hands to every table it makes.
LPMAPITABLE NewTable(std::shared_ptr<const StoreContext> store, std::shared_ptr<const TableContext> table,
                     RowKind kind, ULONG codePage);
// The rows behind such a table, read without a table object.
std::shared_ptr<const TableRowSource> NewRowSource(std::shared_ptr<const StoreContext> store,
                                                   std::optional<TableContext> table, RowKind kind, ULONG codePage,
                                                   std::optional<ChildRows> rows = std::nullopt,
                                                   std::shared_ptr<ParsedContexts> parsed = nullptr);

// The rows of `folder`'s table of children whose node type is one of `types`; nullopt when
// the table lists them all and every row reads. A child counts only when its node names the
// folder as its parent and its property context opens.
std::optional<ChildRows> PlanChildRows(const StoreContext& store, std::uint32_t folder,
                                       std::initializer_list<std::uint32_t> types,
                                       const std::optional<TableContext>& table);

// The table context of a top-level node; nullopt when absent or damaged.
std::optional<TableContext> OpenTableNode(const std::shared_ptr<const NodeDatabase>& db, std::uint32_t nid);
// The table context of `parent`'s subnode; nullopt when absent. A subnode that is there and does
// not read throws CorruptData: a message's damaged table has lost rows, an absent one has none.
std::optional<TableContext> OpenTableSubnode(const Node& parent, std::uint32_t nid);

}  // namespace Morwick::platform::pst
