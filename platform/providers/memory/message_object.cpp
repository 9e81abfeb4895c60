// IMessage and IAttach over the messages and attachments of a memory store.
#include "platform/providers/memory/computed_props.h"
#include "platform/providers/memory/entry_open.h"
#include "platform/providers/memory/memory_tags.h"
#include "platform/providers/memory/prop_object.h"
#include "platform/providers/memory/row_sources.h"

namespace Morwick::platform::memory {
namespace {

// The methods here check in one order: an injected fault, the out pointer, the flags, and only
// then the message itself. An injected code that is not a failure does not stop the call; it is
// carried along to the result.
class MessageObject final : public PropObject<IMessage, Message> {
 public:
  using PropObject::PropObject;

  HRESULT GetAttachmentTable(ULONG ulFlags, LPMAPITABLE* lppTable) override {
    const HRESULT injected = CheckFault(Faults(), "GetAttachmentTable");
    if (FAILED(injected)) return injected;
    if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
    if (HRESULT hr = CheckTableFlags(ulFlags); FAILED(hr)) return hr;
    // The list is fixed at this point, so an attachment added to the message later does not show
    // up in a table already handed out.
    std::vector<Attachment*> attachments;
    for (std::size_t i = 0; i < node_->AttachmentCount(); ++i) attachments.push_back(&node_->AttachmentAt(i));
    // The table gets a fault set of its own, apart from the message's Faults checked above, so a
    // test can let this call succeed and a later table call fail.
    return WithInjected(HandTable(store_, std::move(attachments), DefaultColumns(kAttachmentColumns, ulFlags),
                                  node_->SharedAttachmentTableFaults(), lppTable),
                        injected);
  }

  HRESULT GetRecipientTable(ULONG ulFlags, LPMAPITABLE* lppTable) override {
    const HRESULT injected = CheckFault(Faults(), "GetRecipientTable");
    if (FAILED(injected)) return injected;
    if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
    if (HRESULT hr = CheckTableFlags(ulFlags); FAILED(hr)) return hr;
    std::vector<Recipient*> recipients;
    for (std::size_t i = 0; i < node_->RecipientCount(); ++i) recipients.push_back(&node_->RecipientAt(i));
    return WithInjected(HandTable(store_, std::move(recipients), DefaultColumns(kRecipientColumns, ulFlags),
                                  node_->SharedRecipientTableFaults(), lppTable),
                        injected);
  }

  HRESULT OpenAttach(ULONG ulAttachmentNum, LPCIID lpInterface, ULONG ulFlags, LPATTACH* lppAttach) override {
    const HRESULT injected = CheckFault(Faults(), "OpenAttach");
    if (FAILED(injected)) return injected;
    if (lppAttach == nullptr) return MAPI_E_INVALID_PARAMETER;
    if (HRESULT hr = CheckOpenFlags(ulFlags); FAILED(hr)) return hr;
    // A null interface id accepts the default. The interface is checked before the number, so a
    // wrong interface with an unknown number gives MAPI_E_INTERFACE_NOT_SUPPORTED and not
    // MAPI_E_NOT_FOUND.
    if (lpInterface != nullptr && !AnswersAttachment(*lpInterface)) return MAPI_E_INTERFACE_NOT_SUPPORTED;
    Attachment* attachment = node_->FindAttachment(ulAttachmentNum);
    if (attachment == nullptr) return MAPI_E_NOT_FOUND;
    // This fault belongs to the one attachment, so a test can refuse it while its neighbours still
    // open. The out pointer is written only after this last check and stays untouched on every
    // failure.
    if (HRESULT refused = attachment->Faults().Check("Open"); FAILED(refused)) return refused;
    *lppAttach = NewAttachObject(store_, attachment);
    // Not S_OK, so that an injected warning reaches the caller together with the opened object.
    return injected;
  }

 protected:
  bool Answers(REFIID riid) const override { return AnswersMessage(riid); }
  PropView View(const WantedIds* wanted, ViewFor purpose) override { return ViewOf(*node_, wanted, purpose); }
};

class AttachObject final : public PropObject<IAttach, Attachment> {
 public:
  using PropObject::PropObject;

 protected:
  bool Answers(REFIID riid) const override { return AnswersAttachment(riid); }
  PropView View(const WantedIds* wanted, ViewFor purpose) override { return ViewOf(*node_, wanted, purpose); }

  // PR_ATTACH_DATA_OBJ of an embedded-message attachment opens as the message.
  HRESULT OpenObject(ULONG tag, REFIID iid, LPUNKNOWN* out) override {
    // Ids are compared without their types, so the type the caller put in the tag does not matter.
    if (!(iid == IID_IMessage) || PROP_ID(tag) != PROP_ID(PR_ATTACH_DATA_OBJ))
      return MAPI_E_INTERFACE_NOT_SUPPORTED;
    Message* embedded = node_->EmbeddedMessage();
    // An attachment without an embedded message and a property dropped by a fault look the same to
    // the caller.
    if (embedded == nullptr || node_->Faults().Dropped(tag)) return MAPI_E_NOT_FOUND;
    // The embedded message can refuse by its own "Open" fault, as an attachment does in
    // OpenAttach.
    if (HRESULT refused = embedded->Faults().Check("Open"); FAILED(refused)) return refused;
    *out = NewMessageObject(store_, embedded);
    return S_OK;
  }
};

}  // namespace

// The node is a plain pointer into the store, so the object takes a shared_ptr to the store to
// keep the node alive.
IMessage* NewMessageObject(std::shared_ptr<Store> store, Message* message) {
  return new MessageObject(std::move(store), message);
}

IAttach* NewAttachObject(std::shared_ptr<Store> store, Attachment* attachment) {
  return new AttachObject(std::move(store), attachment);
}

}  // namespace Morwick::platform::memory
