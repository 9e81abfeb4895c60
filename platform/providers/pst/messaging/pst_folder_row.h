// What a folder's parent knows of it, for a folder whose own properties cannot be read.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/mapi/property_bag.h"
#include "platform/providers/pst/messaging/pst_store_context.h"

namespace Morwick::platform::pst {

// The row of folder `nid` in its parent's hierarchy table (display name, container class,
// counts); nullopt when the folder has no parent or the table has no readable row for it.
std::optional<PropertyBag> FolderRowInParent(const StoreContext& store, std::uint32_t nid);

}  // namespace Morwick::platform::pst
