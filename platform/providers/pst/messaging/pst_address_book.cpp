/*
 * Presents a store's contact folders as address-book containers whose entries are the contacts'
 * e-mail addresses. ContactContainers walks the folder tree and makes a ContactContainer for each
 * folder of the contact class. The container's contents table comes from ContactRows, which stamps
 * each address with an entry id made of the contact's node id and the e-mail slot. OpenEntry
 * decodes such an id, builds the contact's rows again and hands the matching one to a MailUser, so
 * opening an entry does not depend on a table having been listed first.
 */
#include "platform/providers/pst/messaging/pst_address_book.h"

#include <algorithm>
#include <array>
#include <set>

#include "platform/mapi/mapi_guids.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/ltp/pst_prop_value.h"
#include "platform/providers/pst/ltp/pst_text.h"
#include "platform/providers/pst/messaging/pst_objects.h"
#include "platform/providers/pst/messaging/pst_prop_object.h"
#include "platform/providers/pst/messaging/pst_tables.h"

namespace Morwick::platform::pst {
namespace {

// The three e-mail addresses a contact holds, as named properties of PSETID_Address.
struct EmailSlot {
  // These ids count within PSETID_Address. The property id each has in this store comes from
  // names.IdOf, which may have none.
  std::uint32_t displayName;
  std::uint32_t addressType;
  std::uint32_t address;
};
constexpr std::array<EmailSlot, 3> kEmailSlots{{{0x8080, 0x8082, 0x8083},
                                                {0x8090, 0x8092, 0x8093},
                                                {0x80A0, 0x80A2, 0x80A3}}};
static_assert(kEmailSlots.size() == 3);

constexpr std::u16string_view kContactClass = u"IPF.Contact";
constexpr int kMaxFolderDepth = 64;
// Marks address-book entry ids, which otherwise have the layout of the store's own.
constexpr BYTE kAbMarker[4] = {0, 0, 0, 0xAB};

// The slot lets one contact stand for up to three mail users, each with an entry id of its own.
struct AbEntryId {
  std::uint32_t nid = 0;   // the folder's, or the contact's
  std::uint32_t slot = 0;  // the e-mail slot for a mail user; 0xFFFFFFFF for a container
};
// Cannot clash with a mail user's slot, which runs from 0 to 2.
constexpr std::uint32_t kContainerSlot = 0xFFFFFFFF;

// The layout is marker, record key, nid, slot, the numbers in little-endian order. With a 16-byte
// record key the id takes 28 bytes, the nid at 20 and the slot at 24. DecodeAbId reads the same
// offsets, so the two must change together.
Bytes EncodeAbId(const StoreContext& store, AbEntryId id) {
  const std::size_t key = store.recordKey.size();
  Bytes bytes(4 + key + 8, 0);
  std::copy(kAbMarker, kAbMarker + 4, bytes.begin());
  std::copy(store.recordKey.begin(), store.recordKey.end(), bytes.begin() + 4);
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[4 + key + i] = static_cast<BYTE>(id.nid >> (8 * i));
    bytes[8 + key + i] = static_cast<BYTE>(id.slot >> (8 * i));
  }
  return bytes;
}

std::optional<AbEntryId> DecodeAbId(const StoreContext& store, ULONG cb, const BYTE* bytes) {
  // The exact length is tested first, which keeps the reads below within the caller's buffer.
  if (bytes == nullptr || cb != 4 + store.recordKey.size() + 8) return std::nullopt;
  if (!std::equal(kAbMarker, kAbMarker + 4, bytes)) return std::nullopt;
  // An id made for a store with another record key is refused here, as its nid would mean nothing
  // in this one.
  if (!std::equal(store.recordKey.begin(), store.recordKey.end(), bytes + 4)) return std::nullopt;
  const ByteSpan tail(bytes + 4 + store.recordKey.size(), 8);
  return AbEntryId{Le32(tail, 0), Le32(tail, 4)};
}

// Gives nullopt for an unmapped name, a missing property, a type other than text and a value that
// cannot be read, so a damaged field costs the contact that field alone.
std::optional<std::u16string> Text(const PropertyContext& pc, std::optional<std::uint16_t> id, ULONG codePage) {
  if (!id) return std::nullopt;
  const PcEntry* e = pc.Find(*id);
  if (e == nullptr) return std::nullopt;
  try {
    if (e->type == PT_UNICODE) return DecodeUtf16(pc.Value(*e));
    if (e->type == PT_STRING8) {
      const ByteVector v = pc.Value(*e);
      return Widen(std::string(v.begin(), v.end()), codePage);
    }
  } catch (const CorruptData&) {
  }
  return std::nullopt;
}

// A test of shape only: "a@b" passes, while "@b", "a@" and anything with a space, tab or angle
// bracket fail.
bool LooksLikeSmtp(const std::u16string& address) {
  const auto at = address.find(u'@');
  return at != std::u16string::npos && at > 0 && at + 1 < address.size() &&
         address.find_first_of(u" \t<>") == std::u16string::npos;
}

// The mail-user rows of one contact, one for each e-mail address it holds.
void ContactRows(const StoreContext& store, std::uint32_t nid, std::vector<PropertyBag>& rows) {
  try {
    auto node = Node::Find(store.db, nid);
    if (!node) return;
    PropertyContext pc(*node);
    const ULONG codePage = ChooseCodePage(pc, store.codePage);
    const auto contactName = Text(pc, static_cast<std::uint16_t>(PROP_ID(PR_DISPLAY_NAME_W)), codePage);
    for (std::uint32_t slot = 0; slot < kEmailSlots.size(); ++slot) {
      const EmailSlot& s = kEmailSlots[slot];
      const auto address = Text(pc, store.names.IdOf(PSETID_Address, s.address), codePage);
      // Empty slots are skipped without renumbering: a contact with its first and third addresses
      // gives rows for slots 0 and 2, so an entry id stays tied to its slot.
      if (!address || address->empty()) continue;
      auto type = Text(pc, store.names.IdOf(PSETID_Address, s.addressType), codePage);
      // The shape of the address outranks the stored type. An address of another shape keeps its
      // stored type, or goes without PR_ADDRTYPE_W when there is none.
      if (LooksLikeSmtp(*address)) type = u"SMTP";
      auto name = Text(pc, store.names.IdOf(PSETID_Address, s.displayName), codePage);
      if (!name || name->empty()) name = contactName ? contactName : address;
      PropertyBag row;
      row.Set(PR_ENTRYID, EncodeAbId(store, {nid, slot}));
      row.Set(PR_DISPLAY_NAME_W, *name);
      row.Set(PR_NORMALIZED_SUBJECT_W, *name);
      row.Set(PR_EMAIL_ADDRESS_W, *address);
      if (type) row.Set(PR_ADDRTYPE_W, *type);
      row.Set(PR_OBJECT_TYPE, static_cast<std::int32_t>(MAPI_MAILUSER));
      rows.push_back(std::move(row));
    }
  } catch (const CorruptData&) {
    // A contact that cannot be read has no addresses to list.
  }
}

// A mail user is given the finished row from ContactRows as its properties, entry id included.
class MailUser final : public PropObject<IMailUser> {
 public:
  MailUser(std::shared_ptr<const StoreContext> store, PropertyBag row) : PropObject(std::move(store), Loaded(std::move(row))) {}

