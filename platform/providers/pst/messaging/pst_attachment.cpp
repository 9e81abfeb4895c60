/*
 * Serves one attachment as a MAPI object. LoadProps runs once at creation, while the embedded
 * message or OLE storage is looked up only when a caller opens it. Both openings go through
 * ObjectNode, which needs the property context kept from construction. A CorruptData met on the
 * way becomes an error code or a null pointer instead of leaving as an exception.
 */
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_objects.h"
#include "platform/providers/pst/messaging/pst_prop_object.h"
#include "platform/providers/pst/messaging/pst_stream.h"

namespace Morwick::platform::pst {
namespace {

// An id without a type: the binary and the object form of the data share it, so the type is
// checked separately.
constexpr std::uint16_t kAttachDataId = 0x3701;

class Attachment final : public PropObject<IAttach> {
 public:
  Attachment(std::shared_ptr<const StoreContext> store, PropertyContext pc, LoadedProps props)
      : PropObject(std::move(store), std::move(props)) {
    // Inherited, but not taken by the base's constructor, so it is set here.
    pc_ = std::move(pc);
  }

 protected:
  // An embedded message is the subnode that the attachment's object value names.
  HRESULT OpenObject(ULONG tag, REFIID riid, LPUNKNOWN* out) override {
    if (PROP_ID(tag) != kAttachDataId || !(riid == IID_IMessage)) return MAPI_E_INTERFACE_NOT_SUPPORTED;
    try {
      auto node = ObjectNode();
      if (!node) return MAPI_E_NOT_FOUND;
      LPMESSAGE message = NewMessage(store_, std::move(*node), 0);
      if (message == nullptr) return MAPI_E_CORRUPT_DATA;
      *out = message;
      return S_OK;
    } catch (const CorruptData&) {
      return MAPI_E_CORRUPT_DATA;
    }
  }

  // An OLE object's storage is the data of that subnode, read as a stream.
  LPSTREAM OpenStream(ULONG tag) override {
    if (PROP_ID(tag) != kAttachDataId || PROP_TYPE(tag) != PT_OBJECT) return PropObject::OpenStream(tag);
    try {
      auto node = ObjectNode();
      return node ? NewNodeStream(std::move(*node)) : nullptr;
    } catch (const CorruptData&) {
      return nullptr;
    }
  }

 private:
  std::optional<Node> ObjectNode() const {
    const PcEntry* entry = pc_->Find(kAttachDataId);
    if (entry == nullptr || entry->type != PT_OBJECT) return std::nullopt;
    // The value starts with the subnode's id, low byte first: 25 80 00 00 names subnode 0x8025.
    const ByteVector value = pc_->Value(*entry);
    return pc_->GetNode().Subnode(Le32(value, 0));
  }

  bool Answers(REFIID riid) const override { return riid == IID_IAttachment || riid == IID_IMAPIProp; }
};

}  // namespace

LPATTACH NewAttachment(std::shared_ptr<const StoreContext> store, Node node, ULONG codePage, ULONG number) {
  try {
    PropertyContext pc(std::move(node));
    // Has to run before pc is moved into the attachment below.
    LoadedProps props = LoadProps(pc, codePage);
    // The number is the caller's, not one read from the node.
    props.bag.Set(PR_ATTACH_NUM, static_cast<std::int32_t>(number));
    props.bag.Set(PR_OBJECT_TYPE, static_cast<std::int32_t>(MAPI_ATTACH));
    return new Attachment(std::move(store), std::move(pc), std::move(props));
  } catch (const CorruptData&) {
    return nullptr;
  }
}

}  // namespace Morwick::platform::pst
