#include <algorithm>
#include <array>
#include <deque>
#include <set>

#include "platform/mapi/mapi_guids.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_objects.h"
#include "platform/providers/pst/messaging/pst_prop_object.h"
#include "platform/providers/pst/messaging/pst_tables.h"

namespace Morwick::platform::pst {
namespace {

// Entry ids unique, read-only, Unicode values: what a reader of this store can rely on.
constexpr std::int32_t kStoreSupportMask = 0x00000001 | 0x00000002 | 0x00040000;

// The names Outlook gives the IPM subtree of a store that does not say which folder it is.
constexpr std::array<std::u16string_view, 4> kIpmSubtreeNames{
    u"IPM_SUBTREE", u"Top of Information Store", u"Top of Outlook data file", u"Top of Personal Folders"};
static_assert(kIpmSubtreeNames.size() == 4);

// An OST's public folders carry an IPM_SUBTREE of their own, which is never the mailbox's.
constexpr std::u16string_view kPublicFoldersRootName = u"Root - Public";
// The subtree sits one level below the root in a PST and two in an OST ("Root - Mailbox" then
// "IPM_SUBTREE"); the search looks a little deeper than that and reads a bounded number of
// folders, whatever a damaged hierarchy claims.
constexpr int kSubtreeSearchDepth = 4;
constexpr std::size_t kSubtreeSearchRows = 1024;

class MsgStore final : public PropObject<IMsgStore> {
 public:
  MsgStore(std::shared_ptr<const StoreContext> store, LoadedProps props) : PropObject(std::move(store), std::move(props)) {}

  HRESULT OpenEntry(ULONG cb, LPENTRYID entryId, LPCIID, ULONG, ULONG* type, LPUNKNOWN* out) override {
    return OpenStoreEntry(store_, cb, entryId, type, out);
  }

 private:
  bool Answers(REFIID riid) const override { return riid == IID_IMsgStore || riid == IID_IMAPIProp; }
};

std::optional<std::u16string> DisplayNameOf(const PropertyBag& row) {
  if (const StoredProp* p = row.Find(PR_DISPLAY_NAME_W)) {
    if (const auto w = StoredWideText(p->data)) return std::u16string(*w);
    if (const auto s = StoredText(p->data)) return std::u16string(s->begin(), s->end());
  }
  return std::nullopt;
}

bool IsIpmSubtreeName(const std::u16string& name) {
  return std::find(kIpmSubtreeNames.begin(), kIpmSubtreeNames.end(), name) != kIpmSubtreeNames.end();
}

// The store's own PR_IPM_SUBTREE_ENTRYID, when it names a node of this store.
std::optional<Bytes> NamedIpmSubtree(const StoreContext& store) {
  try {
    auto node = Node::Find(store.db, kMessageStoreNid);
    if (!node) return std::nullopt;
    PropertyContext pc(*node);
    if (const PcEntry* e = pc.Find(PROP_ID(PR_IPM_SUBTREE_ENTRYID)); e != nullptr && e->type == PT_BINARY) {
      const ByteVector value = pc.Value(*e);
      if (store.NidOf(static_cast<ULONG>(value.size()), value.data())) return Bytes(value.begin(), value.end());
    }
  } catch (const CorruptData&) {
    // Fall back on the search by name.
  }
  return std::nullopt;
}

// Breadth first from the root, so that a PST's subtree right below the root is found before
// anything deeper; the public folders are not entered.
std::optional<std::uint32_t> SearchIpmSubtree(const StoreContext& store) {
  struct Pending {
    std::uint32_t nid;
    int depth;
  };
  std::deque<Pending> pending{{kRootFolderNid, 0}};
  std::set<std::uint32_t> visited{kRootFolderNid};
  std::size_t rowsRead = 0;
  while (!pending.empty()) {
    const Pending folder = pending.front();
    pending.pop_front();
    auto table = OpenTableNode(store.db, RelatedNid(folder.nid, kNidHierarchyTable));
    if (!table) continue;
    for (std::size_t i = 0; i < table->RowCount(); ++i) {
      if (++rowsRead > kSubtreeSearchRows) return std::nullopt;
      PropertyBag row;
      std::uint32_t nid = 0;
      if (!LoadRow(*table, i, 1252, row, nid)) continue;
      if (NidTypeOf(nid) != kNidNormalFolder || !visited.insert(nid).second) continue;
      const std::u16string name = DisplayNameOf(row).value_or(u"");
      if (IsIpmSubtreeName(name)) return nid;
      if (name != kPublicFoldersRootName && folder.depth + 1 < kSubtreeSearchDepth)
        pending.push_back({nid, folder.depth + 1});
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Bytes> FindIpmSubtree(const StoreContext& store) {
  if (auto named = NamedIpmSubtree(store)) return named;
  if (auto nid = SearchIpmSubtree(store)) return store.EntryId(*nid);
  return std::nullopt;
}

LPMDB NewMsgStore(std::shared_ptr<const StoreContext> store) {
  LoadedProps props;
  try {
    auto node = Node::Find(store->db, kMessageStoreNid);
    if (!node) return nullptr;
    PropertyContext pc(*node);
    props = LoadProps(pc, store->codePage != 0 ? store->codePage : 1252);
  } catch (const CorruptData&) {
    return nullptr;
  }
  props.bag.Set(PR_ENTRYID, store->StoreEntryId());
  props.bag.Set(PR_RECORD_KEY, store->recordKey);
  props.bag.Set(PR_OBJECT_TYPE, static_cast<std::int32_t>(MAPI_STORE));
  props.bag.Set(PR_MDB_PROVIDER, Bytes(MSPST_PROVIDER_UID.ab, MSPST_PROVIDER_UID.ab + 16));
  props.bag.Set(PR_STORE_SUPPORT_MASK, kStoreSupportMask);
  if (auto subtree = FindIpmSubtree(*store)) props.bag.Set(PR_IPM_SUBTREE_ENTRYID, *subtree);
  return new MsgStore(std::move(store), std::move(props));
}

HRESULT OpenStoreEntry(const std::shared_ptr<const StoreContext>& store, ULONG cb, LPENTRYID entryId,
                       ULONG* objectType, LPUNKNOWN* out) {
  if (out == nullptr || objectType == nullptr) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  std::uint32_t nid = kRootFolderNid;
  if (cb != 0 || entryId != nullptr) {
    const auto named = store->NidOf(cb, reinterpret_cast<const BYTE*>(entryId));
    if (!named) return MAPI_E_INVALID_ENTRYID;
    nid = *named;
  }
  switch (NidTypeOf(nid)) {
    case kNidNormalFolder:
    case kNidSearchFolder: {
      LPMAPIFOLDER folder = NewFolder(store, nid);
      if (folder == nullptr) return store->db->FindNode(nid) ? MAPI_E_CORRUPT_DATA : MAPI_E_NOT_FOUND;
      *objectType = MAPI_FOLDER;
      *out = folder;
      return S_OK;
    }
    case kNidMessage:
    case kNidAssociatedMessage: {
      auto node = Node::Find(store->db, nid);
      if (!node) return MAPI_E_NOT_FOUND;
      LPMESSAGE message = NewMessage(store, std::move(*node), nid);
      if (message == nullptr) return MAPI_E_CORRUPT_DATA;
      *objectType = MAPI_MESSAGE;
      *out = message;
      return S_OK;
    }
    default:
      return MAPI_E_NOT_FOUND;
  }
}

}  // namespace Morwick::platform::pst