 private:
  // Static, because it runs to make the base's argument, before the object's base exists.
  static LoadedProps Loaded(PropertyBag row) {
    LoadedProps props;
    props.bag = std::move(row);
    return props;
  }
  bool Answers(REFIID riid) const override { return riid == IID_IMailUser || riid == IID_IMAPIProp; }
};

class ContactContainer final : public PropObject<IABContainer> {
 public:
  ContactContainer(std::shared_ptr<const StoreContext> store, std::uint32_t folderNid, LoadedProps props)
      : PropObject(std::move(store), std::move(props)), folderNid_(folderNid) {}

  // Rows() reads the folder's contacts during this call, so the table holds them as they were then
  // and the next call reads them again.
  HRESULT GetContentsTable(ULONG, LPMAPITABLE* table) override {
    if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
    *table = CreateTable(std::make_shared<VectorRowSource>(Rows()),
                         {PR_ENTRYID, PR_DISPLAY_NAME_W, PR_ADDRTYPE_W, PR_EMAIL_ADDRESS_W});
    return S_OK;
  }

  // The table is empty even when the folder has subfolders: ContactContainers already hands out
  // contact folders at any level as one flat list.
  HRESULT GetHierarchyTable(ULONG, LPMAPITABLE* table) override {
    if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
    *table = CreateTable(std::make_shared<VectorRowSource>(std::vector<PropertyBag>{}), {PR_ENTRYID, PR_DISPLAY_NAME_W});
    return S_OK;
  }

  HRESULT OpenEntry(ULONG cb, LPENTRYID entryId, LPCIID, ULONG, ULONG* type, LPUNKNOWN* out) override {
    if (type == nullptr || out == nullptr) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    const auto id = DecodeAbId(*store_, cb, reinterpret_cast<const BYTE*>(entryId));
    // A container's id decodes well but names no mail user, so it is refused like an id that does
    // not decode.
    if (!id || id->slot == kContainerSlot) return MAPI_E_UNKNOWN_ENTRYID;
    std::vector<PropertyBag> rows;
    ContactRows(*store_, id->nid, rows);
    const Bytes wanted(reinterpret_cast<const BYTE*>(entryId), reinterpret_cast<const BYTE*>(entryId) + cb);
    // Rows are matched by their whole entry id, not indexed by slot, since skipped slots shift
    // them: with slots 0 and 2 filled, slot 2 is rows[1].
    for (auto& row : rows) {
      const StoredProp* rowId = row.Find(PR_ENTRYID);
      const auto rowBytes = rowId != nullptr ? StoredBytes(rowId->data) : std::nullopt;
      if (!rowBytes || !std::ranges::equal(*rowBytes, wanted)) continue;
      *type = MAPI_MAILUSER;
      *out = new MailUser(store_, std::move(row));
      return S_OK;
    }
    // The id was well formed, but the contact is gone, cannot be read or holds no address in that
    // slot.
    return MAPI_E_NOT_FOUND;
  }

