// The MAPI objects of an opened store file. Each factory returns an object with one reference,
// or null when the node it stands for cannot be read.
#pragma once

#include <memory>

#include "platform/mapi/mapi_interfaces.h"
#include "platform/providers/pst/messaging/pst_store_context.h"
#include "platform/providers/pst/ndb/pst_node.h"

namespace Morwick::platform::pst {

LPMDB NewMsgStore(std::shared_ptr<const StoreContext> store);
LPMAPIFOLDER NewFolder(std::shared_ptr<const StoreContext> store, std::uint32_t nid);
// `nid` is 0 for an embedded message, which has no entry id of its own.
LPMESSAGE NewMessage(std::shared_ptr<const StoreContext> store, Node node, std::uint32_t nid);
LPATTACH NewAttachment(std::shared_ptr<const StoreContext> store, Node node, ULONG codePage, ULONG number);

// OpenEntry of the store and its folders: a folder or a message of this store by entry id; a
// null entry id opens the root folder.
HRESULT OpenStoreEntry(const std::shared_ptr<const StoreContext>& store, ULONG cbEntryID,
                       LPENTRYID entryId, ULONG* objectType, LPUNKNOWN* out);

// The entry id of the IPM subtree: the store's PR_IPM_SUBTREE_ENTRYID, or for a store without
// one (an OST) the nearest folder below the root, outside the public folders, of one of the
// names Outlook gives it.
std::optional<Bytes> FindIpmSubtree(const StoreContext& store);

}  // namespace Morwick::platform::pst
