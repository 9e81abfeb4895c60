// The generic table. Without a sort order or a restriction it is a window on its row source,
// read row by row as QueryRows asks; a sort or a restriction reads every row once and keeps the
// resulting order as a vector of source indices.
#include "platform/mapi/table.h"
#include "platform/mapi/table_object.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <optional>
#include <span>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/prop_answer.h"
#include "platform/mapi/prop_compare.h"
#include "platform/mapi/prop_types.h"
#include "platform/mapi/table_restrict.h"
#include "platform/mapi/unknown_impl.h"

namespace Morwick::platform {
namespace {

constexpr ULONG kTblAsync = 0x00000001u;
constexpr ULONG kTblBatch = 0x00000002u;
constexpr ULONG kTblNoAdvance = 0x00000001u;

bool IsColumnType(ULONG type) { return IsKnownPropType(type) && type != PT_ERROR; }

// The bag a table reads its rows into, each row after the last. One a thread serves every table
// in turn and keeps its room: a message's recipient table answers a single QueryRows, and a bag
// of its own would cost it two allocations. A table read while another's row is being read (a
// row source may open one) gets a bag of its own.
class RowBag {
 public:
  RowBag() : bag_(InUse() ? &own_.emplace() : &Shared()) { InUse() = true; }
  ~RowBag() {
    if (bag_ != &Shared()) return;
    // A row of large values leaves no large buffer behind for the rest of the thread's life.
    if (bag_->ReservedBytes() > kKeptRoom) *bag_ = PropertyBag();
    InUse() = false;
  }
  RowBag(const RowBag&) = delete;
  RowBag& operator=(const RowBag&) = delete;
  PropertyBag& Get() { return *bag_; }

 private:
  static constexpr std::size_t kKeptRoom = 64 * 1024;
  static PropertyBag& Shared() {
    thread_local PropertyBag bag;
    return bag;
  }
  static bool& InUse() {
    thread_local bool inUse = false;
    return inUse;
  }
  std::optional<PropertyBag> own_;
  PropertyBag* bag_;
};

// The checks of each call, shared by the table with rows and the empty one, which must refuse
// what the other refuses.
HRESULT CheckColumns(const SPropTagArray* tags, ULONG flags) {
  if (tags == nullptr || tags->cValues == 0) return MAPI_E_INVALID_PARAMETER;
  if ((flags & ~(kTblAsync | kTblBatch)) != 0) return MAPI_E_UNKNOWN_FLAGS;
  for (ULONG tag : std::span<const ULONG>(tags->aulPropTag, tags->cValues)) {
    if ((PROP_TYPE(tag) & MV_INSTANCE) != 0) return MAPI_E_TOO_COMPLEX;
    if (!IsColumnType(PROP_TYPE(tag))) return MAPI_E_INVALID_PARAMETER;
  }
  return S_OK;
}

HRESULT CheckQuery(LONG rowCount, ULONG flags, LPSRowSet* rows) {
  if (rows == nullptr || rowCount == 0) return MAPI_E_INVALID_PARAMETER;
  *rows = nullptr;
  if ((flags & ~kTblNoAdvance) != 0) return MAPI_E_UNKNOWN_FLAGS;
  return S_OK;
}

HRESULT CheckRowCount(ULONG flags, const ULONG* count) {
  if (count == nullptr) return MAPI_E_INVALID_PARAMETER;
  if (flags != 0) return MAPI_E_UNKNOWN_FLAGS;
  return S_OK;
}

// Moves `cursor` in a view of `size` rows.
HRESULT Seek(BOOKMARK origin, LONG rowCount, LONG* sought, std::size_t size, std::size_t& cursor) {
  const auto rows = static_cast<std::int64_t>(size);
  std::int64_t from;
  switch (origin) {
    case BOOKMARK_BEGINNING: from = 0; break;
    case BOOKMARK_CURRENT: from = std::min<std::int64_t>(static_cast<std::int64_t>(cursor), rows); break;
    case BOOKMARK_END: from = rows; break;
    default: return MAPI_E_INVALID_BOOKMARK;
  }
  const std::int64_t target = std::clamp<std::int64_t>(from + rowCount, 0, rows);
  cursor = static_cast<std::size_t>(target);
  if (sought != nullptr) *sought = static_cast<LONG>(target - from);
  return S_OK;
}

HRESULT CheckRestriction(const SRestriction* restriction, ULONG flags, std::unique_ptr<RowFilter>& filter) {
  if ((flags & ~(kTblAsync | kTblBatch)) != 0) return MAPI_E_UNKNOWN_FLAGS;
  if (restriction != nullptr) return MakeRowFilter(*restriction, filter);
  return S_OK;
}

// `keys` may be null for a caller that only checks.
HRESULT CheckSort(const SSortOrderSet* criteria, ULONG flags, std::vector<TableSortKey>* keys) {
  if (criteria == nullptr) return MAPI_E_INVALID_PARAMETER;
  if ((flags & ~(kTblAsync | kTblBatch)) != 0) return MAPI_E_UNKNOWN_FLAGS;
  if (criteria->cCategories != 0 || criteria->cExpanded != 0) return MAPI_E_TOO_COMPLEX;
  for (ULONG i = 0; i < criteria->cSorts; ++i) {
    const SSortOrder& order = criteria->aSort[i];
    const ULONG type = PROP_TYPE(order.ulPropTag);
    if (order.ulOrder != TABLE_SORT_ASCEND && order.ulOrder != TABLE_SORT_DESCEND) return MAPI_E_INVALID_PARAMETER;
    if ((type & (MV_FLAG | MV_INSTANCE)) != 0) return MAPI_E_TOO_COMPLEX;
    if (!IsColumnType(type)) return MAPI_E_INVALID_PARAMETER;
    if (keys != nullptr) keys->push_back({order.ulPropTag, order.ulOrder == TABLE_SORT_DESCEND});
  }
  return S_OK;
}

// An empty row set, as the caller frees it.
HRESULT NoRows(LPSRowSet* rows) {
  LPVOID block = nullptr;
  if (MAPIAllocateBuffer(static_cast<ULONG>(CbNewSRowSet(0)), &block) != S_OK) return MAPI_E_NOT_ENOUGH_MEMORY;
  *rows = static_cast<LPSRowSet>(block);
  (*rows)->cRows = 0;
  return S_OK;
}

// A table whose source is shared with its provider.
class SharedSourceTable final : public TableObject {
 public:
  SharedSourceTable(std::shared_ptr<const TableRowSource> rows, ColumnSet columns, std::shared_ptr<FaultPlan> faults)
      : TableObject(*rows, std::move(columns), std::move(faults)), owned_(std::move(rows)) {}

