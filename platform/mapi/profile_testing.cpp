/*
 * Forwards each test hook to process-wide MAPI state, so what a test changes here is seen by all
 * users of the profile registry.
 */
#include "platform/mapi/profile_testing.h"

#include "platform/mapi/mapi_state.h"
#include "platform/mapi/profile_registry.h"

namespace Morwick::platform::testing {

void ForceDefaultProfileFlag(const std::string& profileName, bool isDefault) {
  ProfileRegistry::Instance().ForceDefaultFlag(profileName, isDefault);
}

void ClearProfiles() { ProfileRegistry::Instance().Clear(); }

int MapiInitializeCount() { return MapiInitCount(); }

}  // namespace Morwick::platform::testing
