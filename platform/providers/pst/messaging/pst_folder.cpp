#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_objects.h"
#include "platform/providers/pst/messaging/pst_prop_object.h"
#include "platform/providers/pst/messaging/pst_tables.h"

namespace Morwick::platform::pst {
namespace {

class Folder final : public PropObject<IMAPIFolder> {
 public:
  Folder(std::shared_ptr<const StoreContext> store, std::uint32_t nid, PropertyContext pc, LoadedProps props)
      : PropObject(std::move(store), std::move(props)), nid_(nid) {
    pc_ = std::move(pc);
  }

  HRESULT GetContentsTable(ULONG flags, LPMAPITABLE* table) override {
    if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
    std::uint32_t type = (flags & MAPI_ASSOCIATED) ? kNidAssociatedContentsTable : kNidContentsTable;
    // A search folder lists its results in a table of its own kind.
    if (NidTypeOf(nid_) == kNidSearchFolder && type == kNidContentsTable) type = kNidSearchContentsTable;
    auto contents = OpenTableNode(store_->db, RelatedNid(nid_, type));
    // A search folder's results belong to other folders; a folder's own messages name it as
    // their parent, which finds them when its table lost their rows.
    std::optional<ChildRows> rows;
    if (NidTypeOf(nid_) == kNidNormalFolder)
      rows = PlanChildRows(*store_, nid_, {type == kNidContentsTable ? kNidMessage : kNidAssociatedMessage}, contents);
    *table = NewTable(store_, std::move(contents), RowKind::kMessage, props_.bag.CodePage(), std::move(rows));
    return S_OK;
  }

  HRESULT GetHierarchyTable(ULONG, LPMAPITABLE* table) override {
    if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
    // Subfolders too name their parent: the node tree finds those a damaged table lost.
    auto hierarchy = OpenTableNode(store_->db, RelatedNid(nid_, kNidHierarchyTable));
    auto rows = PlanChildRows(*store_, nid_, {kNidNormalFolder, kNidSearchFolder}, hierarchy);
    *table = NewTable(store_, std::move(hierarchy), RowKind::kFolder, props_.bag.CodePage(), std::move(rows));
    return S_OK;
  }

  HRESULT OpenEntry(ULONG cb, LPENTRYID entryId, LPCIID, ULONG, ULONG* type, LPUNKNOWN* out) override {
    return OpenStoreEntry(store_, cb, entryId, type, out);
  }

 private:
  bool Answers(REFIID riid) const override {
    return riid == IID_IMAPIFolder || riid == IID_IMAPIContainer || riid == IID_IMAPIProp;
  }

  std::uint32_t nid_;
};

}  // namespace

LPMAPIFOLDER NewFolder(std::shared_ptr<const StoreContext> store, std::uint32_t nid) {
  try {
    const auto entry = store->db->FindNode(nid);
    if (!entry) return nullptr;
    PropertyContext pc(Node(store->db, entry->bidData, entry->bidSub));
    LoadedProps props = LoadProps(pc, store->codePage != 0 ? store->codePage : 1252);
    props.bag.Set(PR_ENTRYID, store->EntryId(nid));
    props.bag.Set(PR_RECORD_KEY, store->EntryId(nid));
    props.bag.Set(PR_OBJECT_TYPE, static_cast<std::int32_t>(MAPI_FOLDER));
    if (entry->nidParent != 0 && entry->nidParent != nid) props.bag.Set(PR_PARENT_ENTRYID, store->EntryId(entry->nidParent));
    return new Folder(std::move(store), nid, std::move(pc), std::move(props));
  } catch (const CorruptData&) {
    return nullptr;
  }
}

}  // namespace Morwick::platform::pst
