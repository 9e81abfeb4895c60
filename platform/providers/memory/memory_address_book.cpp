/*
 * Builds the address-book part of a memory store. Containers own their sub-containers and mail
 * users, while the store gives out node ids and indexes the nodes by them. Adding a node takes a
 * new id, stores the object and then indexes it, so that an entry id made from the same node id
 * can be resolved later. Open wraps a node in a new MAPI object that keeps the store alive.
 */
#include "platform/providers/memory/memory_address_book.h"

#include "platform/providers/memory/entry_ids.h"
#include "platform/providers/memory/mapi_objects.h"
#include "platform/providers/memory/memory_store.h"

namespace Morwick::platform::memory {

Bytes MailUser::EntryId() const { return MakeEntryId(OwnerStore().RecordKey(), nodeId_); }

// shared_from_this needs a store that is already owned by a shared pointer, as the one from
// Store::Create is.
ComPtr<IMailUser> MailUser::Open() {
  return ComPtr<IMailUser>(NewMailUserObject(OwnerStore().shared_from_this(), this));
}

ABContainer::ABContainer(Store* store, ABContainer* parent, ULONG nodeId)
    : PropHolder(store),
      parent_(parent),
      nodeId_(nodeId),
      contentsTableFaults_(std::make_shared<FaultPlan>()),
      hierarchyTableFaults_(std::make_shared<FaultPlan>()) {}

ABContainer::~ABContainer() = default;

ABContainer& ABContainer::AddContainer(std::u16string displayName) {
  Store& store = OwnerStore();
  const ULONG nodeId = store.NewNodeId(kNodeTypeABContainer);
  containers_.push_back(std::make_unique<ABContainer>(&store, this, nodeId));
  // The index keeps a raw pointer. It stays valid when the vector grows, because each container
  // has its own allocation.
  store.IndexNode(nodeId, containers_.back().get());
  return containers_.back()->Set(PR_DISPLAY_NAME_W, std::move(displayName));
}

MailUser& ABContainer::AddMailUser() {
  Store& store = OwnerStore();
  const ULONG nodeId = store.NewNodeId(kNodeTypeMailUser);
  users_.push_back(std::make_unique<MailUser>(&store, nodeId));
  store.IndexNode(nodeId, users_.back().get());
  return *users_.back();
}

MailUser& ABContainer::AddMailUser(std::u16string displayName, std::u16string email,
                                   std::u16string addrType) {
  return AddMailUser()
      .Set(PR_DISPLAY_NAME_W, std::move(displayName))
      .Set(PR_EMAIL_ADDRESS_W, std::move(email))
      .Set(PR_ADDRTYPE_W, std::move(addrType));
}

Bytes ABContainer::EntryId() const { return MakeEntryId(OwnerStore().RecordKey(), nodeId_); }

ComPtr<IABContainer> ABContainer::Open() {
  return ComPtr<IABContainer>(NewABContainerObject(OwnerStore().shared_from_this(), this));
}

}  // namespace Morwick::platform::memory
