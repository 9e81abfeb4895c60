// The process's MAPI profiles: names, the default mark and each profile's message services with
// their settings. Profile names are 8-bit text in the system code page and compare without
// regard to case, as Windows compares them.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/mapi/property_bag.h"
#include "platform/mapi/provider.h"

namespace Morwick::platform {

struct ServiceEntry {
  MAPIUID uid{};
  std::string serviceName;  // as registered, 8-bit
  std::u16string displayName;
  PropertyBag settings;
};

struct ProfileEntry {
  std::string name;
  bool isDefault = false;
  std::vector<ServiceEntry> services;  // in creation order
};

// A logon's view of one service: copies, so that providers run without the registry's lock.
struct ServiceSnapshot {
  std::string serviceName;
  PropertyBag settings;
};

class ProfileRegistry {
 public:
  static ProfileRegistry& Instance();

  HRESULT Create(const std::string& name);  // E_ACCESSDENIED when the name exists
  HRESULT Delete(const std::string& name);  // MAPI_E_NOT_FOUND when absent
  // Null clears the default mark; otherwise the named profile becomes the only default.
  HRESULT SetDefault(const std::string* name);
  bool Exists(const std::string& name);

  struct Listing {
    std::string name;
    bool isDefault;
  };
  std::vector<Listing> List();  // creation order

  // The named profile, or with null the first default one in creation order.
  std::optional<std::vector<ServiceSnapshot>> ServicesForLogon(const std::string* name);

  HRESULT AddService(const std::string& profile, const std::string& serviceName,
                     const std::u16string& displayName);
  std::optional<std::vector<ServiceEntry>> Services(const std::string& profile);
  // Stores `values` in the service's settings; gives the settings after that.
  HRESULT StoreSettings(const std::string& profile, const MAPIUID& uid,
                        const std::vector<StoredProp>& values, ServiceSnapshot& updated);
  // Writes back what the provider's Configure left in the settings.
  void ReplaceSettings(const std::string& profile, const MAPIUID& uid, PropertyBag settings);

  void ForceDefaultFlag(const std::string& name, bool isDefault);
  void Clear();

 private:
  ProfileEntry* FindLocked(const std::string& name);
  ServiceEntry* FindServiceLocked(const std::string& profile, const MAPIUID& uid);

  std::mutex mutex_;
  std::vector<ProfileEntry> profiles_;
  std::uint64_t nextServiceNumber_ = 1;
};

}  // namespace Morwick::platform
