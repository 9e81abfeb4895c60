// The "TESSALY MEMORY" service: each service of a profile holds one memory store, found by its
// record key in the settings.
#include <map>
#include <mutex>

#include "platform/mapi/mapi.h"
#include "platform/providers/memory/memory_registration.h"
#include "platform/providers/memory/session_stores.h"

namespace Morwick::platform::memory {
namespace {

// Either this flag or MAPI_LOGON_UI lets Logon ask for a password.
constexpr ULONG kPasswordUi = 0x00020000u;

// The record key as Bytes, the form that both the registry's map and the binary setting use.
Bytes KeyOf(const Store& store) { return Bytes(std::begin(store.RecordKey().ab), std::end(store.RecordKey().ab)); }

// Stores of memory services live as long as the process, as profiles do.
class StoreRegistry {
 public:
  // The local static is made on first use, and the language guarantees a single initialization
  // even when threads race for it.
  static StoreRegistry& Instance() {
    static StoreRegistry registry;
    return registry;
  }
  // A store added again under the same key replaces the entry, so one store can serve several
  // profiles. The key is computed before the assignment moves the pointer away.
  void Add(std::shared_ptr<Store> store) {
    std::lock_guard lock(mutex_);
    stores_[KeyOf(*store)] = std::move(store);
  }
  // Returns a shared pointer copied under the lock, so the caller's store stays alive whatever
  // happens to the entry later.
  std::shared_ptr<Store> Find(const Bytes& key) {
    std::lock_guard lock(mutex_);
    auto found = stores_.find(key);
    return found == stores_.end() ? nullptr : found->second;
  }

 private:
  std::mutex mutex_;
  std::map<Bytes, std::shared_ptr<Store>> stores_;
};

// Tells two failures apart: settings without a binary key are MAPI_E_UNCONFIGURED, and a key that
// no registered store has is MAPI_E_NOT_FOUND.
HRESULT StoreOf(const PropertyBag& settings, std::shared_ptr<Store>& store) {
  const StoredProp* key = settings.Find(kTagStoreKey);
  if (key == nullptr || !std::holds_alternative<Bytes>(key->data)) return MAPI_E_UNCONFIGURED;
  store = StoreRegistry::Instance().Find(std::get<Bytes>(key->data));
  return store ? S_OK : MAPI_E_NOT_FOUND;
}

// A missing flag, or one of another type, counts as not default.
bool IsDefault(const PropertyBag& settings) {
  const StoredProp* flag = settings.Find(kTagDefaultStore);
  return flag != nullptr && std::holds_alternative<bool>(flag->data) && std::get<bool>(flag->data);
}

// Falls back to an empty name when the display name is not stored as UTF-16 text.
std::u16string NameForPrompt(const Store& store) {
  const StoredProp* name = store.Props().Find(PR_DISPLAY_NAME_W);
  const auto* wide = name == nullptr ? nullptr : std::get_if<std::u16string>(&name->data);
  return wide != nullptr ? *wide : std::u16string();
}

class MemoryService final : public ServiceProvider {
 public:
  HRESULT Configure(PropertyBag& settings, ULONG_PTR, ULONG flags) override {
    std::shared_ptr<Store> store;
    if (HRESULT hr = StoreOf(settings, store); FAILED(hr)) return hr;
    // The fault check precedes the password check, so a planned failure is answered without any
    // prompt.
    if (HRESULT hr = store->Faults().Check("Configure"); FAILED(hr)) return hr;
    return CheckStorePassword(*store, NameForPrompt(*store), settings,
                              (flags & (SERVICE_UI_ALLOWED | SERVICE_UI_ALWAYS)) != 0);
  }

