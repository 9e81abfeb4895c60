#include "platform/providers/pst/messaging/pst_tables.h"

#include <set>

#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/ltp/pst_prop_loader.h"
#include "platform/providers/pst/ltp/pst_text.h"
#include "platform/providers/pst/messaging/pst_has_attach.h"

namespace tessaly::platform::pst {
namespace {

class TcRowSource final : public TableRowSource {
 public:
  TcRowSource(std::shared_ptr<const StoreContext> store, std::optional<TableContext> table, RowKind kind,
              ULONG codePage, std::vector<std::uint32_t> unlisted)
      : store_(std::move(store)), table_(std::move(table)), kind_(kind), codePage_(codePage),
        unlisted_(std::move(unlisted)) {}

  std::size_t RowCount() const override { return TableRows() + unlisted_.size(); }

  bool ReadRow(std::size_t index, PropertyBag& row) const override {
    std::uint32_t rowId = 0;
    if (index >= TableRows()) {
      // A message the table does not list: its row holds what its own heap holds.
      if (index - TableRows() >= unlisted_.size()) return false;
      rowId = unlisted_[index - TableRows()];
      row.SetCodePage(codePage_);
    } else if (!table_ || !LoadRow(*table_, index, codePage_, row, rowId)) {
      return false;
    }
    Bytes instance(4);
    for (int i = 0; i < 4; ++i) instance[i] = static_cast<BYTE>(rowId >> (8 * i));
    row.Set(PR_INSTANCE_KEY, instance);
    switch (kind_) {
      case RowKind::kMessage:
        MergeMessage(rowId, row);
        DeriveHasAttachFromFlags(row);
        [[fallthrough]];
      case RowKind::kFolder:
        row.Set(PR_ENTRYID, store_->EntryId(rowId));
        if (!row.Has(PR_RECORD_KEY)) row.Set(PR_RECORD_KEY, store_->EntryId(rowId));
        row.Set(PR_OBJECT_TYPE, static_cast<std::int32_t>(kind_ == RowKind::kFolder ? MAPI_FOLDER : MAPI_MESSAGE));
        break;
      case RowKind::kRecipient:
        if (!row.Has(PR_ROWID)) row.Set(PR_ROWID, static_cast<std::int32_t>(index));
        row.Set(PR_OBJECT_TYPE, static_cast<std::int32_t>(MAPI_MAILUSER));
        break;
      case RowKind::kAttachment:
        row.Set(PR_ATTACH_NUM, static_cast<std::int32_t>(index));
        row.Set(PR_OBJECT_TYPE, static_cast<std::int32_t>(MAPI_ATTACH));
        break;
    }
    return true;
  }

  // The message's own properties fill the columns its table does not hold; a message that
  // cannot be read leaves its row as the table has it.
  void MergeMessage(std::uint32_t nid, PropertyBag& row) const {
    try {
      auto node = Node::Find(store_->db, nid);
      if (!node) return;
      PropertyContext pc(std::move(*node));
      row.SetCodePage(ChooseCodePage(pc, store_->codePage));
      MergeObjectProps(pc, row);
    } catch (const CorruptData&) {
    }
  }

  std::size_t TableRows() const { return table_ ? table_->RowCount() : 0; }

  std::vector<ULONG> Columns() const {
    std::vector<ULONG> columns;
    if (table_)
      for (const auto& c : table_->Columns()) columns.push_back(c.tag);
    columns.push_back(PR_INSTANCE_KEY);
    if (kind_ == RowKind::kFolder || kind_ == RowKind::kMessage) columns.push_back(PR_ENTRYID);
    if (kind_ == RowKind::kAttachment) columns.push_back(PR_ATTACH_NUM);
    return columns;
  }

 private:
  std::shared_ptr<const StoreContext> store_;
  std::optional<TableContext> table_;
  RowKind kind_;
  ULONG codePage_;
  std::vector<std::uint32_t> unlisted_;
};

bool HasReadableProps(const std::shared_ptr<const NodeDatabase>& db, std::uint32_t nid) {
  try {
    auto node = Node::Find(db, nid);
    if (!node) return false;
    PropertyContext pc(std::move(*node));
    return true;
  } catch (const CorruptData&) {
    return false;
  }
}

}  // namespace

LPMAPITABLE NewTable(std::shared_ptr<const StoreContext> store, std::optional<TableContext> table, RowKind kind,
                     ULONG codePage, std::vector<std::uint32_t> unlisted) {
  auto source =
      std::make_shared<TcRowSource>(std::move(store), std::move(table), kind, codePage, std::move(unlisted));
  std::vector<ULONG> columns = source->Columns();
  return CreateTable(std::move(source), std::move(columns));
}

std::vector<std::uint32_t> UnlistedMessages(const StoreContext& store, std::uint32_t folder,
                                            std::uint32_t messageType, const std::optional<TableContext>& table) {
  std::vector<std::uint32_t> children = store.db->ChildrenOf(folder);
  std::erase_if(children, [&](std::uint32_t nid) { return NidTypeOf(nid) != messageType || nid == folder; });
  const std::size_t tableRows = table ? table->RowCount() : 0;
  // A sound table lists every message its folder has: the rows are read only when the counts
  // disagree.
  if (children.empty() || children.size() == tableRows) return {};
  std::set<std::uint32_t> listed;
  for (std::size_t i = 0; i < tableRows; ++i) {
    try {
      const ByteVector row = table->Row(i);
      listed.insert(table->RowId(row));
    } catch (const CorruptData&) {
      // A row that cannot be read lists nothing; its message comes from the node tree.
    }
  }
  std::erase_if(children, [&](std::uint32_t nid) { return listed.count(nid) != 0 || !HasReadableProps(store.db, nid); });
  return children;
}

std::optional<TableContext> OpenTableNode(const std::shared_ptr<const NodeDatabase>& db, std::uint32_t nid) {
  try {
    auto node = Node::Find(db, nid);
    if (!node) return std::nullopt;
    return TableContext(std::move(*node));
  } catch (const CorruptData&) {
    return std::nullopt;
  }
}

std::optional<TableContext> OpenTableSubnode(const Node& parent, std::uint32_t nid) {
  try {
    auto node = parent.Subnode(nid);
    if (!node) return std::nullopt;
    return TableContext(std::move(*node));
  } catch (const CorruptData&) {
    return std::nullopt;
  }
}

}  // namespace tessaly::platform::pst
