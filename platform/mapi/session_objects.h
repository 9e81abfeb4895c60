// The session of a logon and the address book it opens.
#pragma once

#include <vector>

#include "platform/mapi/provider.h"

namespace Morwick::platform {

LPMAPISESSION CreateSession(std::vector<ProviderStore> stores);
LPADRBOOK CreateAddressBook(std::vector<ProviderABContainer> containers);

}  // namespace Morwick::platform