  HRESULT Logon(const PropertyBag& settings, ULONG_PTR, ULONG flags, std::vector<ProviderStore>& stores) override {
    std::shared_ptr<Store> store;
    if (HRESULT hr = StoreOf(settings, store); FAILED(hr)) return hr;
    if (HRESULT hr = store->Faults().Check("Logon"); FAILED(hr)) return hr;
    // The password check takes a bag it may change, but the settings are const here; whatever it
    // writes goes into this copy and ends with the call.
    PropertyBag checked = settings;
    if (HRESULT hr = CheckStorePassword(*store, NameForPrompt(*store), checked,
                                        (flags & (MAPI_LOGON_UI | kPasswordUi)) != 0);
        FAILED(hr))
      return hr;
    // Reached only after every check, so a failed logon adds nothing to the list.
    stores.push_back(SessionStore(store, store->ExplicitProviderUid().value_or(kMemoryProviderUid), IsDefault(settings)));
    return S_OK;
  }
};

// The UID of the service just added: the last memory service row of the profile's table.
HRESULT NewestServiceUid(IMsgServiceAdmin* services, MAPIUID& uid) {
  ComPtr<IMAPITable> table;
  if (HRESULT hr = services->GetMsgServiceTable(0, table.put()); FAILED(hr)) return hr;
  // The column order fixes the indexes used below: values[0] is the UID and values[1] the name.
  SizedSPropTagArray(2, columns) = {2, {PR_SERVICE_UID, PR_SERVICE_NAME_A}};
  if (HRESULT hr = table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0); FAILED(hr)) return hr;
  bool found = false;
  // Reads one row at a time to the end; each match overwrites the one before, so the last remains.
  for (;;) {
    LPSRowSet rows = nullptr;
    if (HRESULT hr = table->QueryRows(1, 0, &rows); FAILED(hr)) return hr;
    const bool end = rows->cRows == 0;
    if (!end) {
      const SPropValue* values = rows->aRow[0].lpProps;
      // The type is checked before the text pointer is used, because a column without a value
      // arrives as PT_ERROR.
      const bool named = PROP_TYPE(values[1].ulPropTag) == PT_STRING8 &&
                         std::string(values[1].Value.lpszA) == kMemoryServiceName;
      // The exact size is required because the copy below takes that many bytes.
      if (named && PROP_TYPE(values[0].ulPropTag) == PT_BINARY && values[0].Value.bin.cb == sizeof uid.ab) {
        std::copy(values[0].Value.bin.lpb, values[0].Value.bin.lpb + sizeof uid.ab, uid.ab);
        found = true;
      }
    }
    // Each row set is freed, the empty last one too. The UID has been copied out by now, and `end`
    // was read before the rows go.
    FreeProws(rows);
    if (end) break;
  }
  return found ? S_OK : MAPI_E_NOT_FOUND;
}

HRESULT AddStoreService(IMsgServiceAdmin* services, const std::shared_ptr<Store>& store, bool isDefault) {
  // Has to come before ConfigureMsgService: Configure finds the store through the registry and
  // would answer MAPI_E_NOT_FOUND otherwise.
  StoreRegistry::Instance().Add(store);
  auto* name = const_cast<LPTSTR>(kMemoryServiceName);
  if (HRESULT hr = services->CreateMsgService(name, name, 0, 0); FAILED(hr)) return hr;
  MAPIUID uid{};
  // CreateMsgService doesn't hand back the new service's UID, so it is looked up in the table
  // right after the call, while this service is still the newest.
  if (HRESULT hr = NewestServiceUid(services, uid); FAILED(hr)) return hr;
  // A named variable because values[0] points into its bytes until ConfigureMsgService returns.
  Bytes key = KeyOf(*store);
  SPropValue values[2] = {};
  values[0].ulPropTag = kTagStoreKey;
  values[0].Value.bin = {static_cast<ULONG>(key.size()), key.data()};
  values[1].ulPropTag = kTagDefaultStore;
  values[1].Value.b = isDefault ? 1 : 0;
  return services->ConfigureMsgService(&uid, 0, 0, 2, values);
}

}  // namespace

void RegisterMemoryService() {
  // Repeated calls keep the provider that is already registered.
  if (!FindServiceProvider(kMemoryServiceName))
    RegisterServiceProvider(kMemoryServiceName, std::make_shared<MemoryService>());
}

HRESULT CreateProfile(const std::string& profileName, const std::vector<std::shared_ptr<Store>>& stores,
                      bool isDefault, std::size_t defaultStore) {
  RegisterMemoryService();
  ComPtr<IProfAdmin> admin;
  if (HRESULT hr = MAPIAdminProfiles(0, admin.put()); FAILED(hr)) return hr;
  auto* name = const_cast<LPTSTR>(profileName.c_str());
  if (HRESULT hr = admin->CreateProfile(name, nullptr, 0, 0); FAILED(hr)) return hr;
  ComPtr<IMsgServiceAdmin> services;
  if (HRESULT hr = admin->AdminServices(name, nullptr, 0, 0, services.put()); FAILED(hr)) return hr;
  // With a defaultStore beyond the last index no store is marked as default. A failure stops the
  // loop, and the profile and the services added so far remain.
  for (std::size_t i = 0; i < stores.size(); ++i)
    if (HRESULT hr = AddStoreService(services.get(), stores[i], i == defaultStore); FAILED(hr)) return hr;
  // Done last, so a profile becomes the default only once all its services are configured.
  if (isDefault)
    if (HRESULT hr = admin->SetDefaultProfile(name, 0); FAILED(hr)) return hr;
  return S_OK;
}

}  // namespace Morwick::platform::memory
