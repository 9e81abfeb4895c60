#include "platform/providers/pst/messaging/pst_tables.h"

#include <algorithm>
#include <array>
#include <span>

#include "platform/mapi/mapi_tags.h"
#include "platform/mapi/table_object.h"
#include "platform/providers/pst/ltp/pst_prop_loader.h"
#include "platform/providers/pst/ltp/pst_text.h"
#include "platform/providers/pst/messaging/pst_child_match.h"
#include "platform/providers/pst/messaging/pst_has_attach.h"

namespace Morwick::platform::pst {
namespace {

class TcRowSource final : public TableRowSource {
 public:
  // The table by reference: each move of a table context moves its node.
  TcRowSource(std::shared_ptr<const StoreContext> store, std::optional<TableContext>&& table, RowKind kind,
              ULONG codePage, std::optional<ChildRows> plan, std::shared_ptr<ParsedContexts> parsed)
      : store_(std::move(store)), owned_(std::move(table)), table_(owned_ ? &*owned_ : nullptr), kind_(kind),
        codePage_(codePage), plan_(std::move(plan)), parsed_(std::move(parsed)) {}
  // Over a table context its object keeps, as a message does for its attachments.
  TcRowSource(std::shared_ptr<const StoreContext> store, std::shared_ptr<const TableContext> table, RowKind kind,
              ULONG codePage)
      : store_(std::move(store)), shared_(std::move(table)), table_(shared_.get()), kind_(kind), codePage_(codePage) {}
  // table_ points into the object itself.
  TcRowSource(const TcRowSource&) = delete;
  TcRowSource& operator=(const TcRowSource&) = delete;

  std::size_t RowCount() const override {
    if (plan_) return plan_->ReadableCount() + plan_->unlisted.size() + plan_->unreadable;
    return table_ ? table_->RowCount() : 0;
  }

  bool ReadRow(std::size_t index, PropertyBag& row) const override { return Read(index, nullptr, nullptr, row); }
  bool ReadColumns(std::size_t index, std::span<const ULONG> columns, PropertyBag& row) const override {
    return Read(index, &columns, nullptr, row);
  }
  // The plan is the table's cells the columns take, when the row's cells are not all needed.
  void PlanColumns(std::span<const ULONG> columns, ColumnPlan& plan) const override {
    if (table_ && !Lists(columns, PR_HASATTACH)) plan = CellsFor(*table_, columns);
  }
  bool ReadPlanned(std::size_t index, std::span<const ULONG> columns, const ColumnPlan& plan,
                   PropertyBag& row) const override {
    return Read(index, &columns, &plan, row);
  }

