// SPropValue into owned values: what a service's settings keep of ConfigureMsgService.
#pragma once

#include "platform/mapi/property_bag.h"

namespace Morwick::platform {

// MAPI_E_INVALID_PARAMETER for a value whose pointers are missing or whose type cannot be kept
// (objects, restrictions, PT_NULL).
HRESULT StoredFromValue(const SPropValue& value, StoredProp& out);

}  // namespace Morwick::platform
