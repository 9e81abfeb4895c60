#include <gtest/gtest.h>

#include "platform/mapi/mapi.h"
#include "platform/mapi/provider.h"

namespace Morwick::platform {
namespace {

class NullProvider : public ServiceProvider {
 public:
  HRESULT Configure(PropertyBag&, ULONG_PTR, ULONG) override { return S_OK; }
  HRESULT Logon(const PropertyBag&, ULONG_PTR, ULONG, std::vector<ProviderStore>&) override { return S_OK; }
};

TEST(ProviderRegistry, ThePstServiceIsThereWithoutAnyRegistration) {
  EXPECT_NE(FindServiceProvider("MSPST MS"), nullptr);
  EXPECT_EQ(FindServiceProvider("MSPST MS"), FindServiceProvider("mspst ms"));
  EXPECT_EQ(FindServiceProvider("MSUPST MS"), nullptr);
}

TEST(ProviderRegistry, RegistersReplacesAndRemovesProviders) {
  auto first = std::make_shared<NullProvider>();
  auto second = std::make_shared<NullProvider>();
  RegisterServiceProvider("TEST SVC", first);
  EXPECT_EQ(FindServiceProvider("TEST SVC"), first);
  RegisterServiceProvider("TEST SVC", second);
  EXPECT_EQ(FindServiceProvider("TEST SVC"), second);
  RegisterServiceProvider("TEST SVC", nullptr);
  EXPECT_EQ(FindServiceProvider("TEST SVC"), nullptr);
}

TEST(ProviderRegistry, PathStoresAnswerOnlyForTheirPath) {
  const std::u16string path = u"/stores/registry-test.pst";
  int calls = 0;
  RegisterPathStore(path, [&calls](PropertyBag&, ULONG_PTR, ULONG, std::vector<ProviderStore>&) {
    ++calls;
    return S_OK;
  });
  const PathStoreFactory* factory = FindPathStore(path);
  ASSERT_NE(factory, nullptr);
  PropertyBag settings;
  std::vector<ProviderStore> stores;
  EXPECT_EQ((*factory)(settings, 0, 0, stores), S_OK);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(FindPathStore(u"/stores/other.pst"), nullptr);
  UnregisterPathStore(path);
  EXPECT_EQ(FindPathStore(path), nullptr);
}

TEST(ProviderRegistry, ThePstServiceAnswersARegisteredPathAndRefusesAnUnknownOne) {
  const std::u16string path = u"/stores/pst-service-test.pst";
  std::vector<ULONG> seenFlags;
  RegisterPathStore(path, [&](PropertyBag&, ULONG_PTR, ULONG flags, std::vector<ProviderStore>& stores) {
    seenFlags.push_back(flags);
    ProviderStore store;
    store.displayName = u"Registered";
    stores.push_back(store);
    return S_OK;
  });
  auto pst = FindServiceProvider("MSPST MS");
  PropertyBag settings;
  EXPECT_EQ(pst->Configure(settings, 0, SERVICE_UI_ALLOWED), MAPI_E_UNCONFIGURED);
  settings.Set(PR_PST_PATH_W, path);
  EXPECT_EQ(pst->Configure(settings, 0, SERVICE_UI_ALLOWED), S_OK);
  std::vector<ProviderStore> stores;
  ASSERT_EQ(pst->Logon(settings, 0, MAPI_UNICODE, stores), S_OK);
  ASSERT_EQ(stores.size(), 1u);
  EXPECT_EQ(stores[0].displayName, u"Registered");
  EXPECT_EQ(seenFlags, (std::vector<ULONG>{SERVICE_UI_ALLOWED, MAPI_UNICODE}));
  // A path given as 8-bit text names the same store.
  PropertyBag narrow;
  narrow.SetCodePage(65001);
  narrow.Set(CHANGE_PROP_TYPE(PR_PST_PATH_W, PT_STRING8), std::string("/stores/pst-service-test.pst"));
  EXPECT_EQ(pst->Configure(narrow, 0, 0), S_OK);
  UnregisterPathStore(path);

  PropertyBag unknown;
  unknown.Set(PR_PST_PATH_W, std::u16string(u"/nowhere/missing.pst"));
  EXPECT_EQ(pst->Configure(unknown, 0, SERVICE_UI_ALLOWED), MAPI_E_NOT_FOUND);
}

TEST(ProviderRegistry, EachPlatformObjectHasOneLastingFaultPlan) {
  auto session = PlatformFaults(PlatformObject::kSession);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session, PlatformFaults(PlatformObject::kSession));
  EXPECT_NE(session, PlatformFaults(PlatformObject::kAddressBook));
}

}  // namespace
}  // namespace Morwick::platform
