/*
 * Builds the folder tree of a memory store. A folder owns its subfolders, messages and associated
 * messages in separate lists, and each new child gets a node id from the store and is indexed
 * under it. Entry ids combine that node id with the store's record key, and Open makes a MAPI
 * object over the folder.
 */
#include "platform/providers/memory/memory_folder.h"

#include "platform/providers/memory/entry_ids.h"
#include "platform/providers/memory/mapi_objects.h"
#include "platform/providers/memory/memory_store.h"

namespace Morwick::platform::memory {

Folder::Folder(Store* store, Folder* parent, ULONG nodeId)
    : PropHolder(store),
      parent_(parent),
      nodeId_(nodeId),
      contentsTableFaults_(std::make_shared<FaultPlan>()),
      hierarchyTableFaults_(std::make_shared<FaultPlan>()) {}

Folder::~Folder() = default;

Folder& Folder::AddFolder(std::u16string displayName, std::u16string containerClass) {
  Store& store = OwnerStore();
  const ULONG nodeId = store.NewNodeId(kNodeTypeFolder);
  folders_.push_back(std::make_unique<Folder>(&store, this, nodeId));
  Folder& folder = *folders_.back();
  store.IndexNode(nodeId, &folder);
  folder.Set(PR_DISPLAY_NAME_W, std::move(displayName));
  // Without a class the property stays absent, which a reader can tell from one that is set to an
  // empty string.
  if (!containerClass.empty()) folder.Set(PR_CONTAINER_CLASS_W, std::move(containerClass));
  return folder;
}

Message& Folder::AddMessage() {
  Store& store = OwnerStore();
  const ULONG nodeId = store.NewNodeId(kNodeTypeMessage);
  messages_.push_back(std::make_unique<Message>(&store, this, nodeId));
  store.IndexNode(nodeId, messages_.back().get());
  return *messages_.back();
}

// Kept apart from ordinary messages by both its node kind and its list, so MessageCount and a
// contents table opened without MAPI_ASSOCIATED leave it out.
Message& Folder::AddAssociatedMessage() {
  Store& store = OwnerStore();
  const ULONG nodeId = store.NewNodeId(kNodeTypeAssociatedMessage);
  associated_.push_back(std::make_unique<Message>(&store, this, nodeId));
  store.IndexNode(nodeId, associated_.back().get());
  return *associated_.back();
}

Bytes Folder::EntryId() const { return MakeEntryId(OwnerStore().RecordKey(), nodeId_); }

ComPtr<IMAPIFolder> Folder::Open() {
  return ComPtr<IMAPIFolder>(NewFolderObject(OwnerStore().shared_from_this(), this));
}

}  // namespace Morwick::platform::memory
