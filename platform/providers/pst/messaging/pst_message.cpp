#include "platform/providers/pst/messaging/pst_message.h"

#include <algorithm>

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
  // `nid` 0: an embedded message, which has no ids of its own.
  // The context by reference: each move of a context moves its node.
  Message(std::shared_ptr<const StoreContext> store, PropertyContext&& pc, LoadedProps props, std::uint32_t nid)
      : PropObject(std::move(store), std::move(props)), nid_(nid) {
    pc_ = std::move(pc);
    // The table read here is the one GetAttachmentTable answers from. A damaged table had rows:
    // the message is taken to have attachments, which its writer then counts as lost.
    DeriveHasAttach(props_.bag, [this] {
      const auto& table = Attachments();
      return table ? table->RowCount() : attachmentsDamaged_ ? 1 : 0;
    });
  }

  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) override {
    if (AsksForIds(tags)) AddIds();
    return PropObject::GetProps(tags, flags, count, values);
  }

  HRESULT GetAttachmentTable(ULONG, LPMAPITABLE* table) override {
    if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
    *table = nullptr;
    // Most messages have no attachment table at all: they share one empty table.
    const auto& attachments = Attachments();
    if (attachmentsDamaged_) return MAPI_E_CORRUPT_DATA;
    *table = attachments ? NewTable(store_, attachments, RowKind::kAttachment, props_.bag.CodePage())
                         : NewEmptyTable();
    return S_OK;
  }

  HRESULT GetRecipientTable(ULONG, LPMAPITABLE* table) override {
    if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
    *table = nullptr;
    try {
      // Made where it is handed on: assigned to an optional outside, it would move its node once more.
      auto recipients = OpenTableSubnode(MessageNode(), kRecipientTableNid);
      *table = recipients ? NewTable(store_, std::move(recipients), RowKind::kRecipient, props_.bag.CodePage())
                          : NewEmptyTable();
    } catch (const CorruptData&) {
      return MAPI_E_CORRUPT_DATA;
    }
    return S_OK;
  }

  HRESULT OpenAttach(ULONG number, LPCIID, ULONG, LPATTACH* out) override {
    if (out == nullptr) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    const auto& table = Attachments();
    if (attachmentsDamaged_) return MAPI_E_CORRUPT_DATA;
    if (!table || number >= table->RowCount()) return MAPI_E_NOT_FOUND;
    try {
      ByteVector scratch;
      auto node = MessageNode().Subnode(table->RowId(table->RowView(number, scratch)));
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

  LPSTREAM OpenStream(ULONG tag) override {
    if (IsIdTag(tag)) AddIds();
    return PropObject::OpenStream(tag);
  }

  static bool IsIdTag(ULONG tag) {
    const ULONG id = PROP_ID(tag);
    static_assert(PROP_ID(PR_PARENT_ENTRYID) < PROP_ID(PR_RECORD_KEY) && PROP_ID(PR_RECORD_KEY) < PROP_ID(PR_ENTRYID));
    // Asked of every tag of every GetProps: most lie outside the three ids' range.
    if (id < PROP_ID(PR_PARENT_ENTRYID) || id > PROP_ID(PR_ENTRYID)) return false;
    return id == PROP_ID(PR_ENTRYID) || id == PROP_ID(PR_RECORD_KEY) || id == PROP_ID(PR_PARENT_ENTRYID);
  }
  // A null list asks for every property.
  bool AsksForIds(const SPropTagArray* tags) const {
    if (idsAdded_ || nid_ == 0) return false;
    if (tags == nullptr) return true;
    return std::any_of(tags->aulPropTag, tags->aulPropTag + tags->cValues, IsIdTag);
  }
  // The entry ids are put in the bag only when a caller asks for one: an export opens the
  // message by its row's entry id and never asks again, and each id in the bag costs the heap
  // (and the parent a lookup in the node tree). A record key of the message's own wins over
  // the one made from its entry id.
  void AddIds() {
    if (idsAdded_ || nid_ == 0) return;
    idsAdded_ = true;
    props_.bag.Set(PR_ENTRYID, store_->EntryId(nid_));
    if (!props_.bag.Has(PR_RECORD_KEY)) props_.bag.Set(PR_RECORD_KEY, store_->EntryId(nid_));
    try {
      if (const auto entry = store_->db->FindNode(nid_); entry && entry->nidParent != 0)
        props_.bag.Set(PR_PARENT_ENTRYID, store_->EntryId(entry->nidParent));
    } catch (const CorruptData&) {
      // The message was found by this node's entry a moment ago; without it, no parent id.
    }
  }
  // Kept once read and shared with the tables it answers: a writer asks for the table more
  // than once, and again with every OpenAttach. Null for a table that is missing or damaged;
  // attachmentsDamaged_ tells the two apart.
  const std::shared_ptr<const TableContext>& Attachments() const {
    if (!attachmentsRead_) {
      attachmentsRead_ = true;
      try {
        if (auto table = OpenTableSubnode(MessageNode(), kAttachmentTableNid))
          attachments_ = std::make_shared<const TableContext>(std::move(*table));
      } catch (const CorruptData&) {
        attachmentsDamaged_ = true;
      }
    }
    return attachments_;
  }
  // The node the properties were read from, whose subnode tree is then read once.
  const Node& MessageNode() const { return pc_->GetNode(); }

  std::uint32_t nid_;
  bool idsAdded_ = false;
  mutable bool attachmentsRead_ = false;
  mutable bool attachmentsDamaged_ = false;
  mutable std::shared_ptr<const TableContext> attachments_;
};

}  // namespace

LPMESSAGE NewMessage(std::shared_ptr<const StoreContext> store, Node node, std::uint32_t nid) {
  try {
    return NewMessageFrom(std::move(store), PropertyContext(std::move(node)), nid);
  } catch (const CorruptData&) {
    return nullptr;
  }
}

LPMESSAGE NewMessageFrom(std::shared_ptr<const StoreContext> store, PropertyContext&& pc, std::uint32_t nid) {
  try {
    LoadedProps props = LoadProps(pc, ChooseCodePage(pc, store->codePage));
    DeriveBodies(pc, props);
    props.bag.Set(PR_OBJECT_TYPE, static_cast<std::int32_t>(MAPI_MESSAGE));
    return new Message(std::move(store), std::move(pc), std::move(props), nid);
  } catch (const CorruptData&) {
    return nullptr;
  }
}

}  // namespace Morwick::platform::pst
