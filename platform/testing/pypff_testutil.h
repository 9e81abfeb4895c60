// libpff's Python binding under Debian's python3, the outside reader the store tests check our
// reading against (the pyenv python3 a developer's PATH may find first has no such module).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace Morwick::testing {

inline constexpr char kDebianPython[] = "/usr/bin/python3";

inline bool HavePypff() {
  static const bool have = std::filesystem::exists(kDebianPython) &&
                           std::system((std::string(kDebianPython) + " -c 'import pypff' 2>/dev/null").c_str()) == 0;
  return have;
}

}  // namespace Morwick::testing
