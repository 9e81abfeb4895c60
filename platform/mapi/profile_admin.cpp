// IProfAdmin over the process's profile registry.
#include <memory>

#include "platform/mapi/admin_objects.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/mapi/profile_registry.h"
#include "platform/mapi/provider.h"
#include "platform/mapi/table.h"
#include "platform/mapi/text_codepage.h"
#include "platform/mapi/unknown_impl.h"

namespace Morwick::platform {
namespace {

// Accepted by CreateProfile and then ignored: no dialog is shown and no services are added, so a
// new profile starts with an empty service list.
constexpr ULONG kCreateProfileFlags = MAPI_DEFAULT_SERVICES | MAPI_DIALOG;
constexpr ULONG kMapiUseDefault = 0x00000040u;
constexpr ULONG kAdminServicesFlags = MAPI_DIALOG | kMapiUseDefault;

// An empty string counts as no name, just as null does. The null test has to come first, since
// name[0] reads through the pointer.
bool HasName(LPTSTR name) { return name != nullptr && name[0] != '\0'; }

// Holds no profiles itself: the interface methods ask the fault plan, check their arguments and
// then go to the one ProfileRegistry, so every admin object sees the same profiles.
class ProfileAdmin final : public UnknownImpl<IProfAdmin> {
 public:
  HRESULT GetProfileTable(ULONG ulFlags, LPMAPITABLE* lppTable) override {
    // The fault plan is asked before the arguments are looked at, so a planned failure wins even
    // over a null lppTable and leaves the caller's pointer untouched.
    if (HRESULT hr = faults_->Check("GetProfileTable"); hr != S_OK) return hr;
    if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppTable = nullptr;
    if (ulFlags != 0) return MAPI_E_UNKNOWN_FLAGS;
    // The table is a picture of the moment: later changes do not show in it.
    std::vector<PropertyBag> rows;
    // List hands back copies, so the rows are built without holding the registry's lock.
    for (const auto& profile : ProfileRegistry::Instance().List()) {
      PropertyBag row;
      row.SetCodePage(SystemCodePage());
      row.Set(PR_DISPLAY_NAME_A, profile.name);
      row.Set(PR_DEFAULT_PROFILE, profile.isDefault);
      rows.push_back(std::move(row));
    }
    *lppTable = CreateTable(std::make_shared<VectorRowSource>(std::move(rows)),
                            {PR_DISPLAY_NAME_A, PR_DEFAULT_PROFILE}, faults_);
    return S_OK;
  }

  HRESULT CreateProfile(LPTSTR lpszProfileName, LPTSTR, ULONG_PTR, ULONG ulFlags) override {
    if (HRESULT hr = faults_->Check("CreateProfile"); hr != S_OK) return hr;
    if (!HasName(lpszProfileName)) return MAPI_E_INVALID_PARAMETER;
    // MAPI_DIALOG alone (0x8) passes; 0xA leaves 0x2 after the mask and is refused.
    if ((ulFlags & ~kCreateProfileFlags) != 0) return MAPI_E_UNKNOWN_FLAGS;
    return ProfileRegistry::Instance().Create(lpszProfileName);
  }

  HRESULT DeleteProfile(LPTSTR lpszProfileName, ULONG ulFlags) override {
    if (HRESULT hr = faults_->Check("DeleteProfile"); hr != S_OK) return hr;
    if (!HasName(lpszProfileName)) return MAPI_E_INVALID_PARAMETER;
    if (ulFlags != 0) return MAPI_E_UNKNOWN_FLAGS;
    return ProfileRegistry::Instance().Delete(lpszProfileName);
  }

  HRESULT SetDefaultProfile(LPTSTR lpszProfileName, ULONG ulFlags) override {
    if (HRESULT hr = faults_->Check("SetDefaultProfile"); hr != S_OK) return hr;
    if (ulFlags != 0) return MAPI_E_UNKNOWN_FLAGS;
    // Null asks for no default at all. An empty string is not treated that way: it is looked up
    // like any other name.
    if (lpszProfileName == nullptr) return ProfileRegistry::Instance().SetDefault(nullptr);
    const std::string name(lpszProfileName);
    return ProfileRegistry::Instance().SetDefault(&name);
  }

  HRESULT AdminServices(LPTSTR lpszProfileName, LPTSTR, ULONG_PTR, ULONG ulFlags,
                        LPSERVICEADMIN* lppServiceAdmin) override {
    if (HRESULT hr = faults_->Check("AdminServices"); hr != S_OK) return hr;
    if (lppServiceAdmin == nullptr || !HasName(lpszProfileName)) return MAPI_E_INVALID_PARAMETER;
    *lppServiceAdmin = nullptr;
    if ((ulFlags & ~kAdminServicesFlags) != 0) return MAPI_E_UNKNOWN_FLAGS;
    // An absent profile is reported as a failed logon here, while DeleteProfile answers
    // MAPI_E_NOT_FOUND.
    if (!ProfileRegistry::Instance().Exists(lpszProfileName)) return MAPI_E_LOGON_FAILED;
    *lppServiceAdmin = CreateServiceAdmin(lpszProfileName);
    return S_OK;
  }

 protected:
  bool Answers(REFIID riid) const override { return riid == IID_IProfAdmin; }

 private:
  std::shared_ptr<FaultPlan> faults_ = PlatformFaults(PlatformObject::kProfileAdmin);
};

}  // namespace

LPPROFADMIN CreateProfileAdmin() { return new ProfileAdmin(); }

}  // namespace Morwick::platform
