// A message opened from a property context already read, as a contents row leaves it.
#pragma once

#include <memory>

#include "platform/mapi/mapi_interfaces.h"
#include "platform/providers/pst/ltp/pst_property_context.h"
#include "platform/providers/pst/messaging/pst_store_context.h"

namespace Morwick::platform::pst {

// As NewMessage, without reading the message's property context again; null when the message
// cannot be read.
LPMESSAGE NewMessageFrom(std::shared_ptr<const StoreContext> store, PropertyContext&& pc, std::uint32_t nid);

}  // namespace Morwick::platform::pst
