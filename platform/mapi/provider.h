// How store providers plug into the platform. A provider registers under a service name; a
// profile's service of that name is configured and logged on through it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapi/faults.h"
#include "platform/mapi/property_bag.h"
#include "platform/mapi/unknown_impl.h"

namespace Morwick::platform {

// One address-book container that a store contributes to the session's address book.
struct ProviderABContainer {
  Bytes entryId;
  std::u16string displayName;
  ComPtr<IABContainer> container;
};

// One store of a logged-on service, as the session's store table lists it.
struct ProviderStore {
  Bytes entryId;
  std::u16string displayName;
  MAPIUID providerUid{};
  bool isDefault = false;
  ComPtr<IMsgStore> store;
  std::vector<ProviderABContainer> addressBook;
};

class ServiceProvider {
 public:
  virtual ~ServiceProvider() = default;
  // ConfigureMsgService: `settings` holds the service's values after the call's were stored.
  // With SERVICE_UI_ALLOWED in `flags` the provider may ask the host (see host_callbacks.h).
  virtual HRESULT Configure(PropertyBag& settings, ULONG_PTR uiParam, ULONG flags) = 0;
  // Logon of a profile holding this service: the stores it offers.
  virtual HRESULT Logon(const PropertyBag& settings, ULONG_PTR uiParam, ULONG flags,
                        std::vector<ProviderStore>& stores) = 0;
};

// Registers (or, with null, removes) the provider of a service name. "MSPST MS" is the PST
// store service; a name with no provider makes CreateMsgService answer MAPI_E_NOT_FOUND.
void RegisterServiceProvider(std::string_view serviceName, std::shared_ptr<ServiceProvider> provider);
std::shared_ptr<ServiceProvider> FindServiceProvider(std::string_view serviceName);

// Stores registered under a path answer for that path before the PST file reader does, so that
// a PST session over the path goes through the real profile, service and logon flow in tests.
// The "MSPST MS" service calls the factory at ConfigureMsgService (with the configure flags; the
// stores it makes then are released, so it may check a password there) and again at each logon
// (with the logon flags; those stores are the session's).
using PathStoreFactory = std::function<HRESULT(PropertyBag& settings, ULONG_PTR uiParam, ULONG flags,
                                                std::vector<ProviderStore>& stores)>;
void RegisterPathStore(std::u16string path, PathStoreFactory factory);
void UnregisterPathStore(const std::u16string& path);
const PathStoreFactory* FindPathStore(const std::u16string& path);
// A copy of the factory registered for `path`, empty when none is: the caller may run it
// without holding the registry.
PathStoreFactory CopyPathStore(const std::u16string& path);

// Fault plans of the platform's own objects, for tests.
enum class PlatformObject { kMapi32, kProfileAdmin, kServiceAdmin, kSession, kAddressBook };
std::shared_ptr<FaultPlan> PlatformFaults(PlatformObject which);

}  // namespace Morwick::platform
