// Service names as the profile keeps them: 8-bit text compared without regard to ASCII case,
// as the service list of a Windows profile is.
#pragma once

#include <string>
#include <string_view>

namespace Morwick::platform {

inline constexpr std::string_view kPstServiceName = "MSPST MS";

bool SameServiceName(std::string_view a, std::string_view b);

struct ServiceNameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

}  // namespace Morwick::platform
