// How a memory store reaches a MAPI session: under a path, so that a PST session over that path
// goes through the real "MSPST MS" profile, service and logon flow, or as the store of a
// "TESSALY MEMORY" service in a profile made by CreateProfile. Both need MAPIInitialize first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/providers/memory/memory_store.h"

namespace Morwick::platform::memory {

inline constexpr char kMemoryServiceName[] = "TESSALY MEMORY";

// A PST session over `path` finds `store` (replacing any store registered there before). The
// store is listed as the default store of the session, with MSPST_PROVIDER_UID unless the store
// has its own provider UID. A password (Store::SetPassword) is asked by ConfigureMsgService with
// SERVICE_UI_ALLOWED; a logon whose configuration did not verify it asks again only with a
// dialog flag and otherwise fails with MAPI_E_LOGON_FAILED.
void RegisterUnderPath(std::u16string path, std::shared_ptr<Store> store);
void UnregisterPath(const std::u16string& path);

// Unregisters its path when it goes out of scope.
class ScopedPathStore {
 public:
  ScopedPathStore(std::u16string path, std::shared_ptr<Store> store);
  ~ScopedPathStore();
  ScopedPathStore(const ScopedPathStore&) = delete;
  ScopedPathStore& operator=(const ScopedPathStore&) = delete;
  const std::u16string& Path() const { return path_; }

 private:
  std::u16string path_;
};

// Registers the "TESSALY MEMORY" service provider with the platform (done by CreateProfile).
void RegisterMemoryService();

// Creates the profile `profileName` (8-bit text) through MAPIAdminProfiles with one "TESSALY
// MEMORY" service per store, in order; the store at `defaultStore` is the session's default
// store. With `isDefault` the profile becomes the default profile. Answers the first failing
// platform call's result. The stores' "Configure" and "Logon" faults fail those steps of their
// service; a password is asked at logon only with MAPI_LOGON_UI or MAPI_PASSWORD_UI.
HRESULT CreateProfile(const std::string& profileName, const std::vector<std::shared_ptr<Store>>& stores,
                      bool isDefault, std::size_t defaultStore = 0);

}  // namespace Morwick::platform::memory
