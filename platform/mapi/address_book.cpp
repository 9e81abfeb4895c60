// The session's address book: a root container whose hierarchy lists the containers the
// session's stores contribute. Entries that are no container are opened by asking each
// container in turn.
#include <algorithm>
#include <memory>
#include <optional>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/mapi/prop_answer.h"
#include "platform/mapi/session_objects.h"
#include "platform/mapi/table.h"
#include "platform/mapi/unknown_impl.h"

namespace Morwick::platform {
namespace {

// These three bits go into PR_CONTAINER_FLAGS values, while the two after them belong to the flags
// argument of GetHierarchyTable. The number spaces overlap, so 0x2 means one thing in a row and
// another in a call.
constexpr ULONG kAbRecipients = 0x00000001u;
constexpr ULONG kAbSubcontainers = 0x00000002u;
constexpr ULONG kAbUnmodifiable = 0x00000008u;
constexpr ULONG kConvenientDepth = 0x00000001u;
constexpr ULONG kShowSoftDeletes = 0x00000002u;
// A bit outside this mask is answered with MAPI_E_UNKNOWN_FLAGS. The accepted bits change nothing:
// GetHierarchyTable lists the same single level with or without kConvenientDepth.
constexpr ULONG kHierarchyFlags = MAPI_UNICODE | MAPI_DEFERRED_ERRORS | kConvenientDepth | kShowSoftDeletes;
constexpr ULONG kOpenEntryFlags = MAPI_MODIFY | MAPI_DEFERRED_ERRORS | MAPI_BEST_ACCESS;

using Containers = std::shared_ptr<const std::vector<ProviderABContainer>>;

// The lengths are compared first, so std::equal reads at most cb bytes of the caller's buffer.
bool SameBytes(const Bytes& a, ULONG cb, const BYTE* bytes) {
  return a.size() == cb && std::equal(a.begin(), a.end(), bytes);
}

// Hands out a reference that belongs to the caller: AddRef takes it when no interface is named,
// QueryInterface otherwise. On failure *out stays untouched, so it must have been cleared before,
// which CheckOpenEntry does.
template <class T>
HRESULT ShareAs(T* object, LPCIID iface, LPUNKNOWN* out) {
  if (iface == nullptr) {
    object->AddRef();
    *out = object;
    return S_OK;
  }
  void* asked = nullptr;
  const HRESULT hr = object->QueryInterface(*iface, &asked);
  // COM's own "no interface" code is turned into the MAPI one; other failures pass through as they
  // are.
  if (hr != S_OK) return hr == E_NOINTERFACE ? MAPI_E_INTERFACE_NOT_SUPPORTED : hr;
  *out = static_cast<LPUNKNOWN>(asked);
  return S_OK;
}

// A container's row count, or nothing when it has no readable contents table.
std::optional<ULONG> ContentCount(IABContainer* container) {
  if (container == nullptr) return std::nullopt;
  LPMAPITABLE table = nullptr;
  if (container->GetContentsTable(MAPI_UNICODE, &table) != S_OK || table == nullptr) return std::nullopt;
  // From here on the table is released on every return, including a failed GetRowCount.
  ComPtr<IMAPITable> owner(table);
  ULONG count = 0;
  if (table->GetRowCount(0, &count) != S_OK) return std::nullopt;
  return count;
}

// The container's own flags when it states them; a store's contact folder holds recipients
// and is not changed through the address book.
std::int32_t ContainerFlags(IABContainer* container) {
  // The fallback is 0x1 | 0x8 = 0x9. It serves for a missing container as well as for one that
  // cannot answer the property.
  constexpr std::int32_t kFallback = kAbRecipients | kAbUnmodifiable;
  if (container == nullptr) return kFallback;
  SizedSPropTagArray(1, tags) = {1, {PR_CONTAINER_FLAGS}};
  ULONG count = 0;
  LPSPropValue props = nullptr;
  const HRESULT hr = container->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &count, &props);
  std::int32_t flags = kFallback;
  // GetProps may answer a property it lacks with a PT_ERROR tag, so Value.l is read only when the
  // tag that came back is the one asked for.
  if (hr == S_OK && count == 1 && props[0].ulPropTag == PR_CONTAINER_FLAGS) flags = props[0].Value.l;
  // MAPIFreeBuffer accepts null, so a failed GetProps needs no branch of its own.
  MAPIFreeBuffer(props);
  return flags;
}

PropertyBag HierarchyRow(const ProviderABContainer& entry) {
  PropertyBag row;
  row.Set(PR_DISPLAY_NAME_W, entry.displayName);
  row.Set(PR_ENTRYID, entry.entryId);
  // An unknown count leaves the column out instead of storing 0, which would read as an empty
  // container. One unreadable container therefore does not fail the whole hierarchy.
  if (const auto count = ContentCount(entry.container.get()))
    row.Set(PR_CONTENT_COUNT, static_cast<std::int32_t>(*count));
  row.Set(PR_SUBFOLDERS, false);
  row.Set(PR_CONTAINER_FLAGS, ContainerFlags(entry.container.get()));
  row.Set(PR_OBJECT_TYPE, std::int32_t{MAPI_ABCONT});
  return row;
}

// Shared by both OpenEntry methods. The object pointer is cleared before the remaining checks, so
// later failures leave it null. An empty entry ID passes here because the callers treat it
// differently.
HRESULT CheckOpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulFlags, ULONG* lpulObjType,
                       LPUNKNOWN* lppUnk) {
  if (lpulObjType == nullptr || lppUnk == nullptr) return MAPI_E_INVALID_PARAMETER;
  *lppUnk = nullptr;
  if (cbEntryID != 0 && lpEntryID == nullptr) return MAPI_E_INVALID_PARAMETER;
  if ((ulFlags & ~kOpenEntryFlags) != 0) return MAPI_E_UNKNOWN_FLAGS;
  return S_OK;
}

