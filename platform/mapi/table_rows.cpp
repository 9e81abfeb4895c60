/*
 * Serves table rows by copying them from a vector; past its end it fails.
 */
#include "platform/mapi/table.h"

namespace Morwick::platform {

bool VectorRowSource::ReadRow(std::size_t index, PropertyBag& row) const {
  if (index >= rows_.size()) return false;
  row = rows_[index];
  return true;
}

}  // namespace Morwick::platform
