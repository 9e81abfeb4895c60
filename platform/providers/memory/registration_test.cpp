// Memory stores reached through the platform's profile, service and logon flow.
#include <gtest/gtest.h>

#include <optional>

#include "platform/mapi/host_callbacks.h"
#include "platform/mapi/profile_testing.h"
#include "platform/providers/memory/memory_registration.h"
#include "platform/providers/memory/memory_testutil.h"

namespace Morwick::platform::memory {
namespace {

using testing::BytesOf;
using testing::GetProps;
using testing::ReadTable;
using testing::TextOf;

constexpr char kPstService[] = "MSPST MS";
const std::u16string kPath = u"/virtual/archive.pst";

Bytes UidBytes(const MAPIUID& uid) { return Bytes(std::begin(uid.ab), std::end(uid.ab)); }

// Runs each test against an initialised MAPI with no profiles. The tests register a store or put
// it in a profile, log on with Logon, and compare what the session's tables and objects answer
// with the store behind them.
class Registration : public ::testing::Test {
 protected:
  // Profiles are cleared here as well as in TearDown, so profiles left from before cannot clash
  // with the names used below.
  void SetUp() override {
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    platform::testing::ClearProfiles();
  }
  // The callback goes first because a test's lambda refers to its local variables, which are gone
  // by now. Profiles are cleared while MAPI is still initialised.
  void TearDown() override {
    SetPasswordCallback(nullptr);
    platform::testing::ClearProfiles();
    MAPIUninitialize();
  }

  // What a PST session does before it logs on: a profile with the PST service over `path`.
  HRESULT ConfigurePst(const std::string& profile, const std::u16string& path, ULONG flags = SERVICE_UI_ALLOWED) {
    // The steps up to the configuration are expected to work and are checked here; only the result
    // of ConfigureMsgService is returned, so a test can expect it to fail.
    ComPtr<IProfAdmin> admin;
    EXPECT_EQ(MAPIAdminProfiles(0, admin.put()), S_OK);
    auto* name = const_cast<LPTSTR>(profile.c_str());
    EXPECT_EQ(admin->CreateProfile(name, nullptr, 0, 0), S_OK);
    ComPtr<IMsgServiceAdmin> services;
    EXPECT_EQ(admin->AdminServices(name, nullptr, 0, 0, services.put()), S_OK);
    auto* service = const_cast<LPTSTR>(kPstService);
    EXPECT_EQ(services->CreateMsgService(service, service, 0, 0), S_OK);
    ComPtr<IMAPITable> table;
    EXPECT_EQ(services->GetMsgServiceTable(0, table.put()), S_OK);
    // CreateMsgService returns no uid, so it is read from the service table. The profile is new,
    // which is why exactly one row is expected and row 0 is the right one.
    const auto rows = ReadTable(table.get(), {PR_SERVICE_UID, PR_SERVICE_NAME_W});
    EXPECT_EQ(rows.rows.size(), 1u);
    MAPIUID uid{};
    const Bytes uidBytes = BytesOf(rows.rows.at(0)->lpProps[0]);
    std::copy(uidBytes.begin(), uidBytes.end(), uid.ab);
    // The path is the only property passed; the password is left out, so a protected store has to
    // ask for it.
    SPropValue pathValue{};
    pathValue.ulPropTag = PR_PST_PATH_W;
    pathValue.Value.lpszW = const_cast<LPWSTR>(path.c_str());
    return services->ConfigureMsgService(&uid, 0, flags, 1, &pathValue);
  }

  // Gives an empty pointer when the logon fails; a test that cares about the reason passes `hr`.
  static ComPtr<IMAPISession> Logon(const char* profile, ULONG flags = MAPI_EXTENDED | MAPI_NEW_SESSION,
                                    HRESULT* hr = nullptr) {
    LPMAPISESSION session = nullptr;
    const HRESULT result = MAPILogonEx(0, const_cast<LPTSTR>(profile), nullptr, flags, &session);
    if (hr != nullptr) *hr = result;
    return ComPtr<IMAPISession>(session);
  }

  // MAPI takes the entry id through a non-const pointer, hence the const_cast. A failure is
  // recorded and the returned pointer is then empty.
  static ComPtr<IMsgStore> OpenStore(IMAPISession* session, const Bytes& entryId) {
    LPMDB store = nullptr;
    EXPECT_EQ(session->OpenMsgStore(0, static_cast<ULONG>(entryId.size()),
                                    reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(entryId.data())), nullptr, 0, &store),
              S_OK);
    return ComPtr<IMsgStore>(store);
  }

