// IMAPISession over the stores its services' providers gave at logon.
#include <algorithm>
#include <mutex>

#include "platform/mapi/mapi_tags.h"
#include "platform/mapi/session_objects.h"
#include "platform/mapi/table.h"
#include "platform/mapi/unknown_impl.h"

namespace Morwick::platform {
namespace {

constexpr ULONG kMdbNoDialog = 0x00000001u;
constexpr ULONG kMdbWrite = 0x00000004u;
constexpr ULONG kMdbTemporary = 0x00000020u;
constexpr ULONG kMdbNoMail = 0x00000080u;
constexpr ULONG kMdbOnline = 0x00000100u;
constexpr ULONG kOpenStoreFlags = kMdbNoDialog | kMdbWrite | kMdbTemporary | kMdbNoMail | kMdbOnline |
                                  MAPI_BEST_ACCESS | MAPI_DEFERRED_ERRORS;
constexpr ULONG kAbNoDialog = 0x00000001u;
constexpr ULONG kLogoffShared = 0x00000001u;
constexpr ULONG kLogoffUi = 0x00000002u;

bool SameBytes(const Bytes& a, ULONG cb, const BYTE* bytes) {
  return a.size() == cb && std::equal(a.begin(), a.end(), bytes);
}

// The object itself for its own interface (or none asked), else what QueryInterface gives.
template <class T>
HRESULT ShareAs(T* object, LPCIID iface, REFIID own, void** out) {
  if (iface == nullptr || *iface == own) {
    object->AddRef();
    *out = object;
    return S_OK;
  }
  const HRESULT hr = object->QueryInterface(*iface, out);
  return hr == E_NOINTERFACE ? MAPI_E_INTERFACE_NOT_SUPPORTED : hr;
}

PropertyBag StoreRow(const ProviderStore& store) {
  PropertyBag row;
  row.Set(PR_ENTRYID, store.entryId);
  row.Set(PR_RECORD_KEY, store.entryId);
  row.Set(PR_DISPLAY_NAME_W, store.displayName);
  row.Set(PR_DEFAULT_STORE, store.isDefault);
  row.Set(PR_MDB_PROVIDER, Bytes(store.providerUid.ab, store.providerUid.ab + sizeof store.providerUid.ab));
  row.Set(PR_OBJECT_TYPE, std::int32_t{MAPI_STORE});
  return row;
}

class Session final : public UnknownImpl<IMAPISession> {
 public:
  explicit Session(std::vector<ProviderStore> stores) : stores_(std::move(stores)) {}

  HRESULT GetMsgStoresTable(ULONG ulFlags, LPMAPITABLE* lppTable) override {
    if (HRESULT hr = faults_->Check("GetMsgStoresTable"); hr != S_OK) return hr;
    if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppTable = nullptr;
    if ((ulFlags & ~MAPI_UNICODE) != 0) return MAPI_E_UNKNOWN_FLAGS;
    std::lock_guard lock(mutex_);
    if (loggedOff_) return MAPI_E_END_OF_SESSION;
    std::vector<PropertyBag> rows;
    for (const ProviderStore& store : stores_) rows.push_back(StoreRow(store));
    *lppTable = CreateTable(std::make_shared<VectorRowSource>(std::move(rows)),
                            {PR_ENTRYID, PR_DISPLAY_NAME_W, PR_DEFAULT_STORE, PR_MDB_PROVIDER, PR_RECORD_KEY},
                            faults_);
    return S_OK;
  }

  HRESULT OpenMsgStore(ULONG_PTR, ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                       LPMDB* lppMDB) override {
    if (HRESULT hr = faults_->Check("OpenMsgStore"); hr != S_OK) return hr;
    if (lppMDB == nullptr || (cbEntryID != 0 && lpEntryID == nullptr)) return MAPI_E_INVALID_PARAMETER;
    *lppMDB = nullptr;
    if ((ulFlags & ~kOpenStoreFlags) != 0) return MAPI_E_UNKNOWN_FLAGS;
    if (cbEntryID == 0) return MAPI_E_INVALID_ENTRYID;
    std::lock_guard lock(mutex_);
    if (loggedOff_) return MAPI_E_END_OF_SESSION;
    const auto* bytes = reinterpret_cast<const BYTE*>(lpEntryID);
    for (const ProviderStore& store : stores_) {
      if (!store.store || !SameBytes(store.entryId, cbEntryID, bytes)) continue;
      void* out = nullptr;
      const HRESULT hr = ShareAs(store.store.get(), lpInterface, IID_IMsgStore, &out);
      if (hr == S_OK) *lppMDB = static_cast<LPMDB>(out);
      return hr;
    }
    return MAPI_E_NOT_FOUND;
  }

  HRESULT OpenAddressBook(ULONG_PTR, LPCIID lpInterface, ULONG ulFlags, LPADRBOOK* lppAdrBook) override {
    if (HRESULT hr = faults_->Check("OpenAddressBook"); hr != S_OK) return hr;
    if (lppAdrBook == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppAdrBook = nullptr;
    if ((ulFlags & ~kAbNoDialog) != 0) return MAPI_E_UNKNOWN_FLAGS;
    if (lpInterface != nullptr && !(*lpInterface == IID_IAddrBook) && !(*lpInterface == IID_IMAPIProp) &&
        !(*lpInterface == IID_IUnknown))
      return MAPI_E_INTERFACE_NOT_SUPPORTED;
    std::lock_guard lock(mutex_);
    if (loggedOff_) return MAPI_E_END_OF_SESSION;
    std::vector<ProviderABContainer> containers;
    for (const ProviderStore& store : stores_)
      containers.insert(containers.end(), store.addressBook.begin(), store.addressBook.end());
    *lppAdrBook = CreateAddressBook(std::move(containers));
    return S_OK;
  }

  HRESULT Logoff(ULONG_PTR, ULONG ulFlags, ULONG ulReserved) override {
    if (HRESULT hr = faults_->Check("Logoff"); hr != S_OK) return hr;
    if (ulReserved != 0) return MAPI_E_INVALID_PARAMETER;
    if ((ulFlags & ~(kLogoffShared | kLogoffUi)) != 0) return MAPI_E_UNKNOWN_FLAGS;
    std::vector<ProviderStore> released;
    {
      std::lock_guard lock(mutex_);
      loggedOff_ = true;
      released.swap(stores_);
    }
    return S_OK;  // the stores go here, outside the lock; objects opened from them stay alive
  }

 protected:
  bool Answers(REFIID riid) const override { return riid == IID_IMAPISession; }

 private:
  std::mutex mutex_;
  std::vector<ProviderStore> stores_;
  bool loggedOff_ = false;
  std::shared_ptr<FaultPlan> faults_ = PlatformFaults(PlatformObject::kSession);
};

}  // namespace

LPMAPISESSION CreateSession(std::vector<ProviderStore> stores) { return new Session(std::move(stores)); }

}  // namespace Morwick::platform