 private:
  // `columns` null: every property the row can have, as a sort or a restriction may ask for any.
  // Otherwise the row holds what the asked columns need, which costs no value, id or string
  // for the cells a list of messages does not show.
  // `cells`, when given, is the plan PlanColumns made for `columns`.
  bool Read(std::size_t index, const std::span<const ULONG>* columns, const ColumnPlan* cells,
            PropertyBag& row) const {
    auto asks = [columns](ULONG tag) { return columns == nullptr || Lists(*columns, tag); };
    // The flags answer PR_HASATTACH: every cell then stays.
    const std::span<const ULONG> only =
        columns != nullptr && !Lists(*columns, PR_HASATTACH) ? *columns : std::span<const ULONG>();
    std::uint32_t rowId = 0;
    const bool fromTree = plan_ && index >= plan_->ReadableCount();
    if (fromTree) {
      // An object the table does not list: its row holds what its own heap holds.
      const std::size_t extra = index - plan_->ReadableCount();
      if (extra >= plan_->unlisted.size()) return false;
      rowId = plan_->unlisted[extra];
      row.SetCodePage(codePage_);
    } else if (!table_ || !LoadTableRow(plan_ ? plan_->ReadableRow(index) : index, only, cells, row, rowId)) {
      return false;
    }
    if (asks(PR_INSTANCE_KEY)) {
      std::array<BYTE, 4> instance{};
      for (int i = 0; i < 4; ++i) instance[i] = static_cast<BYTE>(rowId >> (8 * i));
      row.SetFromBytes(PR_INSTANCE_KEY, instance);
    }
    switch (kind_) {
      case RowKind::kMessage:
        if (columns == nullptr)
          MergeObject(rowId, row);
        else
          MergeAsked(rowId, *columns, row);
        // Only a row that answers the column needs it derived.
        if (asks(PR_HASATTACH)) DeriveHasAttachFromFlags(row);
        [[fallthrough]];
      case RowKind::kFolder:
        if (kind_ == RowKind::kFolder && fromTree) MergeObject(rowId, row);
        // Into the row's own buffer: bytes of their own would cost every row an allocation.
        if (asks(PR_ENTRYID)) row.SetFromBytes(PR_ENTRYID, store_->EntryIdOf(rowId).bytes);
        if (asks(PR_RECORD_KEY) && !row.Has(PR_RECORD_KEY))
          row.SetFromBytes(PR_RECORD_KEY, store_->EntryIdOf(rowId).bytes);
        if (asks(PR_OBJECT_TYPE))
          row.Set(PR_OBJECT_TYPE, static_cast<std::int32_t>(kind_ == RowKind::kFolder ? MAPI_FOLDER : MAPI_MESSAGE));
        break;
      case RowKind::kRecipient:
        if (asks(PR_ROWID) && !row.Has(PR_ROWID)) row.Set(PR_ROWID, static_cast<std::int32_t>(index));
        if (asks(PR_OBJECT_TYPE)) row.Set(PR_OBJECT_TYPE, static_cast<std::int32_t>(MAPI_MAILUSER));
        break;
      case RowKind::kAttachment:
        if (asks(PR_ATTACH_NUM)) row.Set(PR_ATTACH_NUM, static_cast<std::int32_t>(index));
        if (asks(PR_OBJECT_TYPE)) row.Set(PR_OBJECT_TYPE, static_cast<std::int32_t>(MAPI_ATTACH));
        break;
    }
    return true;
  }

  // `only` empty: every cell of the row.
  bool LoadTableRow(std::size_t index, std::span<const ULONG> only, const ColumnPlan* cells, PropertyBag& row,
                    std::uint32_t& rowId) const {
    if (only.empty() || cells == nullptr) return LoadRow(*table_, index, codePage_, row, rowId, only);
    return LoadRowCells(*table_, index, codePage_, row, rowId, *cells);
  }

  static bool Lists(std::span<const ULONG> columns, ULONG tag) {
    return std::any_of(columns.begin(), columns.end(), [tag](ULONG c) { return PROP_ID(c) == PROP_ID(tag); });
  }

  // The object's own properties fill the columns its table does not hold; an object that
  // cannot be read leaves its row as the table has it.
  void MergeObject(std::uint32_t nid, PropertyBag& row) const {
    try {
      auto node = Node::Find(store_->db, nid);
      if (!node) return;
      PropertyContext pc(std::move(*node));
      row.SetCodePage(ChooseCodePage(pc, store_->codePage));
      MergeObjectProps(pc, row);
    } catch (const CorruptData&) {
    }
  }

