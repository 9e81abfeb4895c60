// OpenEntry on a store, folder or address-book container of a memory store: the entry id names
// a node of the store; the node's "Open" fault refuses it.
#pragma once

#include <memory>

#include "platform/mapi/mapi_interfaces.h"
#include "platform/providers/memory/memory_store.h"

namespace Morwick::platform::memory {

enum class EntryScope { kFolders, kAddressBook };

// Without an entry id the folder scope opens the root folder.
HRESULT OpenStoreEntry(const std::shared_ptr<Store>& store, EntryScope scope, ULONG cbEntryID,
                       LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                       LPUNKNOWN* lppUnk);

// MAPI_MODIFY without MAPI_BEST_ACCESS is refused by a read-only store; other unknown bits too.
HRESULT CheckOpenFlags(ULONG flags);

bool AnswersFolder(const IID& iid);
bool AnswersMessage(const IID& iid);
bool AnswersAttachment(const IID& iid);
bool AnswersABContainer(const IID& iid);
bool AnswersMailUser(const IID& iid);
bool AnswersStore(const IID& iid);

}  // namespace Morwick::platform::memory
