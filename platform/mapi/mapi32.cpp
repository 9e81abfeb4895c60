// The MAPI32 entry points: start-up counting, profile administration and logon.
#include <mutex>

#include "platform/mapi/admin_objects.h"
#include "platform/mapi/call_text.h"
#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_state.h"
#include "platform/mapi/profile_registry.h"
#include "platform/mapi/provider.h"
#include "platform/mapi/session_objects.h"

namespace Morwick::platform {
namespace {

constexpr ULONG kMapiNoCoinit = 0x00000008u;
constexpr ULONG kMapiNtService = 0x00010000u;
constexpr ULONG kInitFlags = MAPI_MULTITHREAD_NOTIFICATIONS | kMapiNoCoinit | kMapiNtService;

constexpr ULONG kLogonAllowOthers = 0x00000008u;
constexpr ULONG kLogonUseDefault = 0x00000040u;
constexpr ULONG kLogonForceDownload = 0x00001000u;
constexpr ULONG kLogonServiceUiAlways = 0x00002000u;
constexpr ULONG kLogonPasswordUi = 0x00020000u;
constexpr ULONG kLogonTimeoutShort = 0x00100000u;
constexpr ULONG kLogonBgSession = 0x00200000u;
constexpr ULONG kLogonFlags = MAPI_LOGON_UI | MAPI_NEW_SESSION | kLogonAllowOthers | MAPI_EXPLICIT_PROFILE |
                              MAPI_EXTENDED | kLogonUseDefault | kLogonForceDownload | kLogonServiceUiAlways |
                              MAPI_NO_MAIL | kLogonPasswordUi | kLogonTimeoutShort | kLogonBgSession |
                              kMapiNtService | MAPI_UNICODE;

std::mutex& InitMutex() {
  static std::mutex mutex;
  return mutex;
}
int initCount = 0;

std::shared_ptr<FaultPlan> Mapi32Faults() { return PlatformFaults(PlatformObject::kMapi32); }

// A provider's refusal ends the logon; a user who cancelled a provider's question is told apart.
HRESULT LogonServices(const std::vector<ServiceSnapshot>& services, ULONG_PTR uiParam, ULONG flags,
                      std::vector<ProviderStore>& stores) {
  for (const ServiceSnapshot& service : services) {
    const auto provider = FindServiceProvider(service.serviceName);
    if (!provider) return MAPI_E_LOGON_FAILED;
    const HRESULT hr = provider->Logon(service.settings, uiParam, flags, stores);
    if (hr == MAPI_E_USER_CANCEL) return hr;
    if (FAILED(hr)) return MAPI_E_LOGON_FAILED;
  }
  return S_OK;
}

}  // namespace

bool IsMapiInitialized() {
  std::lock_guard lock(InitMutex());
  return initCount > 0;
}

int MapiInitCount() {
  std::lock_guard lock(InitMutex());
  return initCount;
}

}  // namespace Morwick::platform

using namespace Morwick::platform;

HRESULT MAPIInitialize(LPVOID lpMapiInit) {
  if (HRESULT hr = Mapi32Faults()->Check("MAPIInitialize"); hr != S_OK) return hr;
  if (lpMapiInit != nullptr) {
    const auto* init = static_cast<const MAPIINIT_0*>(lpMapiInit);
    if (init->ulVersion != MAPI_INIT_VERSION) return MAPI_E_VERSION;
    if ((init->ulFlags & ~kInitFlags) != 0) return MAPI_E_UNKNOWN_FLAGS;
  }
  std::lock_guard lock(InitMutex());
  ++initCount;
  return S_OK;
}

void MAPIUninitialize() {
  std::lock_guard lock(InitMutex());
  if (initCount > 0) --initCount;
}

HRESULT MAPIAdminProfiles(ULONG ulFlags, LPPROFADMIN* lppProfAdmin) {
  if (HRESULT hr = Mapi32Faults()->Check("MAPIAdminProfiles"); hr != S_OK) return hr;
  if (lppProfAdmin == nullptr) return MAPI_E_INVALID_PARAMETER;
  *lppProfAdmin = nullptr;
  if (!IsMapiInitialized()) return MAPI_E_NOT_INITIALIZED;
  if (ulFlags != 0) return MAPI_E_UNKNOWN_FLAGS;
  *lppProfAdmin = CreateProfileAdmin();
  return S_OK;
}

// Without a profile name the default profile is used, with or without MAPI_LOGON_UI: there is
// no dialog to choose another, and the default is the one such a dialog offers first.
HRESULT MAPILogonEx(ULONG_PTR ulUIParam, LPTSTR lpszProfileName, LPTSTR, ULONG ulFlags,
                    LPMAPISESSION* lppSession) {
  if (HRESULT hr = Mapi32Faults()->Check("MAPILogonEx"); hr != S_OK) return hr;
  if (lppSession == nullptr) return MAPI_E_INVALID_PARAMETER;
  *lppSession = nullptr;
  if (!IsMapiInitialized()) return MAPI_E_NOT_INITIALIZED;
  if ((ulFlags & ~kLogonFlags) != 0) return MAPI_E_UNKNOWN_FLAGS;
  const std::string name = NarrowArgument(lpszProfileName, (ulFlags & MAPI_UNICODE) != 0);
  const auto services = ProfileRegistry::Instance().ServicesForLogon(name.empty() ? nullptr : &name);
  if (!services) return MAPI_E_LOGON_FAILED;
  std::vector<ProviderStore> stores;
  if (HRESULT hr = LogonServices(*services, ulUIParam, ulFlags, stores); hr != S_OK) return hr;
  *lppSession = CreateSession(std::move(stores));
  return S_OK;
}
