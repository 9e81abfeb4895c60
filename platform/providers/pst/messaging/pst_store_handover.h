// The store a configure step opened, kept for the logon that follows it: a session configures
// a service and logs on to it at once, and would otherwise open the file, read its root nodes
// and its name map, and fill fresh read buffers, all twice.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/providers/pst/messaging/pst_store_context.h"
#include "platform/providers/pst/ndb/pst_file.h"

namespace Morwick::platform::pst {

struct OpenedStore {
  std::shared_ptr<StoreContext> context;
  // 0 when the store asks for no password.
  std::uint32_t passwordCrc = 0;
};

// The file a path names as it stands, none when it cannot be told: a store replaced or written
// to since it was opened is opened anew.
std::optional<FileIdentity> StampOfFile(const std::u16string& path);

// Keeps `opened` for the next logon to its path, in place of any store kept for it. `stamp` is
// the file's, taken before it was opened.
void KeepOpenedStore(const FileIdentity& stamp, OpenedStore opened);
// The store kept for `path`, handed out once, when the file there is still the one it was
// opened from (same file, size and modification time); none otherwise.
std::optional<OpenedStore> TakeOpenedStore(const std::u16string& path);

}  // namespace Morwick::platform::pst
