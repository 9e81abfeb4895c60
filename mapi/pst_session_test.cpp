#include "mapi/pst_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "mapi/mapi_access_error.h"
#include "mapi/mapi_folder.h"
#include "mapi/mapi_testutil.h"
#include "mapi/message_store.h"
#include "platform/mapi/host_callbacks.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/mapi/provider.h"

namespace Morwick {
namespace {

using testing::ExpectAccessError;
using testing::Faults;
using testing::PlatformObject;
using testing::PlatformProfileNames;
namespace memory = testing::memory;
using Reason = MapiAccessError::Reason;

constexpr char16_t kPath[] = u"C:\\Users\\ann\\Documents\\Outlook Files\\archive.pst";

bool HasProfile(const std::string& name) {
  const auto names = PlatformProfileNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

class PSTSessionTest : public testing::MapiTest {
 protected:
  void SetUp() override {
    testing::MapiTest::SetUp();
    store = memory::Store::Create(u"Personal Folders");
    store->Root().AddFolder(u"Inbox", u"IPF.Note");
    registration = std::make_unique<memory::ScopedPathStore>(kPath, store);
  }
  void TearDown() override {
    Morwick::platform::SetPasswordCallback(nullptr);
    registration.reset();
    testing::MapiTest::TearDown();
  }

  std::shared_ptr<memory::Store> store;
  std::unique_ptr<memory::ScopedPathStore> registration;
};

TEST_F(PSTSessionTest, SessionsAreNumberedInOrderAndNamedAfterTheirNumber) {
  PSTSession first(u"a.pst");
  PSTSession second(u"b.pst");
  EXPECT_EQ(second.SessionUID(), first.SessionUID() + 1);
  EXPECT_EQ(PSTSession::MaxSessionUID(), second.SessionUID());
  EXPECT_EQ(first.ProfileNameA(), "~tessaly-temporary-profile" + std::to_string(first.SessionUID()));
  EXPECT_EQ(second.ProfileNameW().substr(0, 26), u"~tessaly-temporary-profile");
  const std::string digits = std::to_string(second.SessionUID());
  EXPECT_EQ(second.ProfileNameW().substr(26), std::u16string(digits.begin(), digits.end()));
  EXPECT_EQ(PlatformProfileNames().size(), 0u);

  // Past 99 the numbers take three digits and the names grow with them.
  std::unique_ptr<PSTSession> later;
  while (PSTSession::MaxSessionUID() < 100) later = std::make_unique<PSTSession>(u"c.pst");
  EXPECT_EQ(later->ProfileNameA(), "~tessaly-temporary-profile100");
  EXPECT_EQ(later->ProfileNameW(), u"~tessaly-temporary-profile100");
}

// An Exchange cache file's store has no name of its own; the file's name stands in for it, in
// the store list and on the root folder, so that output and listings show the mailbox.
TEST_F(PSTSessionTest, AnUnnamedStoreGoesByItsFilesNameWithoutExtension) {
  struct Case {
    const char16_t* path;
    const char16_t* name;
  };
  const Case cases[] = {
      {u"C:\\Users\\ann\\AppData\\Local\\Microsoft\\Outlook\\ann@example.com.ost", u"ann@example.com"},
      {u"/home/ann/mail/Exchange cache.ost", u"Exchange cache"},
      {u"archive.2019.pst", u"archive.2019"},
      {u"/srv/mail/.mailbox", u".mailbox"},
      {u"mailbox", u"mailbox"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
    auto unnamed = memory::Store::Create(u"");
    unnamed->Root().AddFolder(u"Inbox", u"IPF.Note");
    memory::ScopedPathStore at(c.path, unnamed);
    PSTSession session(c.path);
    session.LogOn(0, SessionLogonFlags::kNone);
    ASSERT_TRUE(session.IsLoggedOn());
    const MessageStoreList& stores = session.GetStoresList();
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0]->StoreName, c.name);
    stores[0]->Open(0);
    std::unique_ptr<MAPIFolder> root = stores[0]->GetSubTreeFolder();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->FolderName, c.name);
    EXPECT_EQ(root->FullFolderPath(), c.name);
    root.reset();
    session.Logoff(0, SessionLogoffFlags::kNone);
  }
  // A named store keeps its name whatever the file is called.
  PSTSession named(kPath);
  named.LogOn(0, SessionLogonFlags::kNone);
  ASSERT_TRUE(named.IsLoggedOn());
  EXPECT_EQ(named.GetStoresList().at(0)->StoreName, u"Personal Folders");
}

TEST_F(PSTSessionTest, LogsOnThroughATemporaryProfileAndDeletesItAtLogoff) {
  PSTSession session(kPath);
  session.LogOn(0, SessionLogonFlags::kMAPI_NEW_SESSION | SessionLogonFlags::kMAPI_EXTENDED);
  ASSERT_TRUE(session.IsLoggedOn());
  EXPECT_TRUE(HasProfile(session.ProfileNameA()));
  const MessageStoreList& stores = session.GetStoresList();
  ASSERT_EQ(stores.size(), 1u);
  EXPECT_EQ(stores[0]->StoreName, u"Personal Folders");
  EXPECT_EQ(stores[0]->StoreProvider(), StoreProviderTypes::PST);
  EXPECT_TRUE(stores[0]->IsDefaultStore());

  session.Logoff(0, SessionLogoffFlags::kNone);
  EXPECT_FALSE(session.IsLoggedOn());
  EXPECT_TRUE(PlatformProfileNames().empty());
  session.Dispose();
  session.Dispose();
  EXPECT_EQ(session.PSTFilePath(), kPath);
}

// The code page for an old file's 8-bit text is a setting of the file's service in the profile,
// seen by the provider at configuration and at logon; without one the service has none.
TEST_F(PSTSessionTest, TheAnsiCodePageReachesTheProviderAsAServiceSetting) {
  const Morwick::platform::PathStoreFactory memoryStore = Morwick::platform::CopyPathStore(kPath);
  std::vector<std::int32_t> seen;  // -1 where the setting was absent
  Morwick::platform::RegisterPathStore(
      kPath, [&](Morwick::platform::PropertyBag& settings, ULONG_PTR ui, ULONG flags,
                 std::vector<Morwick::platform::ProviderStore>& stores) {
        const Morwick::platform::StoredProp* stored = settings.Find(PR_PST_ANSI_CODEPAGE);
        seen.push_back(stored != nullptr ? std::get<std::int32_t>(stored->data) : -1);
        return memoryStore(settings, ui, flags, stores);
      });
  for (const std::uint32_t codePage : {1251u, 0u}) {
    PSTSession session(kPath);
    session.SetAnsiCodePage(codePage);
    session.LogOn(0, SessionLogonFlags::kMAPI_NEW_SESSION | SessionLogonFlags::kMAPI_EXTENDED);
    ASSERT_TRUE(session.IsLoggedOn());
    session.Logoff(0, SessionLogoffFlags::kNone);
  }
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1251, 1251, -1, -1}));
}

