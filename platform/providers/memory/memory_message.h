// Messages of a memory store, with their recipients and attachments; embedded messages are
// messages too.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mapi/unknown_impl.h"
#include "platform/providers/memory/memory_object.h"

namespace Morwick::platform::memory {

class Folder;
class Message;

// One row of a recipient table. Tables add PR_ROWID (its position) and PR_OBJECT_TYPE unless
// they are set.
class Recipient : public PropHolder<Recipient> {
 public:
  explicit Recipient(Store* store) : PropHolder(store) {}
  ULONG RowId() const { return rowId_; }

 private:
  friend class Message;
  ULONG rowId_ = 0;
};

// PR_ATTACH_NUM is the attachment's position among its message's attachments unless it is set;
// OpenAttach finds the attachment by that number. PR_ATTACH_SIZE is computed unless it is set.
class Attachment : public PropHolder<Attachment> {
 public:
  Attachment(Store* store, ULONG number);
  ~Attachment();

  ULONG Number() const;
  // PR_ATTACH_DATA_BIN; sets PR_ATTACH_METHOD to ATTACH_BY_VALUE unless a method is set.
  Attachment& SetData(Bytes data);
  // The same, served from a stream source (a value of any size).
  Attachment& SetDataStream(StreamSourcePtr source);
  // The message behind PR_ATTACH_DATA_OBJ (OpenProperty with IID_IMessage), made on first call;
  // sets PR_ATTACH_METHOD to ATTACH_EMBEDDED_MSG unless a method is set.
  Message& Embedded();
  bool HasEmbedded() const { return embedded_ != nullptr; }
  // The embedded message, or null; unlike Embedded() it neither makes one nor sets a method.
  Message* EmbeddedMessage() const { return embedded_.get(); }
  // An OLE object: its storage bytes are served by OpenProperty(PR_ATTACH_DATA_OBJ,
  // IID_IStream); sets PR_ATTACH_METHOD to ATTACH_OLE unless a method is set.
  Attachment& SetOle(StreamSourcePtr storage);

  // A new IAttach over this attachment (no "Open" fault is consulted).
  ComPtr<IAttach> Open();

 private:
  void DefaultMethod(ULONG method);
  ULONG number_;
  std::unique_ptr<Message> embedded_;
};

// PR_ENTRYID, PR_PARENT_ENTRYID, PR_RECORD_KEY (for messages in folders), PR_OBJECT_TYPE,
// PR_MESSAGE_SIZE and PR_HASATTACH are computed unless they are set.
class Message : public PropHolder<Message> {
 public:
  // `parent` is null for an embedded message; `nodeId` is 0 then.
  Message(Store* store, Folder* parent, ULONG nodeId);
  ~Message();

  Recipient& AddRecipient();
  // PR_RECIPIENT_TYPE (1 To, 2 Cc, 3 Bcc), PR_DISPLAY_NAME_W, PR_EMAIL_ADDRESS_W, PR_ADDRTYPE_W.
  Recipient& AddRecipient(ULONG recipientType, std::u16string displayName, std::u16string email,
                          std::u16string addrType = u"SMTP");
  Attachment& AddAttachment();
  // An ATTACH_BY_VALUE attachment with PR_ATTACH_LONG_FILENAME_W and its data.
  Attachment& AddAttachment(std::u16string fileName, Bytes data);

  std::size_t RecipientCount() const { return recipients_.size(); }
  Recipient& RecipientAt(std::size_t index) { return *recipients_.at(index); }
  std::size_t AttachmentCount() const { return attachments_.size(); }
  Attachment& AttachmentAt(std::size_t index) { return *attachments_.at(index); }
  // The attachment whose PR_ATTACH_NUM is `number`, or null.
  Attachment* FindAttachment(ULONG number);

  FaultPlan& RecipientTableFaults() { return *recipientTableFaults_; }
  FaultPlan& AttachmentTableFaults() { return *attachmentTableFaults_; }
  const std::shared_ptr<FaultPlan>& SharedRecipientTableFaults() const { return recipientTableFaults_; }
  const std::shared_ptr<FaultPlan>& SharedAttachmentTableFaults() const { return attachmentTableFaults_; }

  Folder* Parent() const { return parent_; }
  ULONG NodeId() const { return nodeId_; }
  bool IsEmbedded() const { return parent_ == nullptr; }
  // Flags bytes, store record key, node id; empty for an embedded message.
  Bytes EntryId() const;

  // A new IMessage over this message (no "Open" fault is consulted), e.g. for a writer test.
  ComPtr<IMessage> Open();

 private:
  Folder* parent_;
  ULONG nodeId_;
  std::vector<std::unique_ptr<Recipient>> recipients_;
  std::vector<std::unique_ptr<Attachment>> attachments_;
  std::shared_ptr<FaultPlan> recipientTableFaults_;
  std::shared_ptr<FaultPlan> attachmentTableFaults_;
};

}  // namespace Morwick::platform::memory
