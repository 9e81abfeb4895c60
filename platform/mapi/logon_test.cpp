/*
 * Drives profile administration, service configuration and logon through the MAPI entry points,
 * mostly with a fake provider in place of a real store. The usual path is to create a profile, add
 * a service, configure it by its UID and log on; the flags and settings the provider recorded then
 * show what reached it. Profiles, registered providers, fault plans and the password callback
 * outlive a single test, so the fixture resets them around each one. Injected faults and forced
 * default marks produce results that ordinary calls would not give.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/mapi/host_callbacks.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/mapi_testutil.h"
#include "platform/mapi/profile_testing.h"
#include "platform/mapi/provider.h"
#include "platform/mapi/text_codepage.h"
#include "platform/win32/win32_text.h"

namespace Morwick::platform {
namespace {

using testing::RowsPtr;
using testing::TagArray;

// The calls take a non-const LPTSTR. The cast holds only as long as the callee does not write to
// the text, since a literal must not be modified.
LPTSTR Narrow(const char* text) { return const_cast<LPTSTR>(text); }
// Only for calls that carry MAPI_UNICODE; without the flag the UTF-16 bytes would be read as 8-bit
// text.
LPTSTR Wide(const char16_t* text) { return reinterpret_cast<LPTSTR>(const_cast<char16_t*>(text)); }

constexpr const char* kFakeService = "TESSALY FAKE";

// A provider that offers one store per logon, records what it was given, and asks for a
// password at configuration when its settings say the store is protected.
class FakeProvider : public ServiceProvider {
 public:
  // The flags are recorded before anything can fail, so refused calls are counted too. A cancelled
  // question and a wrong password give different codes, which lets a test tell them apart.
  HRESULT Configure(PropertyBag& settings, ULONG_PTR, ULONG flags) override {
    configureFlags.push_back(flags);
    if (configureResult != S_OK) return configureResult;
    // Both conditions are needed: without SERVICE_UI_ALLOWED a protected store is configured with
    // no question asked.
    if (settings.Has(PR_PST_PASSWORD) && (flags & SERVICE_UI_ALLOWED) != 0) {
      std::u16string password;
      if (!AskPassword(u"fake.pst", 1, password)) return MAPI_E_USER_CANCEL;
      if (password != u"open sesame") return MAPI_E_LOGON_FAILED;
    }
    settings.Set(PROP_TAG(PT_BOOLEAN, 0x6701), true);  // "checked", kept by the service
    return S_OK;
  }
  // The settings are copied before the planned result is returned, so they can be inspected even
  // after a failed logon. A store is added only on success.
  HRESULT Logon(const PropertyBag& settings, ULONG_PTR, ULONG, std::vector<ProviderStore>& stores) override {
    lastLogonSettings = settings;
    if (logonResult != S_OK) return logonResult;
    ProviderStore store;
    // The second byte is the number of stores already in the list, so the first store gets {0xEE,
    // 0} and a second one in the same list {0xEE, 1}.
    store.entryId = {0xEE, static_cast<BYTE>(stores.size())};
    store.displayName = u"Fake store";
    stores.push_back(store);
    return S_OK;
  }
  std::vector<ULONG> configureFlags;
  PropertyBag lastLogonSettings;
  HRESULT configureResult = S_OK;
  HRESULT logonResult = S_OK;
};

class MapiFixture : public ::testing::Test {
 protected:
  // Each test gets a fresh provider, so its recorded flags start empty and both planned results
  // are S_OK.
  void SetUp() override {
    testing::ClearProfiles();
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    provider_ = std::make_shared<FakeProvider>();
    RegisterServiceProvider(kFakeService, provider_);
  }
  void TearDown() override {
    RegisterServiceProvider(kFakeService, nullptr);
    // Plans outlive the objects that consult them; a fault not yet used up or a dropped property
    // would otherwise leak into the next test.
    for (auto which : {PlatformObject::kMapi32, PlatformObject::kProfileAdmin, PlatformObject::kServiceAdmin,
                       PlatformObject::kSession, PlatformObject::kAddressBook})
      PlatformFaults(which)->Clear();
    // Callbacks set by tests may capture locals of the test body by reference, and those are gone
    // once the body has returned.
    SetPasswordCallback(nullptr);
    MAPIUninitialize();
    testing::ClearProfiles();
  }

  // Helpers that return a value use EXPECT, because a failing ASSERT returns without a value and
  // compiles only in void functions.
  ComPtr<IProfAdmin> Admin() {
    ComPtr<IProfAdmin> admin;
    EXPECT_EQ(MAPIAdminProfiles(0, admin.put()), S_OK);
    return admin;
  }

  struct ProfileRow {
    std::string name;  // "<absent>" when the column is missing
    int isDefault;     // -1 when the column is missing
    // Lets a whole list of rows be compared with one EXPECT_EQ.
    bool operator==(const ProfileRow&) const = default;
  };

  // Fetches a new table on each call and reads it one row at a time until an empty set marks the
  // end. Each result thus shows the profiles as they are now.
  std::vector<ProfileRow> ProfileRows() {
    ComPtr<IMAPITable> table;
    EXPECT_EQ(Admin()->GetProfileTable(0, table.put()), S_OK);
    TagArray columns{PR_DISPLAY_NAME_A, PR_DEFAULT_PROFILE};
    EXPECT_EQ(table->SetColumns(columns.get(), 0), S_OK);
    std::vector<ProfileRow> rows;
    for (;;) {
      LPSRowSet set = nullptr;
      EXPECT_EQ(table->QueryRows(1, 0, &set), S_OK);
      // Frees the row set at the end of each pass, so the name has to be copied into a std::string
      // before then.
      RowsPtr owner(set);
      if (set == nullptr || set->cRows == 0) break;
      const SPropValue* v = set->aRow[0].lpProps;
      // Values come in the order given to SetColumns: name first, default mark second. A missing
      // column has type PT_ERROR and its Value holds no string, so the type is tested before lpszA
      // is read.
      rows.push_back({PROP_TYPE(v[0].ulPropTag) == PT_ERROR ? "<absent>" : v[0].Value.lpszA,
                      PROP_TYPE(v[1].ulPropTag) == PT_ERROR ? -1 : v[1].Value.b});
    }
    return rows;
  }

  // A profile with one fake service, configured with `values`; the service's UID comes back.
  MAPIUID ProfileWithService(const char* profile, std::vector<SPropValue> values = {}) {
    auto admin = Admin();
    EXPECT_EQ(admin->CreateProfile(Narrow(profile), nullptr, 0, 0), S_OK);
    ComPtr<IMsgServiceAdmin> services;
    EXPECT_EQ(admin->AdminServices(Narrow(profile), nullptr, 0, MAPI_DIALOG, services.put()), S_OK);
    EXPECT_EQ(services->CreateMsgService(Narrow(kFakeService), Narrow("Fake"), 0, 0), S_OK);
    MAPIUID uid{};
    ComPtr<IMAPITable> table;
    EXPECT_EQ(services->GetMsgServiceTable(0, table.put()), S_OK);
    TagArray columns{PR_SERVICE_UID};
    EXPECT_EQ(table->SetColumns(columns.get(), 0), S_OK);
    LPSRowSet set = nullptr;
    EXPECT_EQ(table->QueryRows(1, 0, &set), S_OK);
    RowsPtr owner(set);
    EXPECT_EQ(set->cRows, 1u);
    // Copied out because the bytes belong to the row set, which is freed when the helper returns.
    std::memcpy(uid.ab, set->aRow[0].lpProps[0].Value.bin.lpb, 16);
    // Without values Configure is not called at all, so the provider has recorded no flags yet.
    if (!values.empty()) {
      EXPECT_EQ(services->ConfigureMsgService(&uid, 0, SERVICE_UI_ALLOWED, static_cast<ULONG>(values.size()),
                                              values.data()),
                S_OK);
    }
    return uid;
  }

  // Shared with the provider registry, so a test can change the planned results after registration
  // and the next call sees them.
  std::shared_ptr<FakeProvider> provider_;
};

TEST_F(MapiFixture, InitializeIsCountedAndChecksItsStructure) {
  // The one call counted here is the one made by SetUp.
  EXPECT_EQ(testing::MapiInitializeCount(), 1);
  MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS};
  ASSERT_EQ(MAPIInitialize(&init), S_OK);
  EXPECT_EQ(testing::MapiInitializeCount(), 2);
  MAPIINIT_0 badVersion{1, 0};
  // A refused structure is not counted: the count stays at 2, so exactly two MAPIUninitialize
  // calls bring it to 0.
  EXPECT_EQ(MAPIInitialize(&badVersion), MAPI_E_VERSION);
  EXPECT_EQ(testing::MapiInitializeCount(), 2);
  MAPIUninitialize();
  MAPIUninitialize();
  LPPROFADMIN admin = nullptr;
  EXPECT_EQ(MAPIAdminProfiles(0, &admin), MAPI_E_NOT_INITIALIZED);
  LPMAPISESSION session = nullptr;
  EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &session), MAPI_E_NOT_INITIALIZED);
  MAPIUninitialize();  // one too many does not go below zero
  EXPECT_EQ(testing::MapiInitializeCount(), 0);
  // Started again so that the checks below are not hidden behind MAPI_E_NOT_INITIALIZED, and so
  // that TearDown has a call to undo.
  ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
  EXPECT_EQ(MAPIAdminProfiles(1, &admin), MAPI_E_UNKNOWN_FLAGS);
  EXPECT_EQ(admin, nullptr);
  EXPECT_EQ(MAPIAdminProfiles(0, nullptr), MAPI_E_INVALID_PARAMETER);
}

TEST_F(MapiFixture, ProfilesAreListedInCreationOrderWithTheirDefaultMark) {
  auto admin = Admin();
  for (const char* name : {"Work", "Home", "Archive"})
    ASSERT_EQ(admin->CreateProfile(Narrow(name), nullptr, 0, 0), S_OK);
  // The lower-case name finds "Home", and the listing keeps the spelling used at creation.
  ASSERT_EQ(admin->SetDefaultProfile(Narrow("home"), 0), S_OK);
  EXPECT_EQ(ProfileRows(), (std::vector<ProfileRow>{{"Work", 0}, {"Home", 1}, {"Archive", 0}}));

  // Names compare without regard to case, as on Windows, and the table is a snapshot.
  ComPtr<IMAPITable> before;
  ASSERT_EQ(admin->GetProfileTable(0, before.put()), S_OK);
  // A name that differs only in case is a duplicate, reported as E_ACCESSDENIED.
  EXPECT_EQ(admin->CreateProfile(Narrow("WORK"), nullptr, 0, 0), E_ACCESSDENIED);
  ASSERT_EQ(admin->DeleteProfile(Narrow("wOrK"), 0), S_OK);
  EXPECT_EQ(admin->DeleteProfile(Narrow("Work"), 0), MAPI_E_NOT_FOUND);
  ULONG count = 0;
  ASSERT_EQ(before->GetRowCount(0, &count), S_OK);
  // The table was taken before "Work" was deleted, so it still counts three profiles while a new
  // one would show two.
  EXPECT_EQ(count, 3u);
  // A null name removes the default mark without giving it to another profile.
  ASSERT_EQ(admin->SetDefaultProfile(nullptr, 0), S_OK);
  EXPECT_EQ(ProfileRows(), (std::vector<ProfileRow>{{"Home", 0}, {"Archive", 0}}));
  EXPECT_EQ(admin->SetDefaultProfile(Narrow("Nowhere"), 0), MAPI_E_NOT_FOUND);
}

TEST_F(MapiFixture, ProfileNamesCompareWithoutCaseInTheSystemCodePage) {
  auto admin = Admin();
  // The names are encoded at run time because the bytes of the umlaut depend on the code page in
  // force.
  const ULONG cp = GetACP();
  const std::string lower = EncodeCodePage(u"B\u00FCro", cp);
  const std::string upper = EncodeCodePage(u"B\u00DCRO", cp);
  ASSERT_EQ(admin->CreateProfile(const_cast<char*>(lower.c_str()), nullptr, 0, 0), S_OK);
  EXPECT_EQ(admin->CreateProfile(const_cast<char*>(upper.c_str()), nullptr, 0, 0), E_ACCESSDENIED);
  // Bytes that are no text of the code page still tell names apart.
  ASSERT_EQ(admin->CreateProfile(Narrow("\xFF\xFE"), nullptr, 0, 0), S_OK);
  // Under UTF-8 neither name decodes. Comparing them after each bad byte had become the same
  // replacement character would make them equal.
  EXPECT_EQ(admin->CreateProfile(Narrow("\xFF\xFD"), nullptr, 0, 0), S_OK);
  EXPECT_EQ(admin->CreateProfile(Narrow("\xFF\xFE"), nullptr, 0, 0), E_ACCESSDENIED);
}

TEST_F(MapiFixture, ProfileAdminChecksItsArguments) {
  auto admin = Admin();
  EXPECT_EQ(admin->CreateProfile(nullptr, nullptr, 0, 0), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(admin->CreateProfile(Narrow(""), nullptr, 0, 0), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(admin->CreateProfile(Narrow("P"), nullptr, 0, 0x100), MAPI_E_UNKNOWN_FLAGS);
  EXPECT_EQ(admin->GetProfileTable(0, nullptr), MAPI_E_INVALID_PARAMETER);
  LPMAPITABLE table = nullptr;
  // The profile table is 8-bit only and refuses MAPI_UNICODE, which is why ProfileRows asks for
  // PR_DISPLAY_NAME_A.
  EXPECT_EQ(admin->GetProfileTable(MAPI_UNICODE, &table), MAPI_E_UNKNOWN_FLAGS);
  LPSERVICEADMIN services = nullptr;
  // An unknown profile is a failed logon here, whereas DeleteProfile and SetDefaultProfile answer
  // MAPI_E_NOT_FOUND.
  EXPECT_EQ(admin->AdminServices(Narrow("Missing"), nullptr, 0, 0, &services), MAPI_E_LOGON_FAILED);
  EXPECT_EQ(services, nullptr);
  EXPECT_EQ(admin->AdminServices(Narrow("Missing"), nullptr, 0, 0, nullptr), MAPI_E_INVALID_PARAMETER);
}

TEST_F(MapiFixture, DroppedProfileColumnsAreMissingFromTheRowsAndTwoDefaultsCanBeForced) {
  auto admin = Admin();
  ASSERT_EQ(admin->CreateProfile(Narrow("One"), nullptr, 0, 0), S_OK);
  ASSERT_EQ(admin->CreateProfile(Narrow("Two"), nullptr, 0, 0), S_OK);
  // The test hook sets the mark on one profile without clearing the other, giving a state with two
  // defaults.
  testing::ForceDefaultProfileFlag("One", true);
  testing::ForceDefaultProfileFlag("Two", true);
  EXPECT_EQ(ProfileRows(), (std::vector<ProfileRow>{{"One", 1}, {"Two", 1}}));
  // Set after the first listing; the next one reads "<absent>" for both names while the default
  // marks still come through as 1.
  PlatformFaults(PlatformObject::kProfileAdmin)->DropProperty(PR_DISPLAY_NAME_A);
  EXPECT_EQ(ProfileRows(), (std::vector<ProfileRow>{{"<absent>", 1}, {"<absent>", 1}}));
}

TEST_F(MapiFixture, ServicesAreCreatedListedAndConfiguredThroughTheirProvider) {
  auto admin = Admin();
  ASSERT_EQ(admin->CreateProfile(Narrow("P"), nullptr, 0, 0), S_OK);
  ComPtr<IMsgServiceAdmin> services;
  ASSERT_EQ(admin->AdminServices(Narrow("P"), nullptr, 0, MAPI_DIALOG, services.put()), S_OK);
  EXPECT_EQ(services->CreateMsgService(Narrow("NO SUCH SERVICE"), nullptr, 0, 0), MAPI_E_NOT_FOUND);
  ASSERT_EQ(services->CreateMsgService(Wide(u"TESSALY FAKE"), nullptr, 0, MAPI_UNICODE), S_OK);
  ASSERT_EQ(services->CreateMsgService(Narrow("MSPST MS"), Narrow("Personal store"), 0, 0), S_OK);

  ComPtr<IMAPITable> table;
  ASSERT_EQ(services->GetMsgServiceTable(0, table.put()), S_OK);
  // The service name is asked for in both string types, to show that one row answers either form
  // whichever way the service was created.
  TagArray columns{PR_SERVICE_UID, PR_SERVICE_NAME_W, PR_SERVICE_NAME_A, PR_DISPLAY_NAME_W};
  ASSERT_EQ(table->SetColumns(columns.get(), 0), S_OK);
  LPSRowSet set = nullptr;
  ASSERT_EQ(table->QueryRows(10, 0, &set), S_OK);
  RowsPtr owner(set);
  ASSERT_EQ(set->cRows, 2u);
  const SPropValue* fake = set->aRow[0].lpProps;
  const SPropValue* pst = set->aRow[1].lpProps;
  ASSERT_EQ(fake[0].Value.bin.cb, 16u);
  // Two services of one profile must have different UIDs, since ConfigureMsgService finds its
  // service by UID alone.
  EXPECT_NE(std::memcmp(fake[0].Value.bin.lpb, pst[0].Value.bin.lpb, 16), 0);
  EXPECT_EQ(std::u16string(fake[1].Value.lpszW), u"TESSALY FAKE");
  EXPECT_STREQ(pst[2].Value.lpszA, "MSPST MS");
  // This service was created with a null display name, so the service name takes its place.
  EXPECT_EQ(std::u16string(fake[3].Value.lpszW), u"TESSALY FAKE");
  EXPECT_EQ(std::u16string(pst[3].Value.lpszW), u"Personal store");

  MAPIUID uid;
  std::memcpy(uid.ab, fake[0].Value.bin.lpb, 16);
  std::u16string path = u"/data/fake.pst";
  SPropValue value{};
  value.ulPropTag = PR_PST_PATH_W;
  value.Value.lpszW = path.data();
  ASSERT_EQ(services->ConfigureMsgService(&uid, 0, SERVICE_UI_ALLOWED, 1, &value), S_OK);
  // Exactly one entry: creating the service did not call Configure, and the flags arrived
  // unchanged.
  EXPECT_EQ(provider_->configureFlags, std::vector<ULONG>{SERVICE_UI_ALLOWED});
  provider_->configureResult = MAPI_E_CORRUPT_DATA;
  // The provider's own error comes back unaltered from a configuration, unlike at logon, where
  // AFailingProviderFailsTheLogon sees one replaced.
  EXPECT_EQ(services->ConfigureMsgService(&uid, 0, 0, 1, &value), MAPI_E_CORRUPT_DATA);

  MAPIUID unknown{};
  EXPECT_EQ(services->ConfigureMsgService(&unknown, 0, 0, 1, &value), MAPI_E_NOT_FOUND);
  EXPECT_EQ(services->ConfigureMsgService(nullptr, 0, 0, 1, &value), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(services->ConfigureMsgService(&uid, 0, 0, 1, nullptr), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(services->ConfigureMsgService(&uid, 0, 0x4000, 1, &value), MAPI_E_UNKNOWN_FLAGS);
}

TEST_F(MapiFixture, LogonGivesTheProviderTheConfiguredSettings) {
  std::u16string path = u"/data/fake.pst";
  SPropValue value{};
  value.ulPropTag = PR_PST_PATH_W;
  value.Value.lpszW = path.data();
  ProfileWithService("Configured", {value});
  ComPtr<IMAPISession> session;
  // The profile was created as 8-bit "Configured" and is looked up as UTF-16 "configured", so the
  // lookup has to bridge both text form and case.
  ASSERT_EQ(MAPILogonEx(0, Wide(u"configured"), nullptr, MAPI_UNICODE | MAPI_NEW_SESSION, session.put()), S_OK);
  const StoredProp* stored = provider_->lastLogonSettings.Find(PR_PST_PATH_W);
  // Find returns null for a missing property, so this must be an ASSERT: the next line
  // dereferences the result.
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(std::get<std::u16string>(stored->data), path);
  // What Configure left in the settings is kept for the logon.
  EXPECT_TRUE(provider_->lastLogonSettings.Has(PROP_TAG(PT_BOOLEAN, 0x6701)));
}

TEST_F(MapiFixture, ConfigureKeepsValuesOfEveryKindAndRefusesWhatCannotBeKept) {
  const MAPIUID uid = ProfileWithService("Kinds");
  ComPtr<IMsgServiceAdmin> services;
  ASSERT_EQ(Admin()->AdminServices(Narrow("Kinds"), nullptr, 0, 0, services.put()), S_OK);
  BYTE blob[] = {9, 8, 7};
  char16_t first[] = u"one";
  char16_t second[] = u"two";
  LPWSTR list[] = {first, second};
  SPropValue values[2] = {};
  // Binary and multi-valued text both hold pointers, the latter an array of them. Comparing the
  // contents after a logon shows that the elements came through, and not only the outer structure.
  values[0].ulPropTag = PROP_TAG(PT_BINARY, 0x6702);
  values[0].Value.bin = {3, blob};
  values[1].ulPropTag = PROP_TAG(PT_MV_UNICODE, 0x6703);
  values[1].Value.MVszW = {2, list};
  // The call takes a non-const UID pointer, so the constant is copied first.
  MAPIUID id = uid;
  ASSERT_EQ(services->ConfigureMsgService(&id, 0, 0, 2, values), S_OK);
  ComPtr<IMAPISession> session;
  ASSERT_EQ(MAPILogonEx(0, Narrow("Kinds"), nullptr, 0, session.put()), S_OK);
  const StoredProp* bytes = provider_->lastLogonSettings.Find(values[0].ulPropTag);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::get<Bytes>(bytes->data), (Bytes{9, 8, 7}));
  const StoredProp* texts = provider_->lastLogonSettings.Find(values[1].ulPropTag);
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(std::get<std::vector<std::u16string>>(texts->data), (std::vector<std::u16string>{u"one", u"two"}));

  // An object property has no plain value to store, so it is refused.
  SPropValue object{};
  object.ulPropTag = PR_ATTACH_DATA_OBJ;
  EXPECT_EQ(services->ConfigureMsgService(&id, 0, 0, 1, &object), MAPI_E_INVALID_PARAMETER);
  // The structure is zeroed, so this is a text tag with a null string pointer, which is refused
  // instead of being kept as empty text.
  SPropValue missingText{};
  missingText.ulPropTag = PR_PST_PATH_W;
  EXPECT_EQ(services->ConfigureMsgService(&id, 0, 0, 1, &missingText), MAPI_E_INVALID_PARAMETER);
}

TEST_F(MapiFixture, LogonFindsTheProfileByNameOrTheDefault) {
  ProfileWithService("Named");
  auto admin = Admin();
  ASSERT_EQ(admin->CreateProfile(Narrow("Empty"), nullptr, 0, 0), S_OK);
  ComPtr<IMAPISession> session;
  EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, session.put()), MAPI_E_LOGON_FAILED);  // no default yet
  EXPECT_EQ(MAPILogonEx(0, Narrow("Unknown"), nullptr, 0, session.put()), MAPI_E_LOGON_FAILED);
  // After two failed logons the session pointer must still be empty.
  EXPECT_FALSE(session);
  ASSERT_EQ(MAPILogonEx(0, Narrow("Named"), nullptr, 0, session.put()), S_OK);

  ASSERT_EQ(admin->SetDefaultProfile(Narrow("Empty"), 0), S_OK);
  ComPtr<IMAPISession> byDefault;
  ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, byDefault.put()), S_OK);
  ComPtr<IMAPITable> stores;
  ASSERT_EQ(byDefault->GetMsgStoresTable(0, stores.put()), S_OK);
  // Starts at 99 so that the 0 expected below can only have been written by GetRowCount.
  ULONG count = 99;
  ASSERT_EQ(stores->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 0u);  // a profile without services has no stores

  LPMAPISESSION none = nullptr;
  // A default profile exists by now, so without the flag check this call would find a profile to
  // log on to.
  EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, 0x40000000, &none), MAPI_E_UNKNOWN_FLAGS);
  EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, nullptr), MAPI_E_INVALID_PARAMETER);
}

TEST_F(MapiFixture, AFailingProviderFailsTheLogon) {
  ProfileWithService("Broken");
  provider_->logonResult = MAPI_E_NOT_FOUND;
  ComPtr<IMAPISession> session;
  // The provider's MAPI_E_NOT_FOUND is replaced by the general logon failure, while the
  // cancellation below keeps its code, so a caller can tell that the user backed out.
  EXPECT_EQ(MAPILogonEx(0, Narrow("Broken"), nullptr, 0, session.put()), MAPI_E_LOGON_FAILED);
  provider_->logonResult = MAPI_E_USER_CANCEL;
  EXPECT_EQ(MAPILogonEx(0, Narrow("Broken"), nullptr, 0, session.put()), MAPI_E_USER_CANCEL);
  EXPECT_FALSE(session);
}

TEST_F(MapiFixture, APasswordIsAskedOfTheHostAndCancellingIsReported) {
  SPropValue value{};
  value.ulPropTag = PR_PST_PASSWORD;
  value.Value.l = 1;
  // Created without values, so the helper does not trigger the password question before a callback
  // is in place.
  const MAPIUID uid = ProfileWithService("Locked");
  auto admin = Admin();
  ComPtr<IMsgServiceAdmin> services;
  ASSERT_EQ(admin->AdminServices(Narrow("Locked"), nullptr, 0, 0, services.put()), S_OK);
  MAPIUID mutableUid = uid;

  // Without a callback the request counts as cancelled.
  EXPECT_EQ(services->ConfigureMsgService(&mutableUid, 0, SERVICE_UI_ALLOWED, 1, &value), MAPI_E_USER_CANCEL);
  std::vector<int> attempts;
  // Captures by reference, so the callback must not run after this test; it is replaced below and
  // cleared in TearDown.
  SetPasswordCallback([&](const std::u16string& path, int attempt, std::u16string& password) {
    EXPECT_EQ(path, u"fake.pst");
    attempts.push_back(attempt);
    password = u"open sesame";
    return true;
  });
  EXPECT_EQ(services->ConfigureMsgService(&mutableUid, 0, SERVICE_UI_ALLOWED, 1, &value), S_OK);
  // One configuration asks once, and the attempt number starts at 1.
  EXPECT_EQ(attempts, std::vector<int>{1});
  SetPasswordCallback([](const std::u16string&, int, std::u16string&) { return false; });
  EXPECT_EQ(services->ConfigureMsgService(&mutableUid, 0, SERVICE_UI_ALLOWED, 1, &value), MAPI_E_USER_CANCEL);
}

TEST_F(MapiFixture, ThePstServiceRefusesAPathNoStoreAnswersFor) {
  auto admin = Admin();
  ASSERT_EQ(admin->CreateProfile(Narrow("Pst"), nullptr, 0, 0), S_OK);
  ComPtr<IMsgServiceAdmin> services;
  ASSERT_EQ(admin->AdminServices(Narrow("Pst"), nullptr, 0, MAPI_DIALOG, services.put()), S_OK);
  ASSERT_EQ(services->CreateMsgService(Narrow("MSPST MS"), Narrow("MSPST MS"), 0, 0), S_OK);
  ComPtr<IMAPITable> table;
  ASSERT_EQ(services->GetMsgServiceTable(0, table.put()), S_OK);
  LPSRowSet set = nullptr;
  ASSERT_EQ(table->QueryRows(1, 0, &set), S_OK);
  RowsPtr owner(set);
  MAPIUID uid;
  // No columns were set, so this relies on the service UID being the first default column of the
  // service table.
  std::memcpy(uid.ab, set->aRow[0].lpProps[0].Value.bin.lpb, 16);
  std::u16string path = u"/nowhere/at/all.pst";
  SPropValue value{};
  value.ulPropTag = PR_PST_PATH_W;
  value.Value.lpszW = path.data();
  EXPECT_EQ(services->ConfigureMsgService(&uid, 0, SERVICE_UI_ALLOWED, 1, &value), MAPI_E_NOT_FOUND);
  ComPtr<IMAPISession> session;
  // The refused configuration leaves a service that cannot open a store, and the logon fails as a
  // whole instead of giving a session without stores.
  EXPECT_EQ(MAPILogonEx(0, Narrow("Pst"), nullptr, 0, session.put()), MAPI_E_LOGON_FAILED);
}

TEST_F(MapiFixture, PlatformCallsAnswerInjectedFaults) {
  PlatformFaults(PlatformObject::kMapi32)->FailCall("MAPIAdminProfiles", MAPI_E_NOT_ENOUGH_MEMORY, 1);
  LPPROFADMIN admin = nullptr;
  EXPECT_EQ(MAPIAdminProfiles(0, &admin), MAPI_E_NOT_ENOUGH_MEMORY);
  // The plan is filled in before the object exists; objects of this kind consult the shared plan
  // on each call.
  PlatformFaults(PlatformObject::kProfileAdmin)->FailCall("CreateProfile", E_ACCESSDENIED, 1);
  auto profiles = Admin();
  EXPECT_EQ(profiles->CreateProfile(Narrow("X"), nullptr, 0, 0), E_ACCESSDENIED);
  // The same call now succeeds, since the single planned failure is used up and the refused
  // attempt left no profile "X" behind.
  ASSERT_EQ(profiles->CreateProfile(Narrow("X"), nullptr, 0, 0), S_OK);
  PlatformFaults(PlatformObject::kServiceAdmin)->FailCall("CreateMsgService", MAPI_E_UNKNOWN_FLAGS, 1);
  ComPtr<IMsgServiceAdmin> services;
  ASSERT_EQ(profiles->AdminServices(Narrow("X"), nullptr, 0, 0, services.put()), S_OK);
  // The call passes no flags at all, so MAPI_E_UNKNOWN_FLAGS can only have come from the plan.
  EXPECT_EQ(services->CreateMsgService(Narrow("MSPST MS"), Narrow("MSPST MS"), 0, 0), MAPI_E_UNKNOWN_FLAGS);
  EXPECT_EQ(services->CreateMsgService(Narrow("MSPST MS"), nullptr, 0, 0), S_OK);
}

}  // namespace
}  // namespace Morwick::platform