TEST_F(PSTSessionTest, ProfileLeftByAnEarlierRunIsReplaced) {
  PSTSession session(kPath);
  ASSERT_EQ(testing::CreatePlainProfile(session.ProfileNameA()), S_OK);
  session.LogOn(0, SessionLogonFlags::kNone);
  EXPECT_TRUE(session.IsLoggedOn());
  EXPECT_EQ(PlatformProfileNames(), std::vector<std::string>{session.ProfileNameA()});
  EXPECT_EQ(session.GetStoresList().size(), 1u);
  session.Logoff(0, SessionLogoffFlags::kNone);
  EXPECT_TRUE(PlatformProfileNames().empty());
}

TEST_F(PSTSessionTest, CancelledPasswordPromptKeepsTheProfileUntilLogoff) {
  store->SetPassword(u"open sesame");
  int asked = 0;
  Morwick::platform::SetPasswordCallback([&](const std::u16string& path, int, std::u16string&) {
    EXPECT_EQ(path, kPath);
    ++asked;
    return false;
  });
  PSTSession session(kPath);
  ExpectAccessError([&] { session.LogOn(0, SessionLogonFlags::kNone); }, Reason::kUserCanceled, "User Canceled !!!");
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(session.IsLoggedOn());
  EXPECT_TRUE(HasProfile(session.ProfileNameA()));
  EXPECT_EQ(session.PSTFilePath(), kPath);
  session.Logoff(0, SessionLogoffFlags::kNone);
  EXPECT_TRUE(PlatformProfileNames().empty());

  // The right password opens it.
  Morwick::platform::SetPasswordCallback([](const std::u16string&, int, std::u16string& answer) {
    answer = u"open sesame";
    return true;
  });
  PSTSession again(kPath);
  again.LogOn(0, SessionLogonFlags::kNone);
  EXPECT_TRUE(again.IsLoggedOn());
}

