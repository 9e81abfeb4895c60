#include "platform/providers/pst/messaging/pst_message.h"

#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/ltp/pst_text.h"
#include "platform/providers/pst/messaging/pst_has_attach.h"
#include "platform/providers/pst/messaging/pst_message_body.h"
#include "platform/providers/pst/messaging/pst_objects.h"
#include "platform/providers/pst/messaging/pst_prop_object.h"
#include "platform/providers/pst/messaging/pst_tables.h"

namespace Morwick::platform::pst {
namespace {

class Message final : public PropObject<IMessage> {
 public:
  Message(std::shared_ptr<const StoreContext> store, PropertyContext pc, LoadedProps props)
      : PropObject(std::move(store), std::move(props)) {
    pc_ = std::move(pc);
  }

  HRESULT GetAttachmentTable(ULONG, LPMAPITABLE* table) override {
    if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
    *table = NewTable(store_, Attachments(), RowKind::kAttachment, props_.bag.CodePage());
    return S_OK;
  }

  HRESULT GetRecipientTable(ULONG, LPMAPITABLE* table) override {
    if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
    *table = NewTable(store_, OpenTableSubnode(MessageNode(), kRecipientTableNid), RowKind::kRecipient,
                      props_.bag.CodePage());
    return S_OK;
  }

  HRESULT OpenAttach(ULONG number, LPCIID, ULONG, LPATTACH* out) override {
    if (out == nullptr) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    const auto& table = Attachments();
    if (!table || number >= table->RowCount()) return MAPI_E_NOT_FOUND;
    try {
      const ByteVector row = table->Row(number);
      auto node = MessageNode().Subnode(table->RowId(row));
      if (!node) return MAPI_E_NOT_FOUND;
      LPATTACH attach = NewAttachment(store_, std::move(*node), props_.bag.CodePage(), number);
      if (attach == nullptr) return MAPI_E_CORRUPT_DATA;
      *out = attach;
      return S_OK;
    } catch (const CorruptData&) {
      return MAPI_E_CORRUPT_DATA;
    }
  }

 private:
  bool Answers(REFIID riid) const override { return riid == IID_IMessage || riid == IID_IMAPIProp; }
  // Kept once read: the table is asked for again by every OpenAttach.
  const std::optional<TableContext>& Attachments() const {
    if (!attachments_) attachments_ = OpenTableSubnode(MessageNode(), kAttachmentTableNid);
    return *attachments_;
  }
  // The node the properties were read from, whose subnode tree is then read once.
  const Node& MessageNode() const { return pc_->GetNode(); }

  mutable std::optional<std::optional<TableContext>> attachments_;
};

}  // namespace

LPMESSAGE NewMessage(std::shared_ptr<const StoreContext> store, Node node, std::uint32_t nid) {
  try {
    return NewMessageFrom(std::move(store), PropertyContext(std::move(node)), nid);
  } catch (const CorruptData&) {
    return nullptr;
  }
}

LPMESSAGE NewMessageFrom(std::shared_ptr<const StoreContext> store, PropertyContext pc, std::uint32_t nid) {
  try {
    LoadedProps props = LoadProps(pc, ChooseCodePage(pc, store->codePage));
    DeriveBodies(pc, props);
    DeriveHasAttach(pc.GetNode(), props.bag);
    props.bag.Set(PR_OBJECT_TYPE, static_cast<std::int32_t>(MAPI_MESSAGE));
    if (nid != 0) {
      props.bag.Set(PR_ENTRYID, store->EntryId(nid));
      if (!props.bag.Has(PR_RECORD_KEY)) props.bag.Set(PR_RECORD_KEY, store->EntryId(nid));
      if (const auto entry = store->db->FindNode(nid); entry && entry->nidParent != 0)
        props.bag.Set(PR_PARENT_ENTRYID, store->EntryId(entry->nidParent));
    }
    return new Message(std::move(store), std::move(pc), std::move(props));
  } catch (const CorruptData&) {
    return nullptr;
  }
}

}  // namespace Morwick::platform::pst