  // GoogleTest builds a new fixture for every test, so faults, passwords and folders set on this
  // store do not reach the next one.
  std::shared_ptr<Store> store_ = Store::Create(u"Archive");
};

// Follows one store from path to folder: configure, log on, find it in the stores table, open it
// by that row's entry id and list its folders. The store sets no provider uid of its own, so the
// PST provider's is expected both in the table and on the opened store.
TEST_F(Registration, PathStoreIsFoundThroughThePstServiceFlow) {
  store_->Root().AddFolder(u"Inbox", u"IPF.Note").AddMessage().Set(PR_SUBJECT_W, u"Hello");
  ScopedPathStore registered(kPath, store_);
  ASSERT_EQ(ConfigurePst("TempProfile1", kPath), S_OK);
  auto session = Logon("TempProfile1");
  ASSERT_TRUE(session);

  ComPtr<IMAPITable> stores;
  ASSERT_EQ(session->GetMsgStoresTable(0, stores.put()), S_OK);
  const auto rows = ReadTable(stores.get(), {PR_ENTRYID, PR_DISPLAY_NAME_W, PR_DEFAULT_STORE, PR_MDB_PROVIDER});
  ASSERT_EQ(rows.rows.size(), 1u);
  const SPropValue* row = rows.rows[0]->lpProps;
  EXPECT_EQ(BytesOf(row[0]), store_->EntryId());
  EXPECT_EQ(TextOf(row[1]), u"Archive");
  EXPECT_EQ(row[2].Value.b, 1);
  EXPECT_EQ(BytesOf(row[3]), UidBytes(MSPST_PROVIDER_UID));

  auto store = OpenStore(session.get(), BytesOf(row[0]));
  const auto props = GetProps(store.get(), {PR_IPM_SUBTREE_ENTRYID, PR_DISPLAY_NAME_W, PR_MDB_PROVIDER});
  ASSERT_EQ(props.hr, S_OK);
  EXPECT_EQ(BytesOf(props[2]), UidBytes(MSPST_PROVIDER_UID));
  // The root folder's entry id is copied into a local because OpenEntry wants a non-const pointer.
  Bytes subtree = BytesOf(props[0]);
  LPUNKNOWN unknown = nullptr;
  ULONG type = 0;
  ASSERT_EQ(store->OpenEntry(static_cast<ULONG>(subtree.size()), reinterpret_cast<LPENTRYID>(subtree.data()), nullptr,
                             MAPI_BEST_ACCESS, &type, &unknown),
            S_OK);
  // OpenEntry was given no interface id, so it answers with the default interface for the entry,
  // which for a folder is IMAPIFolder; the cast relies on that.
  ComPtr<IMAPIFolder> root(static_cast<IMAPIFolder*>(unknown));
  ComPtr<IMAPITable> hierarchy;
  ASSERT_EQ(root->GetHierarchyTable(0, hierarchy.put()), S_OK);
  const auto folders = ReadTable(hierarchy.get(), {PR_DISPLAY_NAME_W, PR_CONTENT_COUNT});
  ASSERT_EQ(folders.rows.size(), 1u);
  EXPECT_EQ(TextOf(folders.rows[0]->lpProps[0]), u"Inbox");
  // One message was added to Inbox above, so the computed count is 1.
  EXPECT_EQ(folders.rows[0]->lpProps[1].Value.l, 1);
  EXPECT_EQ(session->Logoff(0, 0, 0), S_OK);
}

// The uid set on the store replaces the fallback MSPST_PROVIDER_UID. The inner block ends the
// registration, so the same path must fail afterwards.
TEST_F(Registration, AnOwnProviderUidWinsAndUnregisteredPathsAreNotFound) {
  const MAPIUID exchange = {{0x54, 0x94, 0xA1, 0xC0, 0x29, 0x7F, 0x10, 0x1B, 0xA5, 0x87, 0x08, 0x00, 0x2B, 0x2A, 0x25, 0x17}};
  store_->SetProviderUid(exchange);
  {
    ScopedPathStore registered(kPath, store_);
    ASSERT_EQ(ConfigurePst("TempProfile1", kPath), S_OK);
    auto session = Logon("TempProfile1");
    ASSERT_TRUE(session);
    ComPtr<IMAPITable> stores;
    ASSERT_EQ(session->GetMsgStoresTable(0, stores.put()), S_OK);
    EXPECT_EQ(BytesOf(ReadTable(stores.get(), {PR_MDB_PROVIDER}).rows.at(0)->lpProps[0]), UidBytes(exchange));
  }
  // The ScopedPathStore was destroyed with the block above, and a second profile name avoids a
  // clash with the first, so the missing path is what fails here.
  EXPECT_TRUE(FAILED(ConfigurePst("TempProfile2", kPath)));
}

// One password dialogue: the answers the host gives in turn, the flags and result of the
// configuration, how often the host is asked, and whether a later logon works.
struct PasswordCase {
  const char* what;
  std::vector<std::optional<std::u16string>> answers;  // nullopt: the host cancels
  ULONG configureFlags;
  HRESULT configured;
  int asked;
  bool logsOn;
};

// The fourth case lists the right password as its fourth answer and still expects failure after 3
// questions, which pins the limit of three attempts. The last case passes no dialog flag, so the
// right answer is never asked for and the configuration fails with 0 questions.
TEST_F(Registration, PasswordIsAskedAtConfigurationAndNeverKept) {
  const PasswordCase cases[] = {
      {"right at once", {u"secret"}, SERVICE_UI_ALLOWED, S_OK, 1, true},
      {"wrong, then right", {u"guess", u"secret"}, SERVICE_UI_ALLOWED, S_OK, 2, true},
      {"host cancels", {std::nullopt}, SERVICE_UI_ALLOWED, MAPI_E_USER_CANCEL, 1, false},
      {"three wrong answers", {u"a", u"b", u"c", u"secret"}, SERVICE_UI_ALLOWED, MAPI_E_LOGON_FAILED, 3, false},
      {"no dialog allowed", {u"secret"}, 0, MAPI_E_LOGON_FAILED, 0, false},
  };
  store_->SetPassword(u"secret");
  ScopedPathStore registered(kPath, store_);
  int profile = 0;
  for (const PasswordCase& c : cases) {
    std::vector<int> attempts;
    // The lambda holds `attempts` and `c` by reference; both live for one round of the loop, and
    // the next round installs its own callback before it configures anything.
    SetPasswordCallback([&](const std::u16string& path, int attempt, std::u16string& password) {
      EXPECT_EQ(path, kPath) << c.what;
      attempts.push_back(attempt);
      // The attempt is recorded first, so the size is at least 1 and the index starts at 0. Once
      // the answers run out the last one repeats: with one answer, a second attempt would again
      // use index 0.
      const auto& answer = c.answers.at(std::min(attempts.size(), c.answers.size()) - 1);
      if (!answer) return false;
      password = *answer;
      return true;
    });
    // Profiles stay until TearDown, so each case needs a name of its own: TempProfile1,
    // TempProfile2 and so on.
    const std::string name = "TempProfile" + std::to_string(++profile);
    EXPECT_EQ(ConfigurePst(name, kPath, c.configureFlags), c.configured) << c.what;
    EXPECT_EQ(static_cast<int>(attempts.size()), c.asked) << c.what;
    // Attempts are numbered from 1 and start again for each configuration.
    for (std::size_t i = 0; i < attempts.size(); ++i) EXPECT_EQ(attempts[i], static_cast<int>(i) + 1) << c.what;
    // A logon without a dialog flag never asks: it works only after a right answer.
    HRESULT hr = S_OK;
    auto session = Logon(name.c_str(), MAPI_EXTENDED | MAPI_NO_MAIL, &hr);
    EXPECT_EQ(static_cast<bool>(session), c.logsOn) << c.what;
    // The same count as before the logon shows that the logon itself asked nothing.
    EXPECT_EQ(static_cast<int>(attempts.size()), c.asked) << c.what;
  }
}

// defaultStore counts from 0, so 1 makes "Second" the default and leaves "Archive" without the
// mark. These stores come through the memory service and not through a path, so they show
// kMemoryProviderUid.
TEST_F(Registration, MemoryServiceProfileHoldsEveryStoreWithOneDefault) {
  auto second = Store::Create(u"Second");
  second->Root().AddFolder(u"Contacts", u"IPF.Contact");
  ASSERT_EQ(CreateProfile("Outlook", {store_, second}, /*isDefault=*/true, /*defaultStore=*/1), S_OK);
  auto session = Logon(nullptr);  // the default profile
  ASSERT_TRUE(session);
  ComPtr<IMAPITable> stores;
  ASSERT_EQ(session->GetMsgStoresTable(0, stores.put()), S_OK);
  const auto rows = ReadTable(stores.get(), {PR_ENTRYID, PR_DISPLAY_NAME_W, PR_DEFAULT_STORE, PR_MDB_PROVIDER});
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_EQ(TextOf(rows.rows[0]->lpProps[1]), u"Archive");
  EXPECT_EQ(rows.rows[0]->lpProps[2].Value.b, 0);
  EXPECT_EQ(TextOf(rows.rows[1]->lpProps[1]), u"Second");
  EXPECT_EQ(rows.rows[1]->lpProps[2].Value.b, 1);
  EXPECT_EQ(BytesOf(rows.rows[1]->lpProps[3]), UidBytes(kMemoryProviderUid));
  // The entry id of the second row must lead to the second store, which its root folder's id
  // proves.
  auto opened = OpenStore(session.get(), BytesOf(rows.rows[1]->lpProps[0]));
  EXPECT_EQ(BytesOf(GetProps(opened.get(), {PR_IPM_SUBTREE_ENTRYID})[0]), second->Root().EntryId());
}

// A count of 1 makes a fault strike once: the first logon fails and the same logon then succeeds.
// The "Logon" fault leaves CreateProfile alone, while the "Configure" fault comes back as its
// result.
TEST_F(Registration, StoreFaultsFailTheServiceSteps) {
  store_->Faults().FailCall("Logon", MAPI_E_NETWORK_ERROR, 1);
  ASSERT_EQ(CreateProfile("Outlook", {store_}, false), S_OK);
  HRESULT hr = S_OK;
  EXPECT_FALSE(Logon("Outlook", MAPI_EXTENDED, &hr));
  EXPECT_TRUE(FAILED(hr));
  EXPECT_TRUE(Logon("Outlook"));
  store_->Faults().FailCall("Configure", MAPI_E_NETWORK_ERROR, 1);
  EXPECT_EQ(CreateProfile("Other", {store_}, false), MAPI_E_NETWORK_ERROR);
}

// The store's containers must appear under the session's address book root. The fault on "Refused"
// hits only its opening, so the container is still listed in the hierarchy but cannot be opened.
TEST_F(Registration, StoresContributeTheirAddressBookContainers) {
  ABContainer& contacts = store_->AddABContainer(u"Contacts");
  MailUser& ann = contacts.AddMailUser(u"Ann", u"ann@example.com");
  contacts.AddMailUser(u"Bob", u"bob@example.com");
  store_->AddABContainer(u"Refused").Faults().FailCall("Open", MAPI_E_NO_ACCESS);
  ScopedPathStore registered(kPath, store_);
  ASSERT_EQ(ConfigurePst("TempProfile1", kPath), S_OK);
  auto session = Logon("TempProfile1");
  ASSERT_TRUE(session);
  ComPtr<IAddrBook> book;
  ASSERT_EQ(session->OpenAddressBook(0, nullptr, 0, book.put()), S_OK);
  LPUNKNOWN unknown = nullptr;
  ULONG type = 0;
  // A null entry id of length 0 opens the root container of the address book.
  ASSERT_EQ(book->OpenEntry(0, nullptr, nullptr, MAPI_BEST_ACCESS, &type, &unknown), S_OK);
  ComPtr<IABContainer> root(static_cast<IABContainer*>(unknown));
  ComPtr<IMAPITable> hierarchy;
  ASSERT_EQ(root->GetHierarchyTable(MAPI_UNICODE, hierarchy.put()), S_OK);
  const auto rows = ReadTable(hierarchy.get(), {PR_DISPLAY_NAME_W, PR_ENTRYID, PR_CONTENT_COUNT});
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_EQ(TextOf(rows.rows[0]->lpProps[0]), u"Contacts");
  EXPECT_EQ(rows.rows[0]->lpProps[2].Value.l, 2);
  // Row 1 is taken to be "Refused", as the containers are expected in the order they were added.
  Bytes refused = BytesOf(rows.rows[1]->lpProps[1]);
  EXPECT_TRUE(FAILED(book->OpenEntry(static_cast<ULONG>(refused.size()), reinterpret_cast<LPENTRYID>(refused.data()),
                                     nullptr, MAPI_BEST_ACCESS, &type, &unknown)));
  // The user is opened through the address book by the id the store gave it, without going through
  // its container.
  Bytes user = ann.EntryId();
  ASSERT_EQ(book->OpenEntry(static_cast<ULONG>(user.size()), reinterpret_cast<LPENTRYID>(user.data()), nullptr,
                            MAPI_BEST_ACCESS, &type, &unknown),
            S_OK);
  ComPtr<IMailUser> opened(static_cast<IMailUser*>(unknown));
  EXPECT_EQ(type, MAPI_MAILUSER);
  EXPECT_EQ(TextOf(GetProps(opened.get(), {PR_EMAIL_ADDRESS_W})[0]), u"ann@example.com");
}

}  // namespace
}  // namespace Morwick::platform::memory
