// The in-memory message store that tests build in code:
//
//   auto store = memory::Store::Create(u"Mailbox");
//   auto& inbox = store->Root().AddFolder(u"Inbox", u"IPF.Note");
//   auto& msg = inbox.AddMessage().Set(PR_SUBJECT_W, u"Hello").Set(PR_MESSAGE_FLAGS, MSGFLAG_READ);
//   msg.SetNamed(PSETID_Address, 0x8083, PT_UNICODE, u"ann@example.com");
//   msg.AddAttachment(u"a.bin", Bytes{1, 2, 3});
//   msg.SetStream(PR_BODY_W, memory::PatternSource(pattern, 16 << 20));
//   msg.Faults().FailCall("OpenProperty", MAPI_E_NOT_FOUND);
//
// Objects are opened through a session (memory_registration.h) or directly (Store::Open,
// Message::Open, ...). The store is read-only through MAPI; the builders may change it while
// objects are open (tables list what was there when they were made).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/mapi/unknown_impl.h"
#include "platform/providers/memory/memory_address_book.h"
#include "platform/providers/memory/memory_folder.h"
#include "platform/providers/memory/memory_message.h"
#include "platform/providers/memory/memory_object.h"

namespace Morwick::platform::memory {

class NameMap;

// PR_MDB_PROVIDER of a memory store that is not reached through a PST path: no provider the
// library knows, so it is listed as an unknown provider.
inline constexpr MAPIUID kMemoryProviderUid = {
    {0x54, 0x65, 0x73, 0x73, 0x61, 0x6C, 0x79, 0x2D, 0x6D, 0x65, 0x6D, 0x6F, 0x72, 0x79, 0x00, 0x01}};

// Values above this size are answered by GetProps (and in table rows) as PT_ERROR
// MAPI_E_NOT_ENOUGH_MEMORY, as real providers do, so callers open them as streams.
inline constexpr std::size_t kDefaultMaxInlineSize = 32 * 1024;

// PR_DISPLAY_NAME_W is set by Create; PR_ENTRYID, PR_RECORD_KEY, PR_MDB_PROVIDER,
// PR_IPM_SUBTREE_ENTRYID, PR_OBJECT_TYPE and PR_STORE_SUPPORT_MASK are computed unless set.
class Store : public PropHolder<Store>, public std::enable_shared_from_this<Store> {
 public:
  static std::shared_ptr<Store> Create(std::u16string displayName);
  ~Store();

  // The top of the folder tree: PR_IPM_SUBTREE_ENTRYID names it, and OpenEntry without an entry
  // id opens it. Its display name is "Top of Personal Folders".
  Folder& Root() { return *root_; }

  ABContainer& AddABContainer(std::u16string displayName);
  std::size_t ABContainerCount() const { return abContainers_.size(); }
  ABContainer& ABContainerAt(std::size_t index) { return *abContainers_.at(index); }

  // 16 bytes, unique per store of the process unless set; part of every entry id of the store.
  const MAPIUID& RecordKey() const { return recordKey_; }
  void SetRecordKey(const MAPIUID& key) { recordKey_ = key; }
  // Flags bytes, record key and the store's own node id.
  Bytes EntryId() const;

  // The provider UID of PR_MDB_PROVIDER and of the session's store table. Without one set, a
  // store registered under a path reports MSPST_PROVIDER_UID and any other kMemoryProviderUid.
  void SetProviderUid(const MAPIUID& uid) { providerUid_ = uid; }
  const std::optional<MAPIUID>& ExplicitProviderUid() const { return providerUid_; }

  // A protected store: configuring its service with SERVICE_UI_ALLOWED asks the host
  // (AskPassword) up to three times; cancel gives MAPI_E_USER_CANCEL, three wrong answers
  // MAPI_E_LOGON_FAILED, and a logon of a service not configured so fails.
  void SetPassword(std::u16string password) { password_ = std::move(password); }
  bool HasPassword() const { return password_.has_value(); }
  bool CheckPassword(const std::u16string& answer) const { return password_ && *password_ == answer; }

  void SetMaxInlineSize(std::size_t bytes) { maxInline_ = bytes; }
  std::size_t MaxInlineSize() const { return maxInline_; }

  // A new IMsgStore over this store (PR_MDB_PROVIDER as above for a store not under a path).
  ComPtr<IMsgStore> Open();
  ComPtr<IMsgStore> Open(const MAPIUID& providerUid);

  // Named properties: the id of a name (0x8000 up, in order of first use). PS_MAPI names with
  // a numeric id are that id itself, as MAPI maps them.
  ULONG NamedId(const GUID& propertySet, const PropName& name);
  // Without making one: 0 when the name has no id.
  ULONG FindNamedId(const GUID& propertySet, const PropName& name) const;
  NameMap& Names() { return *names_; }

  // For the builders and the provider's objects: node ids and the objects they name.
  ULONG NewNodeId(ULONG nodeType);
  void IndexNode(ULONG nodeId, Folder* folder) { folders_[nodeId] = folder; }
  void IndexNode(ULONG nodeId, Message* message) { messages_[nodeId] = message; }
  void IndexNode(ULONG nodeId, ABContainer* container) { containers_[nodeId] = container; }
  void IndexNode(ULONG nodeId, MailUser* user) { users_[nodeId] = user; }
  Folder* FindFolder(ULONG nodeId) const;
  Message* FindMessage(ULONG nodeId) const;
  ABContainer* FindABContainer(ULONG nodeId) const;
  MailUser* FindMailUser(ULONG nodeId) const;

 private:
  explicit Store(std::u16string displayName);

  MAPIUID recordKey_{};
  std::optional<MAPIUID> providerUid_;
  std::optional<std::u16string> password_;
  std::size_t maxInline_ = kDefaultMaxInlineSize;
  std::unique_ptr<NameMap> names_;
  ULONG nextNode_ = 0x1000;  // above the fixed ids (kRootNodeId is 0x401 << 5 | 2)
  std::map<ULONG, Folder*> folders_;
  std::map<ULONG, Message*> messages_;
  std::map<ULONG, ABContainer*> containers_;
  std::map<ULONG, MailUser*> users_;
  std::unique_ptr<Folder> root_;
  std::vector<std::unique_ptr<ABContainer>> abContainers_;
};

}  // namespace Morwick::platform::memory
