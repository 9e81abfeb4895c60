// The process-wide registries of service providers and path stores. They live in function-local
// statics, so that providers may register from their own static initialisers in any order.
#include <array>
#include <map>
#include <mutex>

#include "platform/mapi/provider.h"
#include "platform/mapi/service_name.h"

namespace Morwick::platform {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<ServiceProvider>, ServiceNameLess> services;
  std::map<std::u16string, PathStoreFactory> pathStores;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

constexpr std::size_t kPlatformObjectCount = 5;
static_assert(static_cast<std::size_t>(PlatformObject::kAddressBook) + 1 == kPlatformObjectCount);

}  // namespace

void RegisterServiceProvider(std::string_view serviceName, std::shared_ptr<ServiceProvider> provider) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (provider)
    registry.services[std::string(serviceName)] = std::move(provider);
  else
    registry.services.erase(std::string(serviceName));
}

std::shared_ptr<ServiceProvider> FindServiceProvider(std::string_view serviceName) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const auto it = registry.services.find(std::string(serviceName));
  return it == registry.services.end() ? nullptr : it->second;
}

void RegisterPathStore(std::u16string path, PathStoreFactory factory) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (factory)
    registry.pathStores[std::move(path)] = std::move(factory);
  else
    registry.pathStores.erase(path);
}

void UnregisterPathStore(const std::u16string& path) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.pathStores.erase(path);
}

// The pointer stays valid until the path is registered again or unregistered; the platform
// itself calls through CopyPathStore, which holds no reference into the registry.
const PathStoreFactory* FindPathStore(const std::u16string& path) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const auto it = registry.pathStores.find(path);
  return it == registry.pathStores.end() ? nullptr : &it->second;
}

PathStoreFactory CopyPathStore(const std::u16string& path) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const auto it = registry.pathStores.find(path);
  return it == registry.pathStores.end() ? PathStoreFactory{} : it->second;
}

std::shared_ptr<FaultPlan> PlatformFaults(PlatformObject which) {
  static const std::array<std::shared_ptr<FaultPlan>, kPlatformObjectCount> plans = [] {
    std::array<std::shared_ptr<FaultPlan>, kPlatformObjectCount> made;
    for (auto& plan : made) plan = std::make_shared<FaultPlan>();
    return made;
  }();
  const auto index = static_cast<std::size_t>(which);
  return index < plans.size() ? plans[index] : nullptr;
}

}  // namespace Morwick::platform
