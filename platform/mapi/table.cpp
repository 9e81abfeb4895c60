// The generic table. Without a sort order or a restriction it is a window on its row source,
// read row by row as QueryRows asks; a sort or a restriction reads every row once and keeps the
// resulting order as a vector of source indices.
#include "platform/mapi/table.h"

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

struct SortKey {
  ULONG tag;
  bool descending;
};

bool IsColumnType(ULONG type) { return IsKnownPropType(type) && type != PT_ERROR; }

class Table final : public UnknownImpl<IMAPITable> {
 public:
  Table(std::shared_ptr<const TableRowSource> rows, std::vector<ULONG> columns,
        std::shared_ptr<FaultPlan> faults)
      : rows_(std::move(rows)), columns_(std::move(columns)), faults_(std::move(faults)) {}

  HRESULT SetColumns(LPSPropTagArray lpPropTagArray, ULONG ulFlags) override {
    std::lock_guard lock(mutex_);
    if (HRESULT hr = Injected("SetColumns"); hr != S_OK) return hr;
    if (lpPropTagArray == nullptr || lpPropTagArray->cValues == 0) return MAPI_E_INVALID_PARAMETER;
    if ((ulFlags & ~(kTblAsync | kTblBatch)) != 0) return MAPI_E_UNKNOWN_FLAGS;
    const std::span<const ULONG> columns(lpPropTagArray->aulPropTag, lpPropTagArray->cValues);
    for (ULONG tag : columns) {
      if ((PROP_TYPE(tag) & MV_INSTANCE) != 0) return MAPI_E_TOO_COMPLEX;
      if (!IsColumnType(PROP_TYPE(tag))) return MAPI_E_INVALID_PARAMETER;
    }
    // Into the room the default columns had, which mostly holds the asked ones.
    columns_.assign(columns.begin(), columns.end());
    return S_OK;
  }

