// Process-wide MAPI start-up state, shared by the MAPI32 entry points.
#pragma once

namespace Morwick::platform {

bool IsMapiInitialized();
int MapiInitCount();

}  // namespace Morwick::platform
