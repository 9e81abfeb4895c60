// One store of a session's store list; opened, it gives the root of its folder tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mapi/enums.h"
#include "platform/mapi/mapi_interfaces.h"

namespace Morwick {

class Session;
class MAPIFolder;

class MessageStore {
 public:
  MessageStore() = default;
  MessageStore(const MessageStore&) = delete;
  MessageStore& operator=(const MessageStore&) = delete;
  ~MessageStore() { Dispose(); }

  // Raises MapiAccessError "Open entry failed for message store".
  void Open(std::uint64_t uiParam);
  // The root folder, named after the store and typed Store; null when the subtree folder
  // cannot be opened. Raises "Get props failed for message store." when the store is not open
  // or does not answer its subtree; without a name of its own it goes by StoreName.
  std::unique_ptr<MAPIFolder> GetSubTreeFolder();
  void Dispose();

  StoreProviderTypes StoreProvider() const { return _storeProvider; }
  bool IsDefaultStore() const { return _isDefaultStore; }
  IMsgStore* GetMsgStore() const { return pIMessageStore; }
  const SBinary* EntryId() const { return pEntryId; }

  std::u16string StoreName;
  Session* OwnerSession = nullptr;

 private:
  friend class Session;

  IMsgStore* pIMessageStore = nullptr;
  SBinary* pEntryId = nullptr;
  StoreProviderTypes _storeProvider = StoreProviderTypes::Unknown;
  bool _isDefaultStore = false;
};

}  // namespace Morwick