 private:
  bool Answers(REFIID riid) const override {
    return riid == IID_IABContainer || riid == IID_IMAPIContainer || riid == IID_IMAPIProp;
  }

  std::vector<PropertyBag> Rows() const {
    std::vector<PropertyBag> rows;
    auto contents = OpenTableNode(store_->db, RelatedNid(folderNid_, kNidContentsTable));
    if (!contents) return rows;
    for (std::size_t i = 0; i < contents->RowCount(); ++i) {
      // Caught inside the loop, so a row that cannot be read is left out and the rest are still
      // listed.
      try {
        ContactRows(*store_, contents->RowId(contents->Row(i)), rows);
      } catch (const CorruptData&) {
      }
    }
    return rows;
  }

  std::uint32_t folderNid_;
};

// The value may be held as wide or as 8-bit text; the latter is widened in the code page the bag
// carries.
std::optional<std::u16string> FolderText(const PropertyBag& row, ULONG tag) {
  const StoredProp* p = row.Find(tag);
  if (p == nullptr) return std::nullopt;
  if (const auto w = StoredWideText(p->data)) return std::u16string(*w);
  if (const auto s = StoredText(p->data)) return Widen(std::string(*s), row.CodePage());
  return std::nullopt;
}

void CollectContactFolders(const std::shared_ptr<const StoreContext>& store, std::uint32_t folderNid, int depth,
                           std::set<std::uint32_t>& seen, std::vector<ProviderABContainer>& out) {
  // A folder already walked is not walked again, which ends a hierarchy that loops back on itself.
  // The depth limit bounds the recursion along a chain of distinct folders.
  if (depth > kMaxFolderDepth || !seen.insert(folderNid).second) return;
  auto hierarchy = OpenTableNode(store->db, RelatedNid(folderNid, kNidHierarchyTable));
  if (!hierarchy) return;
  for (std::size_t i = 0; i < hierarchy->RowCount(); ++i) {
    PropertyBag row;
    std::uint32_t nid = 0;
    // A row that does not load is skipped together with the folders below it, as the descent needs
    // its nid.
    if (!LoadRow(*hierarchy, i, store->codePage != 0 ? store->codePage : 1252, row, nid)) continue;
    const auto containerClass = FolderText(row, PR_CONTAINER_CLASS_W);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test: a
    // class that goes on after "IPF.Contact" counts too.
    if (containerClass && containerClass->rfind(kContactClass, 0) == 0) {
      LoadedProps props;
      const std::u16string name = FolderText(row, PR_DISPLAY_NAME_W).value_or(u"Contacts");
      props.bag.Set(PR_DISPLAY_NAME_W, name);
      props.bag.Set(PR_ENTRYID, EncodeAbId(*store, {nid, kContainerSlot}));
      props.bag.Set(PR_OBJECT_TYPE, static_cast<std::int32_t>(MAPI_ABCONT));
      // AB_RECIPIENTS | AB_UNMODIFIABLE: a list of addresses, read only.
      props.bag.Set(PR_CONTAINER_FLAGS, std::int32_t{0x00000001 | 0x00000008});
      // Copied out before props is moved into the container below.
      Bytes entryId = std::get<Bytes>(props.bag.Find(PR_ENTRYID)->data);
      out.push_back({std::move(entryId), name,
                     ComPtr<IABContainer>(new ContactContainer(store, nid, std::move(props)))});
    }
    // Descends whatever the folder's class, so a contact folder beneath a mail folder is found. A
    // parent is listed before its children.
    CollectContactFolders(store, nid, depth + 1, seen, out);
  }
}

}  // namespace

std::vector<ProviderABContainer> ContactContainers(const std::shared_ptr<const StoreContext>& store) {
  std::vector<ProviderABContainer> out;
  std::set<std::uint32_t> seen;
  // The root folder is the starting point when there is no IPM subtree or its entry id yields no
  // node id. The starting folder itself is not listed, only folders below it.
  std::uint32_t top = kRootFolderNid;
  if (auto subtree = FindIpmSubtree(*store)) {
    if (auto nid = store->NidOf(static_cast<ULONG>(subtree->size()), subtree->data())) top = *nid;
  }
  CollectContactFolders(store, top, 0, seen, out);
  return out;
}

}  // namespace Morwick::platform::pst