TEST_F(PSTSessionTest, ProfileOrServiceThatCannotBeMadeReadyEndsWithoutSessionOrError) {
  struct Case {
    PlatformObject object;
    const char* call;
  };
  const Case cases[] = {
      {PlatformObject::kMapi32, "MAPIAdminProfiles"},
      {PlatformObject::kProfileAdmin, "CreateProfile"},
      {PlatformObject::kProfileAdmin, "AdminServices"},
      {PlatformObject::kServiceAdmin, "QueryRows"},
  };
  for (const Case& c : cases) {
    Faults(c.object).FailCall(c.call, MAPI_E_CALL_FAILED);
    PSTSession session(kPath);
    session.LogOn(0, SessionLogonFlags::kNone);
    EXPECT_FALSE(session.IsLoggedOn()) << c.call;
    ExpectAccessError([&] { session.GetStoresList(); }, Reason::kStoreTableFailed, "Cant fetch Message Store Table.");
    Faults(c.object).Clear();
    session.Logoff(0, SessionLogoffFlags::kNone);
    EXPECT_TRUE(PlatformProfileNames().empty()) << c.call;
  }
}

TEST_F(PSTSessionTest, ServiceTableWithoutAPstRowEndsWithoutSessionOrError) {
  Faults(PlatformObject::kServiceAdmin).DropProperty(PR_SERVICE_NAME_W);
  PSTSession session(kPath);
  session.LogOn(0, SessionLogonFlags::kNone);
  EXPECT_FALSE(session.IsLoggedOn());
  ExpectAccessError([&] { session.GetStoresList(); }, Reason::kStoreTableFailed, "Cant fetch Message Store Table.");
}

TEST_F(PSTSessionTest, ServiceThatCannotBeCreatedRaises) {
  for (HRESULT refusal : {MAPI_E_NOT_FOUND, MAPI_E_CALL_FAILED, MAPI_E_NO_ACCESS}) {
    Faults(PlatformObject::kServiceAdmin).FailCall("CreateMsgService", refusal);
    PSTSession session(kPath);
    ExpectAccessError([&] { session.LogOn(0, SessionLogonFlags::kNone); }, Reason::kCreateServiceFailed,
                      "Could not create message service. Please relaunch Brackwater Pro after few moments.");
    EXPECT_FALSE(session.IsLoggedOn());
    Faults(PlatformObject::kServiceAdmin).Clear();
  }
}

TEST_F(PSTSessionTest, ServiceRefusingTheDisplayNameIsCreatedWithoutOne) {
  Faults(PlatformObject::kServiceAdmin).FailCall("CreateMsgService", MAPI_E_UNKNOWN_FLAGS, 1);
  PSTSession session(kPath);
  session.LogOn(0, SessionLogonFlags::kNone);
  EXPECT_TRUE(session.IsLoggedOn());
}

TEST_F(PSTSessionTest, NoServiceTableRaises) {
  Faults(PlatformObject::kServiceAdmin).FailCall("GetMsgServiceTable", MAPI_E_CALL_FAILED);
  PSTSession session(kPath);
  ExpectAccessError([&] { session.LogOn(0, SessionLogonFlags::kNone); }, Reason::kServiceTableFailed,
                    "Failed to get Message Service Table.");
}

TEST_F(PSTSessionTest, ConfigurationFailureOtherThanCancelIsIgnoredAndTheLogonDecides) {
  // The service never learns its path, so the logon that follows is what fails.
  Faults(PlatformObject::kServiceAdmin).FailCall("ConfigureMsgService", MAPI_E_CALL_FAILED, 1);
  PSTSession unconfigured(kPath);
  ExpectAccessError([&] { unconfigured.LogOn(0, SessionLogonFlags::kNone); }, Reason::kConnectFailed,
                    "Could not connect to Outlook !");
  EXPECT_FALSE(unconfigured.IsLoggedOn());
  // The profile made for the refused logon goes with the session's logoff.
  EXPECT_TRUE(HasProfile(unconfigured.ProfileNameA()));
  unconfigured.Logoff(0, SessionLogoffFlags::kNone);
  EXPECT_TRUE(PlatformProfileNames().empty());

  Faults(PlatformObject::kMapi32).FailCall("MAPILogonEx", MAPI_E_LOGON_FAILED, 1);
  PSTSession refused(kPath);
  ExpectAccessError([&] { refused.LogOn(0, SessionLogonFlags::kNone); }, Reason::kConnectFailed,
                    "Could not connect to Outlook !");
  EXPECT_FALSE(refused.IsLoggedOn());
  refused.LogOn(0, SessionLogonFlags::kNone);
  EXPECT_TRUE(refused.IsLoggedOn());
}

TEST_F(PSTSessionTest, SessionLeftLoggedOnIsLoggedOffAndItsProfileDeleted) {
  {
    PSTSession session(kPath);
    session.LogOn(0, SessionLogonFlags::kNone);
    ASSERT_TRUE(session.IsLoggedOn());
    session.GetStoresList();
  }
  EXPECT_TRUE(PlatformProfileNames().empty());
}

}  // namespace
}  // namespace Morwick