 private:
  std::shared_ptr<const TableRowSource> owned_;
};

// A table without rows and without state of its own: every call answers as a table of no
// rows does, whatever was set before, so one object serves every caller and thread. It is never
// freed, as the program holds it to the end; counting its references would buy nothing.
class EmptyTable final : public IMAPITable {
 public:
  HRESULT QueryInterface(REFIID riid, LPVOID* ppvObj) override {
    if (ppvObj == nullptr) return E_POINTER;
    *ppvObj = nullptr;
    if (!(riid == IID_IUnknown) && !(riid == IID_IMAPITable)) return E_NOINTERFACE;
    *ppvObj = static_cast<IMAPITable*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  HRESULT SetColumns(LPSPropTagArray tags, ULONG flags) override { return CheckColumns(tags, flags); }
  HRESULT QueryRows(LONG rowCount, ULONG flags, LPSRowSet* rows) override {
    if (HRESULT hr = CheckQuery(rowCount, flags, rows); hr != S_OK) return hr;
    return NoRows(rows);
  }
  HRESULT GetRowCount(ULONG flags, ULONG* count) override {
    if (HRESULT hr = CheckRowCount(flags, count); hr != S_OK) return hr;
    *count = 0;
    return S_OK;
  }
  HRESULT SeekRow(BOOKMARK origin, LONG rowCount, LONG* sought) override {
    std::size_t cursor = 0;
    return Seek(origin, rowCount, sought, 0, cursor);
  }
  HRESULT Restrict(LPSRestriction restriction, ULONG flags) override {
    std::unique_ptr<RowFilter> filter;
    return CheckRestriction(restriction, flags, filter);
  }
  HRESULT SortTable(LPSSortOrderSet criteria, ULONG flags) override { return CheckSort(criteria, flags, nullptr); }
};

}  // namespace

void ColumnSet::Assign(std::span<const ULONG> tags) {
  size_ = tags.size();
  if (tags.size() <= kFew) {
    spilled_.clear();
    std::copy(tags.begin(), tags.end(), few_.begin());
  } else {
    spilled_.assign(tags.begin(), tags.end());
  }
}

void ColumnSet::Spill(ULONG tag) {
  if (spilled_.empty()) spilled_.assign(few_.begin(), few_.begin() + static_cast<std::ptrdiff_t>(size_));
  spilled_.push_back(tag);
  ++size_;
}

HRESULT TableObject::SetColumns(LPSPropTagArray lpPropTagArray, ULONG ulFlags) {
  std::lock_guard lock(mutex_);
  if (HRESULT hr = Injected("SetColumns"); hr != S_OK) return hr;
  if (HRESULT hr = CheckColumns(lpPropTagArray, ulFlags); hr != S_OK) return hr;
  columns_.Assign(std::span<const ULONG>(lpPropTagArray->aulPropTag, lpPropTagArray->cValues));
  return S_OK;
}

HRESULT TableObject::QueryRows(LONG lRowCount, ULONG ulFlags, LPSRowSet* lppRows) {
  std::lock_guard lock(mutex_);
  if (HRESULT hr = Injected("QueryRows"); hr != S_OK) return hr;
  if (HRESULT hr = CheckQuery(lRowCount, ulFlags, lppRows); hr != S_OK) return hr;
  const std::size_t size = ViewSize();
  const std::size_t cursor = std::min(cursor_, size);
  // A negative count first moves back that many rows, then reads forward.
  std::size_t first = cursor;
  std::size_t count;
  if (lRowCount > 0) {
    count = std::min<std::size_t>(static_cast<std::size_t>(lRowCount), size - cursor);
  } else {
    const std::size_t back = static_cast<std::size_t>(-static_cast<std::int64_t>(lRowCount));
    first = cursor - std::min(back, cursor);
    count = cursor - first;
  }
  LPSRowSet rowSet = nullptr;
  if (HRESULT hr = BuildRows(first, count, &rowSet); hr != S_OK) return hr;
  if ((ulFlags & kTblNoAdvance) == 0) cursor_ = lRowCount > 0 ? first + count : first;
  *lppRows = rowSet;
  return S_OK;
}

HRESULT TableObject::GetRowCount(ULONG ulFlags, ULONG* lpulCount) {
  std::lock_guard lock(mutex_);
  if (HRESULT hr = Injected("GetRowCount"); hr != S_OK) return hr;
  if (HRESULT hr = CheckRowCount(ulFlags, lpulCount); hr != S_OK) return hr;
  const std::size_t size = ViewSize();
  if (size > ULONG_MAX) return MAPI_E_TABLE_TOO_BIG;
  *lpulCount = static_cast<ULONG>(size);
  return S_OK;
}

HRESULT TableObject::SeekRow(BOOKMARK bkOrigin, LONG lRowCount, LONG* lplRowsSought) {
  std::lock_guard lock(mutex_);
  if (HRESULT hr = Injected("SeekRow"); hr != S_OK) return hr;
  return Seek(bkOrigin, lRowCount, lplRowsSought, ViewSize(), cursor_);
}

HRESULT TableObject::Restrict(LPSRestriction lpRestriction, ULONG ulFlags) {
  std::lock_guard lock(mutex_);
  if (HRESULT hr = Injected("Restrict"); hr != S_OK) return hr;
  std::unique_ptr<RowFilter> filter;
  if (HRESULT hr = CheckRestriction(lpRestriction, ulFlags, filter); hr != S_OK) return hr;
  filter_ = std::move(filter);
  RebuildView();
  return S_OK;
}

HRESULT TableObject::SortTable(LPSSortOrderSet lpSortCriteria, ULONG ulFlags) {
  std::lock_guard lock(mutex_);
  if (HRESULT hr = Injected("SortTable"); hr != S_OK) return hr;
  if (HRESULT hr = CheckSort(lpSortCriteria, ulFlags, nullptr); hr != S_OK) return hr;
  // Checked first, so that a refused order leaves the one before; then into the room it had.
  sort_.clear();
  CheckSort(lpSortCriteria, ulFlags, &sort_);
  RebuildView();
  return S_OK;
}

HRESULT TableObject::BuildRows(std::size_t first, std::size_t count, LPSRowSet* out) {
  if (count > (ULONG_MAX - sizeof(SRowSet)) / sizeof(SRow)) return MAPI_E_TABLE_TOO_BIG;
  LPVOID block = nullptr;
  if (MAPIAllocateBuffer(static_cast<ULONG>(CbNewSRowSet(count)), &block) != S_OK)
    return MAPI_E_NOT_ENOUGH_MEMORY;
  auto* rowSet = static_cast<LPSRowSet>(block);
  rowSet->cRows = 0;
  const auto columnCount = static_cast<ULONG>(columns_.size());
  RowBag rowBag;
  PropertyBag& bag = rowBag.Get();
  ColumnPlan plan;
  if (count != 0) rows_.PlanColumns(columns_.View(), plan);
  for (std::size_t i = 0; i < count; ++i) {
    SRow& row = rowSet->aRow[i];
    row = SRow{0, columnCount, nullptr};
    bag.Clear();
    HRESULT hr;
    if (rows_.ReadPlanned(SourceIndex(first + i), columns_.View(), plan, bag))
      hr = AnswerTags(bag, columns_.data(), columnCount, faults_.get(), SIZE_MAX, &row.lpProps);
    else
      hr = AnswerAllErrors(columns_.data(), columnCount, MAPI_E_CORRUPT_DATA, &row.lpProps);
    if (FAILED(hr)) {
      FreeProws(rowSet);
      return hr;
    }
    rowSet->cRows = static_cast<ULONG>(i + 1);
  }
  *out = rowSet;
  return S_OK;
}

// Rows that cannot be read have no values: a restriction leaves them out and a sort puts them
// where rows without the sort value go.
void TableObject::RebuildView() {
  cursor_ = 0;
  if (!filter_ && sort_.empty()) {
    view_.reset();
    return;
  }
  std::vector<std::size_t> order;
  std::vector<std::optional<PropData>> keys;  // sort_.size() keys per kept row, row after row
  const std::size_t count = rows_.RowCount();
  if (!filter_) {
    // Every row is kept: room for them all at once.
    order.reserve(count);
    keys.reserve(count * sort_.size());
  }
  RowBag rowBag;
  PropertyBag& bag = rowBag.Get();
  for (std::size_t index = 0; index < count; ++index) {
    bag.Clear();
    const bool read = rows_.ReadRow(index, bag);
    if (filter_ && !(read && filter_->Matches(bag, faults_.get()))) continue;
    order.push_back(index);
    for (const TableSortKey& key : sort_) {
      const bool usable = read && !(faults_ && faults_->Dropped(key.tag));
      keys.push_back(usable ? SortKeyOf(bag, key.tag) : std::nullopt);
    }
  }
  if (!sort_.empty()) SortOrder(order, keys);
  view_ = std::move(order);
}

// MAPI sorts a missing value below every present one, so an ascending sort puts the rows
// without it first and a descending sort last. Equal rows keep their source order.
void TableObject::SortOrder(std::vector<std::size_t>& order, const std::vector<std::optional<PropData>>& keys) const {
  if (order.size() < 2) return;  // as a message's attachments often are: nothing to order
  const std::size_t width = sort_.size();
  std::vector<std::size_t> positions(order.size());
  for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
  std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
    for (std::size_t k = 0; k < width; ++k) {
      const auto& ka = keys[a * width + k];
      const auto& kb = keys[b * width + k];
      int c;
      if (!ka || !kb)
        c = static_cast<int>(ka.has_value()) - static_cast<int>(kb.has_value());
      else
        c = CompareSortKeys(*ka, *kb);
      if (c != 0) return sort_[k].descending ? c > 0 : c < 0;
    }
    return false;
  });
  // The positions become the rows they stand for, in their new order.
  for (std::size_t& p : positions) p = order[p];
  order.swap(positions);
}


LPMAPITABLE NewEmptyTable() {
  static EmptyTable table;
  return &table;
}

LPMAPITABLE CreateTable(std::shared_ptr<const TableRowSource> rows, std::vector<ULONG> columns,
                        std::shared_ptr<FaultPlan> faults) {
  if (!rows) rows = std::make_shared<VectorRowSource>(std::vector<PropertyBag>{});
  ColumnSet set;
  set.Assign(columns);
  return new SharedSourceTable(std::move(rows), std::move(set), std::move(faults));
}

}  // namespace Morwick::platform
