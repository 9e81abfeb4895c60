// Folders of a memory store: a tree of subfolders, messages and associated messages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mapi/unknown_impl.h"
#include "platform/providers/memory/memory_message.h"
#include "platform/providers/memory/memory_object.h"

namespace Morwick::platform::memory {

// PR_ENTRYID, PR_PARENT_ENTRYID, PR_RECORD_KEY, PR_OBJECT_TYPE, PR_FOLDER_TYPE,
// PR_CONTENT_COUNT, PR_CONTENT_UNREAD, PR_ASSOC_CONTENT_COUNT and PR_SUBFOLDERS are computed
// unless they are set (so a test can make PR_CONTENT_COUNT disagree with the contents).
class Folder : public PropHolder<Folder> {
 public:
  Folder(Store* store, Folder* parent, ULONG nodeId);
  ~Folder();

  // A subfolder with PR_DISPLAY_NAME_W and, when not empty, PR_CONTAINER_CLASS_W.
  Folder& AddFolder(std::u16string displayName, std::u16string containerClass = {});
  Message& AddMessage();
  // A message of the associated contents table (GetContentsTable with MAPI_ASSOCIATED).
  Message& AddAssociatedMessage();

  std::size_t FolderCount() const { return folders_.size(); }
  Folder& FolderAt(std::size_t index) { return *folders_.at(index); }
  std::size_t MessageCount() const { return messages_.size(); }
  Message& MessageAt(std::size_t index) { return *messages_.at(index); }
  std::size_t AssociatedCount() const { return associated_.size(); }
  Message& AssociatedAt(std::size_t index) { return *associated_.at(index); }

  FaultPlan& ContentsTableFaults() { return *contentsTableFaults_; }
  FaultPlan& HierarchyTableFaults() { return *hierarchyTableFaults_; }
  const std::shared_ptr<FaultPlan>& SharedContentsTableFaults() const { return contentsTableFaults_; }
  const std::shared_ptr<FaultPlan>& SharedHierarchyTableFaults() const { return hierarchyTableFaults_; }

  Folder* Parent() const { return parent_; }
  ULONG NodeId() const { return nodeId_; }
  Bytes EntryId() const;

  // A new IMAPIFolder over this folder (no "Open" fault is consulted).
  ComPtr<IMAPIFolder> Open();

 private:
  Folder* parent_;
  ULONG nodeId_;
  std::vector<std::unique_ptr<Folder>> folders_;
  std::vector<std::unique_ptr<Message>> messages_;
  std::vector<std::unique_ptr<Message>> associated_;
  std::shared_ptr<FaultPlan> contentsTableFaults_;
  std::shared_ptr<FaultPlan> hierarchyTableFaults_;
};

}  // namespace Morwick::platform::memory