  // Only what the asked columns need from the object: a contents table read for its rows then
  // costs no read of each message's heap when the table holds every asked column. The object's
  // code page is still taken for 8-bit text, which the row answers converted.
  void MergeAsked(std::uint32_t nid, std::span<const ULONG> columns, PropertyBag& row) const {
    // A row asks for a few columns: their ids stay on the stack unless there are many.
    std::array<std::uint16_t, 32> few{};
    std::vector<std::uint16_t> many;
    std::size_t count = 0;
    bool eightBit = false;
    // `stored`: what the row already holds of the tag, which the object need not fill.
    auto want = [&](ULONG tag, const StoredProp* stored) {
      if (stored != nullptr) return;
      const auto id = static_cast<std::uint16_t>(PROP_ID(tag));
      if (count < few.size()) {
        few[count++] = id;
        return;
      }
      if (many.empty()) many.assign(few.begin(), few.end());
      many.push_back(id);
      ++count;
    };
    for (ULONG tag : columns) {
      const ULONG id = PROP_ID(tag);
      if (id == PROP_ID(PR_INSTANCE_KEY) || id == PROP_ID(PR_ENTRYID) || id == PROP_ID(PR_OBJECT_TYPE)) continue;
      if (id == PROP_ID(PR_HASATTACH)) want(PR_MESSAGE_FLAGS, row.Find(PR_MESSAGE_FLAGS));
      const StoredProp* stored = row.Find(tag);
      want(tag, stored);
      eightBit = eightBit || IsEightBitText(PROP_TYPE(tag)) ||
                 (stored != nullptr && IsEightBitText(PROP_TYPE(stored->tag)));
    }
    const std::span<const std::uint16_t> wanted =
        many.empty() ? std::span<const std::uint16_t>(few.data(), count) : std::span<const std::uint16_t>(many);
    if (wanted.empty() && !eightBit) return;
    try {
      auto node = Node::Find(store_->db, nid);
      if (!node) return;
      PropertyContext pc(std::move(*node));
      row.SetCodePage(ChooseCodePage(pc, store_->codePage));
      MergeObjectProps(pc, row, wanted);
      if (parsed_) parsed_->Keep(nid, std::move(pc));
    } catch (const CorruptData&) {
    }
  }

  static bool IsEightBitText(ULONG type) { return (type & ~MV_FLAG) == PT_STRING8; }

 public:
  // The columns before any SetColumns: the table's own, then those the kind of row adds.
  ColumnSet Columns() const {
    ColumnSet columns;
    if (table_)
      for (const auto& c : table_->Columns()) columns.Append(c.tag);
    columns.Append(PR_INSTANCE_KEY);
    if (kind_ == RowKind::kFolder || kind_ == RowKind::kMessage) columns.Append(PR_ENTRYID);
    if (kind_ == RowKind::kAttachment) columns.Append(PR_ATTACH_NUM);
    return columns;
  }

