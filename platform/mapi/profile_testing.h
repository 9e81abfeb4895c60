// Hooks for tests that need profile states a user could not make through MAPI itself.
#pragma once

#include <string>

namespace Morwick::platform::testing {

// Sets or clears the default mark of one profile without touching the others, so that a test
// can have two defaults (or none).
void ForceDefaultProfileFlag(const std::string& profileName, bool isDefault);
// Removes every profile: a clean start for a test.
void ClearProfiles();
// How many MAPIInitialize calls are not yet matched by MAPIUninitialize.
int MapiInitializeCount();

}  // namespace Morwick::platform::testing
