// The restrictions a table can apply: content restrictions on text and binary columns.
#pragma once

#include <memory>

#include "platform/mapi/faults.h"
#include "platform/mapi/property_bag.h"

namespace Morwick::platform {

class RowFilter {
 public:
  virtual ~RowFilter() = default;
  virtual bool Matches(const PropertyBag& row, const FaultPlan* faults) const = 0;
};

// A filter holding its own copy of the restriction (the caller frees its structure after
// Restrict). MAPI_E_TOO_COMPLEX for a kind of restriction or column the table cannot apply,
// MAPI_E_INVALID_PARAMETER for a malformed one.
HRESULT MakeRowFilter(const SRestriction& restriction, std::unique_ptr<RowFilter>& filter);

}  // namespace Morwick::platform
