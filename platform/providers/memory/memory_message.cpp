/*
 * Builds messages with their recipients and attachments. A message owns both lists and numbers
 * their entries by position; an attachment holds bytes, a stream, an OLE storage or an embedded
 * message, and each of these setters supplies a matching attach method if none is set yet.
 * Messages and attachments are opened as new MAPI objects that keep the store alive.
 */
#include "platform/providers/memory/memory_message.h"

#include "platform/providers/memory/entry_ids.h"
#include "platform/providers/memory/mapi_objects.h"
#include "platform/providers/memory/memory_store.h"

namespace Morwick::platform::memory {

Attachment::Attachment(Store* store, ULONG number) : PropHolder(store), number_(number) {}

Attachment::~Attachment() = default;

// A PR_ATTACH_NUM that was set wins over the position, but only if it holds a 32-bit integer; with
// another type the position is used.
ULONG Attachment::Number() const {
  const StoredProp* set = Props().Find(PR_ATTACH_NUM);
  if (set != nullptr && std::holds_alternative<std::int32_t>(set->data))
    return static_cast<ULONG>(std::get<std::int32_t>(set->data));
  return number_;
}

// A method that is already there stays, so a caller may set an unusual one before or after the
// content. It also means that the first content setter decides: SetData followed by SetOle keeps
// ATTACH_BY_VALUE.
void Attachment::DefaultMethod(ULONG method) {
  if (!Props().Has(PR_ATTACH_METHOD)) Set(PR_ATTACH_METHOD, method);
}

Attachment& Attachment::SetData(Bytes data) {
  Set(PR_ATTACH_DATA_BIN, std::move(data));
  DefaultMethod(ATTACH_BY_VALUE);
  return *this;
}

Attachment& Attachment::SetDataStream(StreamSourcePtr source) {
  SetStream(PR_ATTACH_DATA_BIN, std::move(source));
  DefaultMethod(ATTACH_BY_VALUE);
  return *this;
}

Message& Attachment::Embedded() {
  // Made on the first call and returned again by later ones. It has no parent folder and takes no
  // node id from the store, so it is not indexed and is reached through its attachment.
  if (!embedded_) embedded_ = std::make_unique<Message>(&OwnerStore(), nullptr, 0);
  DefaultMethod(ATTACH_EMBEDDED_MSG);
  return *embedded_;
}

Attachment& Attachment::SetOle(StreamSourcePtr storage) {
  SetStream(PR_ATTACH_DATA_OBJ, std::move(storage));
  DefaultMethod(ATTACH_OLE);
  return *this;
}

ComPtr<IAttach> Attachment::Open() {
  return ComPtr<IAttach>(NewAttachObject(OwnerStore().shared_from_this(), this));
}

Message::Message(Store* store, Folder* parent, ULONG nodeId)
    : PropHolder(store),
      parent_(parent),
      nodeId_(nodeId),
      recipientTableFaults_(std::make_shared<FaultPlan>()),
      attachmentTableFaults_(std::make_shared<FaultPlan>()) {}

Message::~Message() = default;

Recipient& Message::AddRecipient() {
  recipients_.push_back(std::make_unique<Recipient>(&OwnerStore()));
  // The size is read after the push, so the first recipient gets row id 0 and the second gets 1.
  recipients_.back()->rowId_ = static_cast<ULONG>(recipients_.size() - 1);
  return *recipients_.back();
}

Recipient& Message::AddRecipient(ULONG recipientType, std::u16string displayName,
                                 std::u16string email, std::u16string addrType) {
  return AddRecipient()
      .Set(PR_RECIPIENT_TYPE, recipientType)
      .Set(PR_DISPLAY_NAME_W, std::move(displayName))
      .Set(PR_EMAIL_ADDRESS_W, std::move(email))
      .Set(PR_ADDRTYPE_W, std::move(addrType));
}

Attachment& Message::AddAttachment() {
  // The size is read before the push, which gives the first attachment number 0.
  attachments_.push_back(std::make_unique<Attachment>(&OwnerStore(), static_cast<ULONG>(attachments_.size())));
  return *attachments_.back();
}

Attachment& Message::AddAttachment(std::u16string fileName, Bytes data) {
  return AddAttachment().Set(PR_ATTACH_LONG_FILENAME_W, std::move(fileName)).SetData(std::move(data));
}

// Goes by Number(), so an attachment with PR_ATTACH_NUM set to 7 is found under 7 and not under
// its position. If two share a number, the one added first is returned.
Attachment* Message::FindAttachment(ULONG number) {
  for (auto& attachment : attachments_)
    if (attachment->Number() == number) return attachment.get();
  return nullptr;
}

Bytes Message::EntryId() const {
  // An embedded message has no node of its own that an entry id could name, so the answer is
  // empty.
  if (IsEmbedded()) return {};
  return MakeEntryId(OwnerStore().RecordKey(), nodeId_);
}

ComPtr<IMessage> Message::Open() {
  return ComPtr<IMessage>(NewMessageObject(OwnerStore().shared_from_this(), this));
}

}  // namespace Morwick::platform::memory
