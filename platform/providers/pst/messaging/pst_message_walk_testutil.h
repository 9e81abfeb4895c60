// The messages of a store file reached as an export reaches them: each folder from the root,
// each message opened through its folder by the entry id of its contents row.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/unknown_impl.h"

namespace Morwick::platform::pst {

struct WalkedMessage {
  IMsgStore* store;
  IMAPIFolder* folder;
  std::vector<BYTE> entryId;  // the contents row's
  ComPtr<IUnknown> held;      // the message, which the visitor may release early

  IMessage* Message() const { return static_cast<IMessage*>(held.get()); }
};

// Calls `visit` for up to `perTable` messages of each folder of the store at `path`, while it
// returns true. The rows are read for their entry id and sender name, which reads each
// message's properties for the row, as a list of messages does. False when the file does not
// log on.
bool WalkMessages(const std::filesystem::path& path, std::size_t perTable,
                  const std::function<bool(WalkedMessage&)>& visit);

}  // namespace Morwick::platform::pst
