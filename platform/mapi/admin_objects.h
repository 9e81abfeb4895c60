// The profile and service administration objects of MAPIAdminProfiles.
#pragma once

#include <string>

#include "platform/mapi/mapi_interfaces.h"

namespace Morwick::platform {

LPPROFADMIN CreateProfileAdmin();
LPSERVICEADMIN CreateServiceAdmin(std::string profileName);

}  // namespace Morwick::platform