  HRESULT QueryRows(LONG lRowCount, ULONG ulFlags, LPSRowSet* lppRows) override {
    std::lock_guard lock(mutex_);
    if (HRESULT hr = Injected("QueryRows"); hr != S_OK) return hr;
    if (lppRows == nullptr || lRowCount == 0) return MAPI_E_INVALID_PARAMETER;
    *lppRows = nullptr;
    if ((ulFlags & ~kTblNoAdvance) != 0) return MAPI_E_UNKNOWN_FLAGS;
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

  HRESULT GetRowCount(ULONG ulFlags, ULONG* lpulCount) override {
    std::lock_guard lock(mutex_);
    if (HRESULT hr = Injected("GetRowCount"); hr != S_OK) return hr;
    if (lpulCount == nullptr) return MAPI_E_INVALID_PARAMETER;
    if (ulFlags != 0) return MAPI_E_UNKNOWN_FLAGS;
    const std::size_t size = ViewSize();
    if (size > ULONG_MAX) return MAPI_E_TABLE_TOO_BIG;
    *lpulCount = static_cast<ULONG>(size);
    return S_OK;
  }

  HRESULT SeekRow(BOOKMARK bkOrigin, LONG lRowCount, LONG* lplRowsSought) override {
    std::lock_guard lock(mutex_);
    if (HRESULT hr = Injected("SeekRow"); hr != S_OK) return hr;
    const auto size = static_cast<std::int64_t>(ViewSize());
    std::int64_t origin;
    switch (bkOrigin) {
      case BOOKMARK_BEGINNING: origin = 0; break;
      case BOOKMARK_CURRENT: origin = std::min<std::int64_t>(static_cast<std::int64_t>(cursor_), size); break;
      case BOOKMARK_END: origin = size; break;
      default: return MAPI_E_INVALID_BOOKMARK;
    }
    const std::int64_t target = std::clamp<std::int64_t>(origin + lRowCount, 0, size);
    cursor_ = static_cast<std::size_t>(target);
    if (lplRowsSought != nullptr) *lplRowsSought = static_cast<LONG>(target - origin);
    return S_OK;
  }

  HRESULT Restrict(LPSRestriction lpRestriction, ULONG ulFlags) override {
    std::lock_guard lock(mutex_);
    if (HRESULT hr = Injected("Restrict"); hr != S_OK) return hr;
    if ((ulFlags & ~(kTblAsync | kTblBatch)) != 0) return MAPI_E_UNKNOWN_FLAGS;
    std::unique_ptr<RowFilter> filter;
    if (lpRestriction != nullptr) {
      if (HRESULT hr = MakeRowFilter(*lpRestriction, filter); hr != S_OK) return hr;
    }
    filter_ = std::move(filter);
    RebuildView();
    return S_OK;
  }

  HRESULT SortTable(LPSSortOrderSet lpSortCriteria, ULONG ulFlags) override {
    std::lock_guard lock(mutex_);
    if (HRESULT hr = Injected("SortTable"); hr != S_OK) return hr;
    if (lpSortCriteria == nullptr) return MAPI_E_INVALID_PARAMETER;
    if ((ulFlags & ~(kTblAsync | kTblBatch)) != 0) return MAPI_E_UNKNOWN_FLAGS;
    if (lpSortCriteria->cCategories != 0 || lpSortCriteria->cExpanded != 0) return MAPI_E_TOO_COMPLEX;
    std::vector<SortKey> keys;
    for (ULONG i = 0; i < lpSortCriteria->cSorts; ++i) {
      const SSortOrder& order = lpSortCriteria->aSort[i];
      const ULONG type = PROP_TYPE(order.ulPropTag);
      if (order.ulOrder != TABLE_SORT_ASCEND && order.ulOrder != TABLE_SORT_DESCEND)
        return MAPI_E_INVALID_PARAMETER;
      if ((type & (MV_FLAG | MV_INSTANCE)) != 0) return MAPI_E_TOO_COMPLEX;
      if (!IsColumnType(type)) return MAPI_E_INVALID_PARAMETER;
      keys.push_back({order.ulPropTag, order.ulOrder == TABLE_SORT_DESCEND});
    }
    sort_ = std::move(keys);
    RebuildView();
    return S_OK;
  }

 protected:
  bool Answers(REFIID riid) const override { return riid == IID_IMAPITable; }

 private:
  HRESULT Injected(std::string_view call) { return faults_ ? faults_->Check(call) : S_OK; }

  std::size_t ViewSize() const { return view_ ? view_->size() : rows_->RowCount(); }
  std::size_t SourceIndex(std::size_t position) const { return view_ ? (*view_)[position] : position; }

  HRESULT BuildRows(std::size_t first, std::size_t count, LPSRowSet* out) {
    if (count > (ULONG_MAX - sizeof(SRowSet)) / sizeof(SRow)) return MAPI_E_TABLE_TOO_BIG;
    LPVOID block = nullptr;
    if (MAPIAllocateBuffer(static_cast<ULONG>(CbNewSRowSet(count)), &block) != S_OK)
      return MAPI_E_NOT_ENOUGH_MEMORY;
    auto* rowSet = static_cast<LPSRowSet>(block);
    rowSet->cRows = 0;
    const auto columnCount = static_cast<ULONG>(columns_.size());
    PropertyBag bag;
    for (std::size_t i = 0; i < count; ++i) {
      SRow& row = rowSet->aRow[i];
      row = SRow{0, columnCount, nullptr};
      bag.Clear();
      HRESULT hr;
      if (rows_->ReadColumns(SourceIndex(first + i), columns_, bag))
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
  void RebuildView() {
    cursor_ = 0;
    if (!filter_ && sort_.empty()) {
      view_.reset();
      return;
    }
    std::vector<std::size_t> order;
    std::vector<std::optional<PropData>> keys;  // sort_.size() keys per kept row, row after row
    const std::size_t count = rows_->RowCount();
    for (std::size_t index = 0; index < count; ++index) {
      PropertyBag bag;
      const bool read = rows_->ReadRow(index, bag);
      if (filter_ && !(read && filter_->Matches(bag, faults_.get()))) continue;
      order.push_back(index);
      for (const SortKey& key : sort_) {
        const bool usable = read && !(faults_ && faults_->Dropped(key.tag));
        keys.push_back(usable ? SortKeyOf(bag, key.tag) : std::nullopt);
      }
    }
    if (!sort_.empty()) SortOrder(order, keys);
    view_ = std::move(order);
  }

  // MAPI sorts a missing value below every present one, so an ascending sort puts the rows
  // without it first and a descending sort last. Equal rows keep their source order.
  void SortOrder(std::vector<std::size_t>& order, const std::vector<std::optional<PropData>>& keys) const {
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
    std::vector<std::size_t> sorted;
    sorted.reserve(order.size());
    for (std::size_t p : positions) sorted.push_back(order[p]);
    order = std::move(sorted);
  }

  std::mutex mutex_;
  std::shared_ptr<const TableRowSource> rows_;
  std::vector<ULONG> columns_;
  std::shared_ptr<FaultPlan> faults_;
  std::unique_ptr<RowFilter> filter_;
  std::vector<SortKey> sort_;
  std::optional<std::vector<std::size_t>> view_;
  std::size_t cursor_ = 0;
};

}  // namespace

LPMAPITABLE CreateTable(std::shared_ptr<const TableRowSource> rows, std::vector<ULONG> columns,
                        std::shared_ptr<FaultPlan> faults) {
  if (!rows) rows = std::make_shared<VectorRowSource>(std::vector<PropertyBag>{});
  return new Table(std::move(rows), std::move(columns), std::move(faults));
}

}  // namespace Morwick::platform
