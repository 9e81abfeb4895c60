/*
 * Builds the properties that a client sees for each kind of object in the memory store. Every
 * ViewOf follows the same steps: it creates a ViewBuilder over the object with the wanted ids and
 * the store's inline limit, offers derived values as lambdas, and takes the finished view.
 * MessageSize and AttachmentSize call each other, so embedded messages are counted at any depth.
 * The lambdas capture by reference, so they must not outlive the call that made them.
 */
#include "platform/providers/memory/computed_props.h"

#include <algorithm>
#include <limits>

#include "platform/providers/memory/entry_ids.h"
#include "platform/providers/memory/memory_tags.h"
#include "platform/providers/memory/prop_types.h"

namespace Morwick::platform::memory {
namespace {

// Counts only what is stored, not computed properties, so asking for a size never leads back to
// itself. A stream adds the size its source reports and is not read.
std::uint64_t OwnSize(const ObjectData& object) {
  std::uint64_t total = 0;
  for (ULONG tag : object.Props().Tags()) total += ValueSize(object.Props().Find(tag)->data);
  for (const auto& [id, stream] : object.Streams()) total += stream.source->Size();
  return total;
}

// PT_LONG sizes stop at the largest value they can hold.
std::int32_t AsLong(std::uint64_t size) {
  // A total of 3,000,000,000 is reported as 2,147,483,647; a plain cast would turn it negative.
  return static_cast<std::int32_t>(std::min<std::uint64_t>(size, std::numeric_limits<std::int32_t>::max()));
}

// Keeps everything after the first four bytes, so 20 bytes remain of a 24-byte id. The id must
// have at least four bytes, or the range would start beyond its end.
Bytes RecordKeyOf(const Bytes& entryId) { return Bytes(entryId.begin() + 4, entryId.end()); }

Bytes UidBytes(const MAPIUID& uid) { return Bytes(std::begin(uid.ab), std::end(uid.ab)); }

bool IsRead(Message& message) {
  const StoredProp* flags = message.Props().Find(PR_MESSAGE_FLAGS);
  // A message with no flags, or with flags stored as another type, counts as unread. The type test
  // must come before std::get, which throws on a mismatch.
  return flags != nullptr && std::holds_alternative<std::int32_t>(flags->data) &&
         (static_cast<ULONG>(std::get<std::int32_t>(flags->data)) & MSGFLAG_READ) != 0;
}

// Looks at every message of this folder on each call and does not enter subfolders.
std::int32_t UnreadCount(Folder& folder) {
  std::int32_t unread = 0;
  for (std::size_t i = 0; i < folder.MessageCount(); ++i) unread += IsRead(folder.MessageAt(i)) ? 0 : 1;
  return unread;
}

}  // namespace

std::uint64_t MessageSize(Message& message) {
  std::uint64_t total = OwnSize(message);
  for (std::size_t i = 0; i < message.RecipientCount(); ++i) total += OwnSize(message.RecipientAt(i));
  for (std::size_t i = 0; i < message.AttachmentCount(); ++i) total += AttachmentSize(message.AttachmentAt(i));
  return total;
}

std::uint64_t AttachmentSize(Attachment& attachment) {
  // An attachment with 100 bytes of its own and an embedded message of 50 gives 150. HasEmbedded
  // is tested first because EmbeddedMessage is dereferenced.
  return OwnSize(attachment) + (attachment.HasEmbedded() ? MessageSize(*attachment.EmbeddedMessage()) : 0);
}

PropView ViewOf(Store& store, const MAPIUID& providerUid, const WantedIds* wanted, ViewFor purpose) {
  ViewBuilder view(store, wanted, store.MaxInlineSize(), purpose);
  view.Computed(PR_ENTRYID, [&] { return store.EntryId(); });
  view.Computed(PR_RECORD_KEY, [&] { return UidBytes(store.RecordKey()); });
  // The provider's uid is the one value here that the caller supplies and that is not read from
  // the store.
  view.Computed(PR_MDB_PROVIDER, [&] { return UidBytes(providerUid); });
  view.Computed(PR_IPM_SUBTREE_ENTRYID, [&] { return store.Root().EntryId(); });
  view.Computed(PR_OBJECT_TYPE, [] { return static_cast<std::int32_t>(MAPI_STORE); });
  view.Computed(PR_STORE_SUPPORT_MASK, [] { return static_cast<std::int32_t>(kStoreSupportMask); });
  return view.Take();
}

PropView ViewOf(Folder& folder, const WantedIds* wanted, ViewFor purpose) {
  ViewBuilder view(folder, wanted, folder.OwnerStore().MaxInlineSize(), purpose);
  view.Computed(PR_ENTRYID, [&] { return folder.EntryId(); });
  // A folder without a parent names itself as its parent, so the property has a value at the root
  // too.
  view.Computed(PR_PARENT_ENTRYID, [&] { return (folder.Parent() ? *folder.Parent() : folder).EntryId(); });
  view.Computed(PR_RECORD_KEY, [&] { return RecordKeyOf(folder.EntryId()); });
  view.Computed(PR_OBJECT_TYPE, [] { return static_cast<std::int32_t>(MAPI_FOLDER); });
  view.Computed(PR_FOLDER_TYPE, [] { return static_cast<std::int32_t>(kFolderGeneric); });
  view.Computed(PR_CONTENT_COUNT, [&] { return static_cast<std::int32_t>(folder.MessageCount()); });
  // Passed as a lambda so that the walk over the messages can be skipped when the folder stores a
  // count of its own.
  view.Computed(PR_CONTENT_UNREAD, [&] { return UnreadCount(folder); });
  view.Computed(kTagAssocContentCount, [&] { return static_cast<std::int32_t>(folder.AssociatedCount()); });
  view.Computed(PR_SUBFOLDERS, [&] { return folder.FolderCount() != 0; });
  return view.Take();
}

PropView ViewOf(Message& message, const WantedIds* wanted, ViewFor purpose) {
  ViewBuilder view(message, wanted, message.OwnerStore().MaxInlineSize(), purpose);
  // An embedded message hangs on an attachment and not in a folder, so these three are left out
  // and a request for its entry id ends in MAPI_E_NOT_FOUND. The test also guards the dereference
  // of Parent() below.
  if (!message.IsEmbedded()) {
    view.Computed(PR_ENTRYID, [&] { return message.EntryId(); });
    view.Computed(PR_PARENT_ENTRYID, [&] { return message.Parent()->EntryId(); });
    view.Computed(PR_RECORD_KEY, [&] { return RecordKeyOf(message.EntryId()); });
  }
  view.Computed(PR_OBJECT_TYPE, [] { return static_cast<std::int32_t>(MAPI_MESSAGE); });
  // The sum is made in 64 bits and capped only here, so large attachments cannot wrap it on the
  // way.
  view.Computed(PR_MESSAGE_SIZE, [&] { return AsLong(MessageSize(message)); });
  view.Computed(PR_HASATTACH, [&] { return message.AttachmentCount() != 0; });
  return view.Take();
}

PropView ViewOf(Attachment& attachment, const WantedIds* wanted, ViewFor purpose) {
  ViewBuilder view(attachment, wanted, attachment.OwnerStore().MaxInlineSize(), purpose);
  view.Computed(PR_ATTACH_NUM, [&] { return static_cast<std::int32_t>(attachment.Number()); });
  view.Computed(PR_OBJECT_TYPE, [] { return static_cast<std::int32_t>(MAPI_ATTACH); });
  view.Computed(PR_ATTACH_SIZE, [&] { return AsLong(AttachmentSize(attachment)); });
  // Announces the property without a value; the message itself is opened through OpenProperty.
  if (attachment.HasEmbedded()) view.Object(PR_ATTACH_DATA_OBJ);
  return view.Take();
}

PropView ViewOf(Recipient& recipient, const WantedIds* wanted, ViewFor purpose) {
  ViewBuilder view(recipient, wanted, recipient.OwnerStore().MaxInlineSize(), purpose);
  view.Computed(PR_ROWID, [&] { return static_cast<std::int32_t>(recipient.RowId()); });
  view.Computed(PR_OBJECT_TYPE, [] { return static_cast<std::int32_t>(MAPI_MAILUSER); });
  return view.Take();
}

PropView ViewOf(ABContainer& container, const WantedIds* wanted, ViewFor purpose) {
  ViewBuilder view(container, wanted, container.OwnerStore().MaxInlineSize(), purpose);
  view.Computed(PR_ENTRYID, [&] { return container.EntryId(); });
  view.Computed(PR_OBJECT_TYPE, [] { return static_cast<std::int32_t>(MAPI_ABCONT); });
  view.Computed(PR_CONTENT_COUNT, [&] { return static_cast<std::int32_t>(container.MailUserCount()); });
  view.Computed(PR_SUBFOLDERS, [&] { return container.ContainerCount() != 0; });
  // The sub-container bit uses the same test as PR_SUBFOLDERS above, so the two computed answers
  // agree. Change them together.
  view.Computed(PR_CONTAINER_FLAGS, [&] {
    return static_cast<std::int32_t>(kAbRecipients | kAbUnmodifiable |
                                     (container.ContainerCount() != 0 ? kAbSubcontainers : 0));
  });
  return view.Take();
}

PropView ViewOf(MailUser& user, const WantedIds* wanted, ViewFor purpose) {
  ViewBuilder view(user, wanted, user.OwnerStore().MaxInlineSize(), purpose);
  view.Computed(PR_ENTRYID, [&] { return user.EntryId(); });
  view.Computed(PR_OBJECT_TYPE, [] { return static_cast<std::int32_t>(MAPI_MAILUSER); });
  view.Computed(kTagDisplayType, [] { return static_cast<std::int32_t>(kDisplayTypeMailUser); });
  // The computed subject takes over the type of the stored name, so that tag and data match: a
  // name found as PT_STRING8 gives a PT_STRING8 subject. Without a display name no subject is
  // offered. The lambda refers to name, which ends with this statement, so it relies on Computed
  // running it before returning.
  if (const StoredProp* name = user.Props().Find(PR_DISPLAY_NAME_W))
    view.Computed(CHANGE_PROP_TYPE(PR_NORMALIZED_SUBJECT_W, PROP_TYPE(name->tag)), [&] { return name->data; });
  return view.Take();
}

}  // namespace Morwick::platform::memory
