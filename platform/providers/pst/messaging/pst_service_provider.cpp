// The provider of the "MSPST MS" service. It registers itself with the platform as the process
// starts, as an installed MAPI service is found by its name; the library only ever names the
// service. Configure and Logon answer from a store registered under the PR_PST_PATH_W path when
// there is one, and otherwise from the file reader.
#include "platform/mapi/mapi_tags.h"
#include "platform/mapi/provider.h"
#include "platform/mapi/service_name.h"
#include "platform/mapi/text_codepage.h"
#include "platform/providers/pst/messaging/pst_service.h"

namespace Morwick::platform {
namespace {

// The path of the service; a service that was never given one is not configured.
bool PathOf(const PropertyBag& settings, std::u16string& path) {
  const StoredProp* stored = settings.Find(PR_PST_PATH_W);
  if (stored == nullptr) return false;
  if (const auto* wide = std::get_if<std::u16string>(&stored->data)) {
    path = *wide;
  } else if (const auto* narrow = std::get_if<std::string>(&stored->data)) {
    path = DecodeCodePage(*narrow, settings.CodePage());
  } else {
    return false;
  }
  return !path.empty();
}

class PstServiceProvider final : public ServiceProvider {
 public:
  HRESULT Configure(PropertyBag& settings, ULONG_PTR uiParam, ULONG flags) override {
    std::u16string path;
    if (!PathOf(settings, path)) return MAPI_E_UNCONFIGURED;
    if (PathStoreFactory factory = CopyPathStore(path)) {
      // The registered store checks the settings as the file reader would (a password
      // included); the stores it makes here are not kept.
      std::vector<ProviderStore> scratch;
      return factory(settings, uiParam, flags, scratch);
    }
    return pst::ConfigureFile(settings, uiParam, flags);
  }

  HRESULT Logon(const PropertyBag& settings, ULONG_PTR uiParam, ULONG flags,
                std::vector<ProviderStore>& stores) override {
    std::u16string path;
    if (!PathOf(settings, path)) return MAPI_E_UNCONFIGURED;
    if (PathStoreFactory factory = CopyPathStore(path)) {
      PropertyBag copy = settings;
      return factory(copy, uiParam, flags, stores);
    }
    return pst::LogonFile(settings, uiParam, flags, stores);
  }
};

bool RegisterPstService() {
  RegisterServiceProvider(kPstServiceName, std::make_shared<PstServiceProvider>());
  return true;
}

}  // namespace
}  // namespace Morwick::platform

// Nothing refers to this object file but its registration: the link option of the static
// library's package (--undefined of this name) keeps it in every program.
extern "C" {
extern const bool tessaly_pst_service_registered;
const bool tessaly_pst_service_registered = Morwick::platform::RegisterPstService();
}