 private:
  std::shared_ptr<const StoreContext> store_;
  std::optional<TableContext> owned_;
  std::shared_ptr<const TableContext> shared_;
  const TableContext* table_;  // owned_'s or shared_'s; null for a table that is missing or damaged
  RowKind kind_;
  ULONG codePage_;
  std::optional<ChildRows> plan_;
  std::shared_ptr<ParsedContexts> parsed_;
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

void ParsedContexts::Keep(std::uint32_t nid, PropertyContext&& pc) {
  std::lock_guard lock(mutex_);
  if (slots_.size() < kKept) {
    if (slots_.empty()) slots_.reserve(kKept);
    slots_.emplace_back(nid, std::move(pc));
    ++live_;
    return;
  }
  if (slots_[next_].first == 0) ++live_;
  // Member by member: a pair made first would move the context twice.
  slots_[next_].first = nid;
  slots_[next_].second = std::move(pc);
  next_ = (next_ + 1) % kKept;
}

std::optional<PropertyContext> ParsedContexts::Take(std::uint32_t nid) {
  std::lock_guard lock(mutex_);
  if (nid == 0) return std::nullopt;
  // Messages are opened in the order their rows were read: the slot after the one taken last
  // is the likely one, so the search starts there.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const std::size_t at = (after_ + i) % slots_.size();
    auto& slot = slots_[at];
    if (slot.first != nid) continue;
    slot.first = 0;
    after_ = (at + 1) % kKept;
    std::optional<PropertyContext> taken(std::move(slot.second));
    // A folder lives as long as the run holds its parent, and a ring is some 50 KB: once the
    // messages of a batch are all opened it is let go, so a store of many folders does not
    // keep one for each of them.
    if (--live_ == 0) {
      std::vector<std::pair<std::uint32_t, PropertyContext>>().swap(slots_);
      next_ = 0;
      after_ = 0;
    }
    return taken;
  }
  return std::nullopt;
}

std::size_t ParsedContexts::SlotsHeld() const {
  std::lock_guard lock(mutex_);
  return slots_.capacity();
}

std::shared_ptr<const TableRowSource> NewRowSource(std::shared_ptr<const StoreContext> store,
                                                   std::optional<TableContext> table, RowKind kind, ULONG codePage,
                                                   std::optional<ChildRows> rows,
                                                   std::shared_ptr<ParsedContexts> parsed) {
  return std::make_shared<TcRowSource>(std::move(store), std::move(table), kind, codePage, std::move(rows),
                                       std::move(parsed));
}

LPMAPITABLE NewTable(std::shared_ptr<const StoreContext> store, std::shared_ptr<const TableContext> table, RowKind kind,
                     ULONG codePage) {
  return CreateTableOf<TcRowSource>(std::move(store), std::move(table), kind, codePage);
}

LPMAPITABLE NewTable(std::shared_ptr<const StoreContext> store, std::optional<TableContext>&& table, RowKind kind,
                     ULONG codePage, std::optional<ChildRows> rows, std::shared_ptr<ParsedContexts> parsed) {
  return CreateTableOf<TcRowSource>(std::move(store), std::move(table), kind, codePage, std::move(rows),
                                    std::move(parsed));
}

std::size_t ChildRows::ReadableRow(std::size_t i) const {
  // failed[k] - k rises with k: the failed rows before the answer are those with failed[k] - k <= i.
  std::size_t lo = 0;
  std::size_t hi = failed.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (failed[mid] - mid <= i) lo = mid + 1;
    else hi = mid;
  }
  return i + lo;
}

std::optional<ChildRows> PlanChildRows(const StoreContext& store, std::uint32_t folder,
                                       std::initializer_list<std::uint32_t> types,
                                       const std::optional<TableContext>& table) {
  // The children are merged with the rows as they are read: a folder of a million messages
  // costs a bit for each, not a list of them in every thread that opens one.
  ChildMatch children([&] { return store.db->ChildCursorOf(folder); },
                      [&](std::uint32_t nid) {
                        return nid != folder && std::find(types.begin(), types.end(), NidTypeOf(nid)) != types.end();
                      });
  if (children.Empty()) return std::nullopt;
  ChildRows plan;
  const std::size_t tableRows = table ? table->RowCount() : 0;
  plan.tableRows = tableRows;
  ByteVector scratch;
  for (std::size_t i = 0; i < tableRows; ++i) {
    try {
      // A row whose bytes read is served, a damaged cell costing only that cell, as LoadRow
      // answers it.
      children.List(table->RowId(table->RowView(i, scratch)));
    } catch (const CorruptData&) {
      // Its message, if the node tree still has it, comes among the unlisted.
      plan.failed.push_back(i);
    }
  }
  // A child that names the folder but cannot be read is lost whether or not a row listed it.
  std::size_t unreadableChildren = 0;
  children.ForEachUnlisted([&](std::uint32_t nid) {
    if (HasReadableProps(store.db, nid)) plan.unlisted.push_back(nid);
    else ++unreadableChildren;
  });
  const std::size_t failed = plan.failed.size();
  if (failed == 0 && plan.unlisted.empty() && unreadableChildren == 0) return std::nullopt;
  // Failed rows and unreadable children may be the same objects: the larger of the two is lost.
  plan.unreadable = std::max(failed > plan.unlisted.size() ? failed - plan.unlisted.size() : 0, unreadableChildren);
  return plan;
}

std::optional<TableContext> OpenTableNode(const std::shared_ptr<const NodeDatabase>& db, std::uint32_t nid) {
  try {
    auto node = Node::Find(db, nid);
    if (!node) return std::nullopt;
    return std::optional<TableContext>(std::in_place, std::move(*node));
  } catch (const CorruptData&) {
    return std::nullopt;
  }
}

std::optional<TableContext> OpenTableSubnode(const Node& parent, std::uint32_t nid) {
  auto node = parent.Subnode(nid);
  if (!node) return std::nullopt;
  // Made in place: a table context moved is its node moved.
  return std::optional<TableContext>(std::in_place, std::move(*node));
}

}  // namespace Morwick::platform::pst
