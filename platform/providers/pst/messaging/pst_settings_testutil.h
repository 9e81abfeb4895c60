// The settings of a store service that names only its file, as the tests configure it.
#pragma once

#include <filesystem>
#include <string>

#include "platform/mapi/mapi_tags.h"
#include "platform/mapi/property_bag.h"

namespace Morwick::platform::pst {

inline PropertyBag SettingsFor(const std::filesystem::path& path) {
  PropertyBag settings;
  const std::string s = path.string();
  settings.Set(PR_PST_PATH_W, std::u16string(s.begin(), s.end()));
  return settings;
}

}  // namespace Morwick::platform::pst
