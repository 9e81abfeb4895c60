// IMsgServiceAdmin of one profile.
#include <memory>

#include "platform/mapi/admin_objects.h"
#include "platform/mapi/call_text.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/mapi/profile_registry.h"
#include "platform/mapi/prop_from_value.h"
#include "platform/mapi/provider.h"
#include "platform/mapi/table.h"
#include "platform/mapi/text_codepage.h"
#include "platform/mapi/unknown_impl.h"

namespace Morwick::platform {
namespace {

constexpr ULONG kServiceNoRestartWarning = 0x00000080u;
constexpr ULONG kServiceUiReadOnly = 0x00000008u;
constexpr ULONG kCreateServiceFlags =
    MAPI_UNICODE | SERVICE_UI_ALLOWED | SERVICE_UI_ALWAYS | kServiceNoRestartWarning;
constexpr ULONG kConfigureFlags = MAPI_UNICODE | SERVICE_UI_ALLOWED | SERVICE_UI_ALWAYS | kServiceUiReadOnly;

PropertyBag ServiceRow(const ServiceEntry& service) {
  PropertyBag row;
  row.SetCodePage(SystemCodePage());
  row.Set(PR_SERVICE_UID, Bytes(service.uid.ab, service.uid.ab + sizeof service.uid.ab));
  row.Set(PR_SERVICE_NAME_A, service.serviceName);
  row.Set(PR_DISPLAY_NAME_W, service.displayName);
  return row;
}

class ServiceAdmin final : public UnknownImpl<IMsgServiceAdmin> {
 public:
  explicit ServiceAdmin(std::string profileName) : profile_(std::move(profileName)) {}

  HRESULT CreateMsgService(LPTSTR lpszService, LPTSTR lpszDisplayName, ULONG_PTR, ULONG ulFlags) override {
    if (HRESULT hr = faults_->Check("CreateMsgService"); hr != S_OK) return hr;
    if (lpszService == nullptr) return MAPI_E_INVALID_PARAMETER;
    if ((ulFlags & ~kCreateServiceFlags) != 0) return MAPI_E_UNKNOWN_FLAGS;
    const bool unicode = (ulFlags & MAPI_UNICODE) != 0;
    const std::string service = NarrowArgument(lpszService, unicode);
    if (!FindServiceProvider(service)) return MAPI_E_NOT_FOUND;
    // Without a display name of its own the service shows under its service name.
    std::u16string display = WideArgument(lpszDisplayName, unicode);
    if (display.empty()) display = DecodeCodePage(service, SystemCodePage());
    return ProfileRegistry::Instance().AddService(profile_, service, display);
  }

  HRESULT GetMsgServiceTable(ULONG ulFlags, LPMAPITABLE* lppTable) override {
    if (HRESULT hr = faults_->Check("GetMsgServiceTable"); hr != S_OK) return hr;
    if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppTable = nullptr;
    if ((ulFlags & ~MAPI_UNICODE) != 0) return MAPI_E_UNKNOWN_FLAGS;
    const auto services = ProfileRegistry::Instance().Services(profile_);
    if (!services) return MAPI_E_NOT_FOUND;
    std::vector<PropertyBag> rows;
    for (const ServiceEntry& service : *services) rows.push_back(ServiceRow(service));
    const bool unicode = (ulFlags & MAPI_UNICODE) != 0;
    *lppTable = CreateTable(std::make_shared<VectorRowSource>(std::move(rows)),
                            {PR_SERVICE_UID, unicode ? PR_SERVICE_NAME_W : PR_SERVICE_NAME_A,
                             unicode ? PR_DISPLAY_NAME_W : PR_DISPLAY_NAME_A},
                            faults_);
    return S_OK;
  }

  HRESULT ConfigureMsgService(LPMAPIUID lpUID, ULONG_PTR ulUIParam, ULONG ulFlags, ULONG cValues,
                              LPSPropValue lpProps) override {
    if (HRESULT hr = faults_->Check("ConfigureMsgService"); hr != S_OK) return hr;
    if (lpUID == nullptr || (cValues != 0 && lpProps == nullptr)) return MAPI_E_INVALID_PARAMETER;
    if ((ulFlags & ~kConfigureFlags) != 0) return MAPI_E_UNKNOWN_FLAGS;
    std::vector<StoredProp> values;
    for (ULONG i = 0; i < cValues; ++i) {
      StoredProp value;
      if (HRESULT hr = StoredFromValue(lpProps[i], value); hr != S_OK) return hr;
      values.push_back(std::move(value));
    }
    ServiceSnapshot service;
    if (HRESULT hr = ProfileRegistry::Instance().StoreSettings(profile_, *lpUID, values, service); hr != S_OK)
      return hr;
    const auto provider = FindServiceProvider(service.serviceName);
    if (!provider) return MAPI_E_NOT_FOUND;
    // The provider may ask the host for a password: it runs without the registry's lock.
    const HRESULT hr = provider->Configure(service.settings, ulUIParam, ulFlags);
    if (SUCCEEDED(hr)) ProfileRegistry::Instance().ReplaceSettings(profile_, *lpUID, std::move(service.settings));
    return hr;
  }

 protected:
  bool Answers(REFIID riid) const override { return riid == IID_IMsgServiceAdmin; }

 private:
  std::string profile_;
  std::shared_ptr<FaultPlan> faults_ = PlatformFaults(PlatformObject::kServiceAdmin);
};

}  // namespace

LPSERVICEADMIN CreateServiceAdmin(std::string profileName) { return new ServiceAdmin(std::move(profileName)); }

}  // namespace Morwick::platform
