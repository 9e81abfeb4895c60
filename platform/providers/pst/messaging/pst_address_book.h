// The store's contact folders as address-book containers: each lists the e-mail addresses of
// its contacts.
#pragma once

#include <memory>
#include <vector>

#include "platform/mapi/provider.h"
#include "platform/providers/pst/messaging/pst_store_context.h"

namespace Morwick::platform::pst {

// One container for every contact folder under the IPM subtree, in folder-tree order.
std::vector<ProviderABContainer> ContactContainers(const std::shared_ptr<const StoreContext>& store);

}  // namespace Morwick::platform::pst
