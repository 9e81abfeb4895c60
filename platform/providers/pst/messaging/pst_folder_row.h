// What a folder's parent knows of it, for a folder whose own properties cannot be read.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/mapi/property_bag.h"
#include "platform/providers/pst/messaging/pst_store_context.h"
#include "platform/providers/pst/messaging/pst_tables.h"

namespace Morwick::platform::pst {

// The row of folder `nid` in its parent's hierarchy table (display name, container class,
// counts); nullopt when the folder has no parent or the table has no readable row for it.
std::optional<PropertyBag> FolderRowInParent(const StoreContext& store, std::uint32_t nid);

// The rows of a folder known only from its parent's row whose contents table is lost as well:
// what the node tree finds, and as many unreadable rows as the parent's row counted beyond
// that, so that messages nothing else finds are still told as lost.
std::optional<ChildRows> AtLeastCounted(std::optional<ChildRows> rows, const PropertyBag& folderRow, ULONG countTag);

}  // namespace Morwick::platform::pst
