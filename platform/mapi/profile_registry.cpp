/*
 * Keeps the process's profiles and their services in one list behind one mutex. The methods that
 * touch the list take the lock, find their entry through the Locked helpers and hand back copies,
 * so no pointer into the vectors outlives the lock. The helpers do not lock: they must be called
 * with mutex_ held. Since std::mutex is not recursive, a locking method must not call another one.
 * Settings written by StoreSettings or ReplaceSettings are seen by the next ServicesForLogon,
 * while snapshots handed out earlier stay as they were.
 */
#include "platform/mapi/profile_registry.h"

#include <algorithm>
#include <cstring>

#include "platform/mapi/text_codepage.h"

namespace Morwick::platform {
namespace {

// Names that are not valid text of the code page compare byte for byte: decoded with
// replacement characters, two different names could otherwise pass for one.
bool SameProfileName(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const ULONG cp = SystemCodePage();
  std::u16string wideA;
  std::u16string wideB;
  if (!DecodeCodePageStrict(a, cp, wideA) || !DecodeCodePageStrict(b, cp, wideB)) return false;
  return EqualsIgnoringCase(wideA, wideB);
}

// Service UIDs only need to be unique within the process: a fixed mark and a counter.
MAPIUID MakeServiceUid(std::uint64_t number) {
  MAPIUID uid{{'T', 's', 'l', 'y', 'S', 'v', 'c', 0}};
  // The counter fills bytes 8 to 15, lowest byte first: number 258 (0x102) gives ab[8] = 2, ab[9]
  // = 1 and zeros after them.
  for (int i = 0; i < 8; ++i) uid.ab[8 + i] = static_cast<BYTE>(number >> (8 * i));
  return uid;
}

bool SameUid(const MAPIUID& a, const MAPIUID& b) { return std::memcmp(a.ab, b.ab, sizeof a.ab) == 0; }

}  // namespace

ProfileRegistry& ProfileRegistry::Instance() {
  // Built on the first call; the language runs this initialisation once even when several threads
  // arrive together.
  static ProfileRegistry registry;
  return registry;
}

// The result points into profiles_, so it holds only until a profile is added or erased, or the
// lock is released.
ProfileEntry* ProfileRegistry::FindLocked(const std::string& name) {
  for (ProfileEntry& profile : profiles_)
    if (SameProfileName(profile.name, name)) return &profile;
  return nullptr;
}

ServiceEntry* ProfileRegistry::FindServiceLocked(const std::string& profile, const MAPIUID& uid) {
  ProfileEntry* entry = FindLocked(profile);
  if (entry == nullptr) return nullptr;
  for (ServiceEntry& service : entry->services)
    if (SameUid(service.uid, uid)) return &service;
  return nullptr;
}

HRESULT ProfileRegistry::Create(const std::string& name) {
  std::lock_guard lock(mutex_);
  // Looking and adding happen under one lock, so two threads cannot both add the same name. With
  // "Work" stored, "WORK" is refused as well.
  if (FindLocked(name) != nullptr) return E_ACCESSDENIED;
  profiles_.push_back(ProfileEntry{name, false, {}});
  return S_OK;
}

HRESULT ProfileRegistry::Delete(const std::string& name) {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(profiles_.begin(), profiles_.end(),
                               [&](const ProfileEntry& p) { return SameProfileName(p.name, name); });
  if (it == profiles_.end()) return MAPI_E_NOT_FOUND;
  // The profile's services go with it. If it was the default, no other profile inherits the mark.
  profiles_.erase(it);
  return S_OK;
}

HRESULT ProfileRegistry::SetDefault(const std::string* name) {
  std::lock_guard lock(mutex_);
  ProfileEntry* chosen = nullptr;
  if (name != nullptr) {
    chosen = FindLocked(*name);
    // Leaving before the loop keeps the old default in place when the name is unknown.
    if (chosen == nullptr) return MAPI_E_NOT_FOUND;
  }
  // Compares addresses, not names: a null `chosen` matches no entry and so clears every mark,
  // including extra ones set by ForceDefaultFlag.
  for (ProfileEntry& profile : profiles_) profile.isDefault = &profile == chosen;
  return S_OK;
}

bool ProfileRegistry::Exists(const std::string& name) {
  std::lock_guard lock(mutex_);
  return FindLocked(name) != nullptr;
}

std::vector<ProfileRegistry::Listing> ProfileRegistry::List() {
  std::lock_guard lock(mutex_);
  std::vector<Listing> listing;
  for (const ProfileEntry& profile : profiles_) listing.push_back({profile.name, profile.isDefault});
  return listing;
}

std::optional<std::vector<ServiceSnapshot>> ProfileRegistry::ServicesForLogon(const std::string* name) {
  std::lock_guard lock(mutex_);
  const ProfileEntry* profile = nullptr;
  if (name != nullptr) {
    profile = FindLocked(*name);
  } else {
    const auto it = std::find_if(profiles_.begin(), profiles_.end(),
                                 [](const ProfileEntry& p) { return p.isDefault; });
    if (it != profiles_.end()) profile = &*it;
  }
  // Nullopt means no such profile, or no default one; a profile without services gives an empty
  // list instead.
  if (profile == nullptr) return std::nullopt;
  std::vector<ServiceSnapshot> services;
  for (const ServiceEntry& service : profile->services)
    services.push_back({service.serviceName, service.settings});
  return services;
}

HRESULT ProfileRegistry::AddService(const std::string& profile, const std::string& serviceName,
                                    const std::u16string& displayName) {
  std::lock_guard lock(mutex_);
  ProfileEntry* entry = FindLocked(profile);
  if (entry == nullptr) return MAPI_E_NOT_FOUND;
  ServiceEntry service;
  // The number advances under the lock, and neither Delete nor Clear resets it, so a UID from a
  // removed service does not come back on a new one.
  service.uid = MakeServiceUid(nextServiceNumber_++);
  service.serviceName = serviceName;
  service.displayName = displayName;
  service.settings.SetCodePage(SystemCodePage());
  entry->services.push_back(std::move(service));
  return S_OK;
}

std::optional<std::vector<ServiceEntry>> ProfileRegistry::Services(const std::string& profile) {
  std::lock_guard lock(mutex_);
  const ProfileEntry* entry = FindLocked(profile);
  if (entry == nullptr) return std::nullopt;
  return entry->services;
}

HRESULT ProfileRegistry::StoreSettings(const std::string& profile, const MAPIUID& uid,
                                       const std::vector<StoredProp>& values, ServiceSnapshot& updated) {
  std::lock_guard lock(mutex_);
  ServiceEntry* service = FindServiceLocked(profile, uid);
  if (service == nullptr) return MAPI_E_NOT_FOUND;
  for (const StoredProp& value : values) service->settings.Set(value.tag, value.data);
  // Copied under the same lock as the change, so `updated` cannot show a later writer's values.
  // When the service is not found it is left untouched.
  updated = {service->serviceName, service->settings};
  return S_OK;
}

void ProfileRegistry::ReplaceSettings(const std::string& profile, const MAPIUID& uid, PropertyBag settings) {
  std::lock_guard lock(mutex_);
  // The whole bag is replaced, not merged. If the profile or service is gone by now, the settings
  // are dropped without an error.
  if (ServiceEntry* service = FindServiceLocked(profile, uid)) service->settings = std::move(settings);
}

void ProfileRegistry::ForceDefaultFlag(const std::string& name, bool isDefault) {
  std::lock_guard lock(mutex_);
  if (ProfileEntry* profile = FindLocked(name)) profile->isDefault = isDefault;
}

void ProfileRegistry::Clear() {
  std::lock_guard lock(mutex_);
  profiles_.clear();
}

}  // namespace Morwick::platform