// Works in two passes: an entry ID equal to a listed container's opens that container, and only an
// ID that matches none is offered to the containers in list order. Callers deal with an empty ID
// beforehand.
HRESULT OpenBelowRoot(const Containers& containers, ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface,
                      ULONG ulFlags, ULONG* lpulObjType, LPUNKNOWN* lppUnk) {
  const auto* bytes = reinterpret_cast<const BYTE*>(lpEntryID);
  for (const ProviderABContainer& entry : *containers) {
    if (!SameBytes(entry.entryId, cbEntryID, bytes)) continue;
    // A match settles the search even when it cannot be opened; the other containers are not asked
    // about an ID that is known to be a container's.
    if (!entry.container) return MAPI_E_NOT_FOUND;
    const HRESULT hr = ShareAs(entry.container.get(), lpInterface, lppUnk);
    if (hr == S_OK) *lpulObjType = MAPI_ABCONT;
    return hr;
  }
  for (const ProviderABContainer& entry : *containers) {
    if (!entry.container) continue;
    // Type and object are collected in locals, so a container that declines cannot disturb the
    // caller's outputs. Its error code is dropped, and if all decline the answer is
    // MAPI_E_UNKNOWN_ENTRYID.
    ULONG type = 0;
    LPUNKNOWN unk = nullptr;
    if (entry.container->OpenEntry(cbEntryID, lpEntryID, lpInterface, ulFlags, &type, &unk) == S_OK && unk) {
      *lpulObjType = type;
      *lppUnk = unk;
      return S_OK;
    }
  }
  return MAPI_E_UNKNOWN_ENTRYID;
}

HRESULT NoStreams(LPUNKNOWN* lppUnk) {
  if (lppUnk == nullptr) return MAPI_E_INVALID_PARAMETER;
  *lppUnk = nullptr;
  return MAPI_E_NO_SUPPORT;
}

HRESULT NoNames(LPSPropTagArray* lppPropTags) {
  if (lppPropTags == nullptr) return MAPI_E_INVALID_PARAMETER;
  *lppPropTags = nullptr;
  return MAPI_E_NO_SUPPORT;
}

// The object behind the empty entry ID. It shares the container list with the address book by
// shared_ptr, so a caller may keep the root after the address book is gone.
class RootContainer final : public UnknownImpl<IABContainer> {
 public:
  explicit RootContainer(Containers containers) : containers_(std::move(containers)) {
    props_.Set(PR_OBJECT_TYPE, std::int32_t{MAPI_ABCONT});
    props_.Set(PR_DISPLAY_NAME_W, std::u16string());
    // 0x2 | 0x8 = 0xA: it holds containers and cannot be changed, and the recipients bit is left
    // out to agree with GetContentsTable.
    props_.Set(PR_CONTAINER_FLAGS, std::int32_t{kAbSubcontainers | kAbUnmodifiable});
    props_.Set(PR_SUBFOLDERS, !containers_->empty());
  }

  HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                   LPSPropValue* lppPropArray) override {
    // The fault plan is asked before the arguments are checked, so an injected result wins over
    // MAPI_E_INVALID_PARAMETER.
    if (HRESULT hr = faults_->Check("GetProps"); hr != S_OK) return hr;
    return AnswerGetProps(props_, lpPropTagArray, ulFlags, lpcValues, lppPropArray, faults_.get());
  }
  HRESULT OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN* lppUnk) override { return NoStreams(lppUnk); }
  HRESULT GetIDsFromNames(ULONG, LPMAPINAMEID*, ULONG, LPSPropTagArray* lppPropTags) override {
    return NoNames(lppPropTags);
  }

  HRESULT GetContentsTable(ULONG, LPMAPITABLE* lppTable) override {
    if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppTable = nullptr;
    return MAPI_E_NO_SUPPORT;  // the root holds containers, no recipients
  }

  HRESULT GetHierarchyTable(ULONG ulFlags, LPMAPITABLE* lppTable) override {
    if (HRESULT hr = faults_->Check("GetHierarchyTable"); hr != S_OK) return hr;
    if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppTable = nullptr;
    if ((ulFlags & ~kHierarchyFlags) != 0) return MAPI_E_UNKNOWN_FLAGS;
    std::vector<PropertyBag> rows;
    // The rows are built during the call, which opens each container's contents table to count it.
    // The finished table holds those counts and does not ask the containers again.
    for (const ProviderABContainer& entry : *containers_) rows.push_back(HierarchyRow(entry));
    *lppTable = CreateTable(std::make_shared<VectorRowSource>(std::move(rows)),
                            {PR_DISPLAY_NAME_W, PR_ENTRYID, PR_CONTENT_COUNT, PR_SUBFOLDERS, PR_CONTAINER_FLAGS},
                            faults_);
    return S_OK;
  }

  HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                    ULONG* lpulObjType, LPUNKNOWN* lppUnk) override {
    if (HRESULT hr = faults_->Check("OpenEntry"); hr != S_OK) return hr;
    if (HRESULT hr = CheckOpenEntry(cbEntryID, lpEntryID, ulFlags, lpulObjType, lppUnk); hr != S_OK) return hr;
    // The root does not open itself by an empty ID; only the address book gives that ID a meaning.
    if (cbEntryID == 0) return MAPI_E_INVALID_ENTRYID;
    return OpenBelowRoot(containers_, cbEntryID, lpEntryID, lpInterface, ulFlags, lpulObjType, lppUnk);
  }

 protected:
  bool Answers(REFIID riid) const override {
    return riid == IID_IABContainer || riid == IID_IMAPIContainer || riid == IID_IMAPIProp;
  }

 private:
  Containers containers_;
  PropertyBag props_;
  // The root and the address book take the plan of the same platform object, so a fault set for
  // "OpenEntry" can strike either.
  std::shared_ptr<FaultPlan> faults_ = PlatformFaults(PlatformObject::kAddressBook);
};

class AddressBook final : public UnknownImpl<IAddrBook> {
 public:
  explicit AddressBook(std::vector<ProviderABContainer> containers)
      : containers_(std::make_shared<const std::vector<ProviderABContainer>>(std::move(containers))),
        root_(new RootContainer(containers_)) {
    props_.Set(PR_OBJECT_TYPE, std::int32_t{MAPI_ADDRBOOK});
  }

  HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                   LPSPropValue* lppPropArray) override {
    if (HRESULT hr = faults_->Check("GetProps"); hr != S_OK) return hr;
    return AnswerGetProps(props_, lpPropTagArray, ulFlags, lpcValues, lppPropArray, faults_.get());
  }
  HRESULT OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN* lppUnk) override { return NoStreams(lppUnk); }
  HRESULT GetIDsFromNames(ULONG, LPMAPINAMEID*, ULONG, LPSPropTagArray* lppPropTags) override {
    return NoNames(lppPropTags);
  }

  HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                    ULONG* lpulObjType, LPUNKNOWN* lppUnk) override {
    if (HRESULT hr = faults_->Check("OpenEntry"); hr != S_OK) return hr;
    if (HRESULT hr = CheckOpenEntry(cbEntryID, lpEntryID, ulFlags, lpulObjType, lppUnk); hr != S_OK) return hr;
    // An empty entry ID stands for the root. It is shared directly, without passing through the
    // root's own OpenEntry, so the fault plan is consulted once per call.
    if (cbEntryID == 0) {
      const HRESULT hr = ShareAs(root_.get(), lpInterface, lppUnk);
      if (hr == S_OK) *lpulObjType = MAPI_ABCONT;
      return hr;
    }
    return OpenBelowRoot(containers_, cbEntryID, lpEntryID, lpInterface, ulFlags, lpulObjType, lppUnk);
  }

 protected:
  bool Answers(REFIID riid) const override { return riid == IID_IAddrBook || riid == IID_IMAPIProp; }

 private:
  // Must stay declared before root_: members are initialised in declaration order, and the
  // RootContainer constructor dereferences this list.
  Containers containers_;
  ComPtr<RootContainer> root_;
  PropertyBag props_;
  std::shared_ptr<FaultPlan> faults_ = PlatformFaults(PlatformObject::kAddressBook);
};

}  // namespace

// The list is moved into a const vector, so the set of containers is fixed for the life of the
// address book; an empty list still gives a working root.
LPADRBOOK CreateAddressBook(std::vector<ProviderABContainer> containers) {
  return new AddressBook(std::move(containers));
}

}  // namespace Morwick::platform
