/*
 * Sets up a store in memory with its own record key, name map, root folder and address book
 * containers, and finds its nodes by id. NewNodeId hands out an id, the object is built with it,
 * and IndexNode enters a plain pointer in a map that the Find methods read, answering null for an
 * unknown id. The store owns the root and the containers through unique_ptr, so the indexed
 * pointers stay valid when the container vector grows.
 */
#include "platform/providers/memory/memory_store.h"

#include <atomic>

#include "platform/providers/memory/entry_ids.h"
#include "platform/providers/memory/mapi_objects.h"
#include "platform/providers/memory/named_props.h"

namespace Morwick::platform::memory {
namespace {

// Distinct per store of the process, so that entry ids of two stores never meet.
MAPIUID NextRecordKey() {
  static std::atomic<std::uint32_t> counter{0};
  const std::uint32_t number = ++counter;
  MAPIUID key = {{'T', 's', 'l', 'y', 'M', 'e', 'm', 'S', 't', 'o', 'r', 'e', 0, 0, 0, 0}};
  // Lowest byte first: number 0x0102 ends the key with 02 01 00 00.
  for (int i = 0; i < 4; ++i) key.ab[12 + i] = static_cast<BYTE>(number >> (8 * i));
  return key;
}

template <class Node>
Node* Find(const std::map<ULONG, Node*>& index, ULONG nodeId) {
  auto found = index.find(nodeId);
  return found == index.end() ? nullptr : found->second;
}

}  // namespace

std::shared_ptr<Store> Store::Create(std::u16string displayName) {
  // make_shared cannot reach the private constructor. The shared_ptr is needed because Open calls
  // shared_from_this.
  return std::shared_ptr<Store>(new Store(std::move(displayName)));
}

Store::Store(std::u16string displayName)
    : PropHolder(this), recordKey_(NextRecordKey()), names_(std::make_unique<NameMap>()) {
  Set(PR_DISPLAY_NAME_W, std::move(displayName));
  root_ = std::make_unique<Folder>(this, nullptr, kRootNodeId);
  IndexNode(kRootNodeId, root_.get());
  root_->Set(PR_DISPLAY_NAME_W, u"Top of Personal Folders");
}

// Defined here because the header only declares NameMap, and unique_ptr needs the complete type to
// delete it.
Store::~Store() = default;

ABContainer& Store::AddABContainer(std::u16string displayName) {
  const ULONG nodeId = NewNodeId(kNodeTypeABContainer);
  abContainers_.push_back(std::make_unique<ABContainer>(this, nullptr, nodeId));
  IndexNode(nodeId, abContainers_.back().get());
  return abContainers_.back()->Set(PR_DISPLAY_NAME_W, std::move(displayName));
}

Bytes Store::EntryId() const { return MakeEntryId(recordKey_, kStoreNodeId); }

ComPtr<IMsgStore> Store::Open() { return Open(providerUid_.value_or(kMemoryProviderUid)); }

ComPtr<IMsgStore> Store::Open(const MAPIUID& providerUid) {
  return ComPtr<IMsgStore>(NewStoreObject(shared_from_this(), providerUid));
}

ULONG Store::NamedId(const GUID& propertySet, const PropName& name) {
  return names_->IdFor(propertySet, name, true);
}

ULONG Store::FindNamedId(const GUID& propertySet, const PropName& name) const {
  return names_->IdFor(propertySet, name, false);
}

// The type takes the low five bits and the counter the bits above, so the first id, with type 2,
// is 0x1000 << 5 | 2 = 0x20002.
ULONG Store::NewNodeId(ULONG nodeType) { return (nextNode_++ << 5) | (nodeType & kNodeTypeMask); }

Folder* Store::FindFolder(ULONG nodeId) const { return Find(folders_, nodeId); }
Message* Store::FindMessage(ULONG nodeId) const { return Find(messages_, nodeId); }
ABContainer* Store::FindABContainer(ULONG nodeId) const { return Find(containers_, nodeId); }
MailUser* Store::FindMailUser(ULONG nodeId) const { return Find(users_, nodeId); }

}  // namespace Morwick::platform::memory
