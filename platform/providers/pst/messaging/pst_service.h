// The "MSPST MS" service for real .pst and .ost files: what the platform's PST service calls
// for a path that no registered store answers for.
#pragma once

#include <vector>

#include "platform/mapi/property_bag.h"
#include "platform/mapi/provider.h"

namespace Morwick::platform::pst {

// ConfigureMsgService of the service: checks that PR_PST_PATH_W names a readable store file and,
// for a protected one with SERVICE_UI_ALLOWED, asks the host for its password. A
// PR_PST_ANSI_CODEPAGE setting is the code page of the store's 8-bit text that names none.
HRESULT ConfigureFile(PropertyBag& settings, ULONG_PTR uiParam, ULONG flags);

// Logon of a profile holding the service: the file's store.
HRESULT LogonFile(const PropertyBag& settings, ULONG_PTR uiParam, ULONG flags,
                  std::vector<ProviderStore>& stores);

}  // namespace Morwick::platform::pst
