// The table object behind CreateTable, for a provider that keeps its row source in the table's
// own allocation: a message hands out a table of its recipients every time it is written, and
// a table and a source allocated apart cost the heap twice for it.
#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/mapi/table.h"
#include "platform/mapi/table_restrict.h"
#include "platform/mapi/unknown_impl.h"

namespace Morwick::platform {

// A table's columns: inline while they are few, as the tables of a message have them, on the
// heap beyond that.
class ColumnSet {
 public:
  void Assign(std::span<const ULONG> tags);
  void Append(ULONG tag) {
    if (size_ < kFew && spilled_.empty()) {
      few_[size_++] = tag;
      return;
    }
    Spill(tag);
  }
  const ULONG* data() const { return spilled_.empty() ? few_.data() : spilled_.data(); }
  std::size_t size() const { return size_; }
  std::span<const ULONG> View() const { return {data(), size_}; }

 private:
  static constexpr std::size_t kFew = 32;
  void Spill(ULONG tag);
  std::array<ULONG, kFew> few_{};
  std::vector<ULONG> spilled_;  // every column once there are more than kFew
  std::size_t size_ = 0;
};

struct TableSortKey {
  ULONG tag;
  bool descending;
};

class TableObject : public UnknownImpl<IMAPITable> {
 public:
  HRESULT SetColumns(LPSPropTagArray lpPropTagArray, ULONG ulFlags) override;
  HRESULT QueryRows(LONG lRowCount, ULONG ulFlags, LPSRowSet* lppRows) override;
  HRESULT GetRowCount(ULONG ulFlags, ULONG* lpulCount) override;
  HRESULT SeekRow(BOOKMARK bkOrigin, LONG lRowCount, LONG* lplRowsSought) override;
  HRESULT Restrict(LPSRestriction lpRestriction, ULONG ulFlags) override;
  HRESULT SortTable(LPSSortOrderSet lpSortCriteria, ULONG ulFlags) override;

 protected:
  // `rows` must outlive the table: it is the derived object's.
  TableObject(const TableRowSource& rows, ColumnSet columns, std::shared_ptr<FaultPlan> faults)
      : rows_(rows), columns_(std::move(columns)), faults_(std::move(faults)) {}
  bool Answers(REFIID riid) const override { return riid == IID_IMAPITable; }

 private:
  HRESULT Injected(std::string_view call) { return faults_ ? faults_->Check(call) : S_OK; }
  std::size_t ViewSize() const { return view_ ? view_->size() : rows_.RowCount(); }
  std::size_t SourceIndex(std::size_t position) const { return view_ ? (*view_)[position] : position; }
  HRESULT BuildRows(std::size_t first, std::size_t count, LPSRowSet* out);
  void RebuildView();
  void SortOrder(std::vector<std::size_t>& order, const std::vector<std::optional<PropData>>& keys) const;

  std::mutex mutex_;
  const TableRowSource& rows_;
  ColumnSet columns_;
  std::shared_ptr<FaultPlan> faults_;
  std::unique_ptr<RowFilter> filter_;
  std::vector<TableSortKey> sort_;
  std::optional<std::vector<std::size_t>> view_;
  std::size_t cursor_ = 0;
};

namespace table_detail {
// Constructed before the table that reads it, so that the table's base can take a reference.
template <class Source>
struct HeldSource {
  Source source;
};
}  // namespace table_detail

// A table that holds its source by value, made in place from `args`; the columns before any
// SetColumns are the source's Columns().
template <class Source>
class SourceTable final : private table_detail::HeldSource<Source>, public TableObject {
 public:
  template <class... Args>
  explicit SourceTable(Args&&... args)
      : table_detail::HeldSource<Source>{Source(std::forward<Args>(args)...)},
        TableObject(this->table_detail::HeldSource<Source>::source,
                    this->table_detail::HeldSource<Source>::source.Columns(), nullptr) {}
};

// A new table with one reference, its source and its columns in one allocation.
template <class Source, class... Args>
LPMAPITABLE CreateTableOf(Args&&... args) {
  return new SourceTable<Source>(std::forward<Args>(args)...);
}

}  // namespace Morwick::platform
