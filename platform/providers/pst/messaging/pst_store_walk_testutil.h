// A store file read through the provider's MAPI objects as an export would: every folder from
// the root, every message's properties and every attachment's bytes, taking no failure for an
// error.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

namespace Morwick::platform::pst {

struct StoreWalk {
  // Folders and messages opened; 0 when the file does not log on, 1 when only that works.
  std::size_t opened = 0;
  // Messages opened per folder, by the path of display names below the root, each name after
  // a backslash: \Root - Mailbox\IPM_SUBTREE\Inbox.
  std::map<std::string, std::size_t> messagesByFolder;
  // Attachment bytes read, over all messages.
  std::size_t attachmentBytes = 0;
};

StoreWalk WalkStore(const std::filesystem::path& path);

}  // namespace Morwick::platform::pst
