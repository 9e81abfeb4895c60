// Address-book containers of a memory store and their mail users; a logon contributes the
// store's top containers to the session's address book.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mapi/unknown_impl.h"
#include "platform/providers/memory/memory_object.h"

namespace Morwick::platform::memory {

// PR_ENTRYID, PR_OBJECT_TYPE and PR_NORMALIZED_SUBJECT_W (the display name, as the contacts
// address book answers it) are computed unless they are set.
class MailUser : public PropHolder<MailUser> {
 public:
  MailUser(Store* store, ULONG nodeId) : PropHolder(store), nodeId_(nodeId) {}
  ULONG NodeId() const { return nodeId_; }
  Bytes EntryId() const;
  ComPtr<IMailUser> Open();

 private:
  ULONG nodeId_;
};

// PR_ENTRYID, PR_OBJECT_TYPE, PR_CONTENT_COUNT, PR_SUBFOLDERS and PR_CONTAINER_FLAGS are
// computed unless they are set. The session's address book shares one object per top container:
// a top container's "Open" fault is checked when a service lists the store (at logon, and at
// ConfigureMsgService for a path store), and a failure lists it without an object, so that the
// address book cannot open it. Use a lasting fault (times -1) for that.
class ABContainer : public PropHolder<ABContainer> {
 public:
  ABContainer(Store* store, ABContainer* parent, ULONG nodeId);
  ~ABContainer();

  // A sub-container (GetHierarchyTable) with PR_DISPLAY_NAME_W.
  ABContainer& AddContainer(std::u16string displayName);
  MailUser& AddMailUser();
  // PR_DISPLAY_NAME_W, PR_EMAIL_ADDRESS_W and PR_ADDRTYPE_W.
  MailUser& AddMailUser(std::u16string displayName, std::u16string email,
                        std::u16string addrType = u"SMTP");

  std::size_t ContainerCount() const { return containers_.size(); }
  ABContainer& ContainerAt(std::size_t index) { return *containers_.at(index); }
  std::size_t MailUserCount() const { return users_.size(); }
  MailUser& MailUserAt(std::size_t index) { return *users_.at(index); }

  FaultPlan& ContentsTableFaults() { return *contentsTableFaults_; }
  FaultPlan& HierarchyTableFaults() { return *hierarchyTableFaults_; }
  const std::shared_ptr<FaultPlan>& SharedContentsTableFaults() const { return contentsTableFaults_; }
  const std::shared_ptr<FaultPlan>& SharedHierarchyTableFaults() const { return hierarchyTableFaults_; }

  ABContainer* Parent() const { return parent_; }
  ULONG NodeId() const { return nodeId_; }
  Bytes EntryId() const;
  ComPtr<IABContainer> Open();

 private:
  ABContainer* parent_;
  ULONG nodeId_;
  std::vector<std::unique_ptr<ABContainer>> containers_;
  std::vector<std::unique_ptr<MailUser>> users_;
  std::shared_ptr<FaultPlan> contentsTableFaults_;
  std::shared_ptr<FaultPlan> hierarchyTableFaults_;
};

}  // namespace Morwick::platform::memory
