// Memory stores registered under a path, answering the "MSPST MS" service for that path.
#include "platform/mapi/provider.h"
#include "platform/providers/memory/memory_registration.h"
#include "platform/providers/memory/session_stores.h"

namespace Morwick::platform::memory {
namespace {

// ConfigureMsgService (SERVICE_UI_ALLOWED, SERVICE_UI_ALWAYS) and MAPILogonEx (MAPI_LOGON_UI,
// MAPI_PASSWORD_UI) both come through the same factory; any of their dialog flags allows the
// password question.
constexpr ULONG kPasswordUi = 0x00020000u;
constexpr ULONG kDialogFlags = SERVICE_UI_ALLOWED | SERVICE_UI_ALWAYS | MAPI_LOGON_UI | kPasswordUi;

PathStoreFactory FactoryFor(std::u16string path, std::shared_ptr<Store> store) {
  return [path = std::move(path), store = std::move(store)](PropertyBag& settings, ULONG_PTR, ULONG flags,
                                                            std::vector<ProviderStore>& stores) -> HRESULT {
    if (HRESULT hr = CheckStorePassword(*store, path, settings, (flags & kDialogFlags) != 0); FAILED(hr))
      return hr;
    stores.push_back(SessionStore(store, store->ExplicitProviderUid().value_or(MSPST_PROVIDER_UID), true));
    return S_OK;
  };
}

}  // namespace

void RegisterUnderPath(std::u16string path, std::shared_ptr<Store> store) {
  PathStoreFactory factory = FactoryFor(path, std::move(store));
  RegisterPathStore(std::move(path), std::move(factory));
}

void UnregisterPath(const std::u16string& path) { UnregisterPathStore(path); }

ScopedPathStore::ScopedPathStore(std::u16string path, std::shared_ptr<Store> store) : path_(std::move(path)) {
  RegisterUnderPath(path_, std::move(store));
}

ScopedPathStore::~ScopedPathStore() { UnregisterPath(path_); }

}  // namespace Morwick::platform::memory
