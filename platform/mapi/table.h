// The one table object behind every IMAPITable of the platform and its providers.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "platform/mapi/column_plan.h"
#include "platform/mapi/faults.h"
#include "platform/mapi/property_bag.h"

namespace Morwick::platform {

// Where a table's rows come from. Rows are read on demand, so that a provider can serve a table
// of a million rows without building it; sorting and restricting read every row once.
class TableRowSource {
 public:
  virtual ~TableRowSource() = default;
  virtual std::size_t RowCount() const = 0;
  // Fills `row` with the properties of row `index`; false when the row cannot be read (it is
  // then answered with every column as PT_ERROR MAPI_E_CORRUPT_DATA).
  virtual bool ReadRow(std::size_t index, PropertyBag& row) const = 0;
  // The same for a caller that answers only `columns`: a source may then leave out what only
  // other columns need and costs it a read of its own.
  virtual bool ReadColumns(std::size_t index, std::span<const ULONG> columns, PropertyBag& row) const {
    (void)columns;
    return ReadRow(index, row);
  }
  // What reading `columns` of many rows takes, worked out once for a batch of them; the plan
  // is then handed to ReadPlanned for each row of the batch, with the same columns.
  virtual void PlanColumns(std::span<const ULONG> columns, ColumnPlan& plan) const {
    (void)columns;
    (void)plan;
  }
  virtual bool ReadPlanned(std::size_t index, std::span<const ULONG> columns, const ColumnPlan& plan,
                           PropertyBag& row) const {
    (void)plan;
    return ReadColumns(index, columns, row);
  }
};

// Rows held in memory.
class VectorRowSource : public TableRowSource {
 public:
  explicit VectorRowSource(std::vector<PropertyBag> rows) : rows_(std::move(rows)) {}
  std::size_t RowCount() const override { return rows_.size(); }
  bool ReadRow(std::size_t index, PropertyBag& row) const override;

 private:
  std::vector<PropertyBag> rows_;
};

// A new table with one reference. `columns` is the column set before any SetColumns. The
// table consults `faults` (may be null, must outlive the table) on every call and for every
// answered property. `faults` is shared, so a test can change it while the table lives.
LPMAPITABLE CreateTable(std::shared_ptr<const TableRowSource> rows, std::vector<ULONG> columns,
                        std::shared_ptr<FaultPlan> faults = nullptr);

// A table of no rows, for an object that has none to list: it costs no allocation, and
// answers every call as CreateTable with no rows does (SetColumns, Restrict and SortTable check
// their arguments and change nothing that a table of no rows could show).
LPMAPITABLE NewEmptyTable();

}  // namespace Morwick::platform
