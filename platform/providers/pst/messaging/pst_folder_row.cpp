/*
 * Finds the row a parent's hierarchy table holds for a folder, and uses the message count in such
 * a row to account for children that could not be found.
 */
#include "platform/providers/pst/messaging/pst_folder_row.h"

#include "platform/providers/pst/ltp/pst_prop_loader.h"
#include "platform/providers/pst/messaging/pst_tables.h"

namespace Morwick::platform::pst {

std::optional<PropertyBag> FolderRowInParent(const StoreContext& store, std::uint32_t nid) {
  const auto entry = store.db->FindNode(nid);
  if (entry == nullptr || entry->nidParent == 0 || entry->nidParent == nid) return std::nullopt;
  const auto table = OpenTableNode(store.db, RelatedNid(entry->nidParent, kNidHierarchyTable));
  if (!table) return std::nullopt;
  const ULONG codePage = store.codePage != 0 ? store.codePage : 1252;
  for (std::size_t i = 0; i < table->RowCount(); ++i) {
    PropertyBag row;
    std::uint32_t rowId = 0;
    if (LoadRow(*table, i, codePage, row, rowId) && rowId == nid) return row;
  }
  return std::nullopt;
}

std::optional<ChildRows> AtLeastCounted(std::optional<ChildRows> rows, const PropertyBag& folderRow, ULONG countTag) {
  const StoredProp* count = folderRow.Find(countTag);
  const auto* value = count != nullptr ? std::get_if<std::int32_t>(&count->data) : nullptr;
  // A missing, differently typed or non-positive count returns the plan untouched, nullopt
  // included; a negative one would turn huge in the cast below.
  if (value == nullptr || *value <= 0) return rows;
  const auto counted = static_cast<std::size_t>(*value);
  ChildRows plan = rows ? std::move(*rows) : ChildRows{};
  const std::size_t found = plan.ReadableCount() + plan.unlisted.size();
  // The count only ever raises the total: 10 counted, with 6 readable, 1 unlisted and 2
  // unreadable, makes unreadable 10 - 7 = 3.
  if (counted > found + plan.unreadable) plan.unreadable = counted - found;
  return plan;
}

}  // namespace Morwick::platform::pst
