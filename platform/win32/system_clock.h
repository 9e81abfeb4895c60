// The platform's notion of "now", which tests may pin (SetSystemTimeOverride).
#pragma once

#include <cstdint>

namespace Morwick::platform {

// Now as UTC ticks since 1601-01-01.
std::int64_t CurrentUtcTicks();

}  // namespace Morwick::platform
