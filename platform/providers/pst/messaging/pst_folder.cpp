#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_folder_row.h"
#include "platform/providers/pst/messaging/pst_message.h"
#include "platform/providers/pst/messaging/pst_objects.h"
#include "platform/providers/pst/messaging/pst_prop_object.h"
#include "platform/providers/pst/messaging/pst_tables.h"

namespace Morwick::platform::pst {
namespace {

class Folder final : public PropObject<IMAPIFolder> {
 public:
  Folder(std::shared_ptr<const StoreContext> store, std::uint32_t nid, std::optional<PropertyContext> pc,
         LoadedProps props)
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
    // Known only from its parent's row, it still has that row's count of what it held.
    if (!pc_ && !contents && type == kNidContentsTable && NidTypeOf(nid_) == kNidNormalFolder)
      rows = AtLeastCounted(std::move(rows), props_.bag, PR_CONTENT_COUNT);
    *table = NewTable(store_, std::move(contents), RowKind::kMessage, props_.bag.CodePage(), std::move(rows),
                      parsed_);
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
    if (out != nullptr && type != nullptr && (cb != 0 || entryId != nullptr)) {
      const auto nid = store_->NidOf(cb, reinterpret_cast<const BYTE*>(entryId));
      if (auto pc = TakeParsed(nid)) {
        *out = nullptr;
        LPMESSAGE message = NewMessageFrom(store_, std::move(*pc), *nid);
        if (message == nullptr) return MAPI_E_CORRUPT_DATA;
        *type = MAPI_MESSAGE;
        *out = message;
        return S_OK;
      }
    }
    return OpenStoreEntry(store_, cb, entryId, type, out);
  }

 private:
  bool Answers(REFIID riid) const override {
    return riid == IID_IMAPIFolder || riid == IID_IMAPIContainer || riid == IID_IMAPIProp;
  }

  // The context a contents row of this folder read for message `nid`. Handed on without a copy
  // on the way: each move of a context moves its node.
  std::optional<PropertyContext> TakeParsed(std::optional<std::uint32_t> nid) {
    if (!nid || (NidTypeOf(*nid) != kNidMessage && NidTypeOf(*nid) != kNidAssociatedMessage)) return std::nullopt;
    return parsed_->Take(*nid);
  }

  std::uint32_t nid_;
  // Shared with the contents tables this folder hands out.
  std::shared_ptr<ParsedContexts> parsed_ = std::make_shared<ParsedContexts>();
};

// A folder whose own properties cannot be read keeps what its parent's row says of it: its
// messages and subfolders still name it as their parent, and are worth more than its name.
std::optional<LoadedProps> RecoveredFolderProps(const StoreContext& store, std::uint32_t nid) {
  auto row = FolderRowInParent(store, nid);
  if (!row) return std::nullopt;
  LoadedProps props;
  props.bag = std::move(*row);
  return props;
}

}  // namespace

LPMAPIFOLDER NewFolder(std::shared_ptr<const StoreContext> store, std::uint32_t nid) {
  try {
    const auto entry = store->db->FindNode(nid);
    if (!entry) return nullptr;
    std::optional<PropertyContext> pc;
    std::optional<LoadedProps> props;
    try {
      pc.emplace(Node(store->db, entry->bidData, entry->bidSub));
      props = LoadProps(*pc, store->codePage != 0 ? store->codePage : 1252);
    } catch (const CorruptData&) {
      pc.reset();
      props = RecoveredFolderProps(*store, nid);
      if (!props) return nullptr;
    }
    props->bag.Set(PR_ENTRYID, store->EntryId(nid));
    props->bag.Set(PR_RECORD_KEY, store->EntryId(nid));
    props->bag.Set(PR_OBJECT_TYPE, static_cast<std::int32_t>(MAPI_FOLDER));
    if (entry->nidParent != 0 && entry->nidParent != nid) props->bag.Set(PR_PARENT_ENTRYID, store->EntryId(entry->nidParent));
    return new Folder(std::move(store), nid, std::move(pc), std::move(*props));
  } catch (const CorruptData&) {
    return nullptr;
  }
}

}  // namespace Morwick::platform::pst
