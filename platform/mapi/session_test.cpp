#include <gtest/gtest.h>

#include <cstring>

#include "platform/mapi/mapi.h"
#include "platform/mapi/mapi_testutil.h"
#include "platform/mapi/profile_testing.h"
#include "platform/mapi/prop_answer.h"
#include "platform/mapi/provider.h"
#include "platform/mapi/table.h"

namespace Morwick::platform {
namespace {

using testing::RowsPtr;
using testing::TagArray;

LPTSTR Narrow(const char* text) { return const_cast<LPTSTR>(text); }
LPENTRYID AsEntryId(Bytes& bytes) { return reinterpret_cast<LPENTRYID>(bytes.data()); }

class FakeStore final : public UnknownImpl<IMsgStore> {
 public:
  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* props) override {
    return AnswerGetProps(bag_, tags, flags, count, props);
  }
  HRESULT OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetIDsFromNames(ULONG, LPMAPINAMEID*, ULONG, LPSPropTagArray*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT OpenEntry(ULONG, LPENTRYID, LPCIID, ULONG, ULONG*, LPUNKNOWN*) override { return MAPI_E_NOT_FOUND; }

 protected:
  bool Answers(REFIID riid) const override { return riid == IID_IMsgStore || riid == IID_IMAPIProp; }

 private:
  PropertyBag bag_;
};

class FakeMailUser final : public UnknownImpl<IMailUser> {
 public:
  HRESULT GetProps(LPSPropTagArray, ULONG, ULONG*, LPSPropValue*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetIDsFromNames(ULONG, LPMAPINAMEID*, ULONG, LPSPropTagArray*) override { return MAPI_E_NO_SUPPORT; }

 protected:
  bool Answers(REFIID riid) const override { return riid == IID_IMailUser; }
};

// A contacts container with `entries` recipients; it opens the entry ids {prefix, n}.
class FakeContainer final : public UnknownImpl<IABContainer> {
 public:
  FakeContainer(BYTE prefix, int entries) : prefix_(prefix), entries_(entries) {}
  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* props) override {
    PropertyBag bag;
    return AnswerGetProps(bag, tags, flags, count, props);
  }
  HRESULT OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetIDsFromNames(ULONG, LPMAPINAMEID*, ULONG, LPSPropTagArray*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetContentsTable(ULONG, LPMAPITABLE* table) override {
    *table = CreateTable(std::make_shared<VectorRowSource>(std::vector<PropertyBag>(entries_)), {PR_ENTRYID});
    return S_OK;
  }
  HRESULT GetHierarchyTable(ULONG, LPMAPITABLE*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT OpenEntry(ULONG cb, LPENTRYID id, LPCIID, ULONG, ULONG* type, LPUNKNOWN* unk) override {
    const auto* bytes = reinterpret_cast<const BYTE*>(id);
    if (cb != 2 || bytes[0] != prefix_ || bytes[1] >= entries_) return MAPI_E_UNKNOWN_ENTRYID;
    *type = MAPI_MAILUSER;
    *unk = new FakeMailUser();
    return S_OK;
  }

 protected:
  bool Answers(REFIID riid) const override { return riid == IID_IABContainer || riid == IID_IMAPIContainer; }

 private:
  BYTE prefix_;
  int entries_;
};

ProviderStore MakeStore(BYTE id, const char16_t* name, bool isDefault, const MAPIUID& uid) {
  ProviderStore store;
  store.entryId = {0x00, 0x00, 0x00, 0x00, id};
  store.displayName = name;
  store.isDefault = isDefault;
  store.providerUid = uid;
  store.store = ComPtr<IMsgStore>(new FakeStore());
  return store;
}

class TwoStoreProvider : public ServiceProvider {
 public:
  HRESULT Configure(PropertyBag&, ULONG_PTR, ULONG) override { return S_OK; }
  HRESULT Logon(const PropertyBag&, ULONG_PTR, ULONG, std::vector<ProviderStore>& stores) override {
    ProviderStore mail = MakeStore(1, u"Mailbox", true, MSPST_PROVIDER_UID);
    mail.addressBook.push_back({Bytes{0xAB, 0x01}, u"Contacts", ComPtr<IABContainer>(new FakeContainer(0xC1, 3))});
    mail.addressBook.push_back({Bytes{0xAB, 0x02}, u"Unopenable", ComPtr<IABContainer>()});
    ProviderStore archive = MakeStore(2, u"Archive", false, MAPIUID{{7}});
    archive.addressBook.push_back({Bytes{0xAB, 0x03}, u"Old contacts",
                                   ComPtr<IABContainer>(new FakeContainer(0xC3, 0))});
    stores.push_back(mail);
    stores.push_back(archive);
    return S_OK;
  }
};

class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ClearProfiles();
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    RegisterServiceProvider("TESSALY TWO STORES", std::make_shared<TwoStoreProvider>());
    ComPtr<IProfAdmin> admin;
    ASSERT_EQ(MAPIAdminProfiles(0, admin.put()), S_OK);
    ASSERT_EQ(admin->CreateProfile(Narrow("Stores"), nullptr, 0, 0), S_OK);
    ComPtr<IMsgServiceAdmin> services;
    ASSERT_EQ(admin->AdminServices(Narrow("Stores"), nullptr, 0, 0, services.put()), S_OK);
    ASSERT_EQ(services->CreateMsgService(Narrow("TESSALY TWO STORES"), nullptr, 0, 0), S_OK);
    ASSERT_EQ(MAPILogonEx(0, Narrow("Stores"), nullptr, 0, session_.put()), S_OK);
  }
  void TearDown() override {
    session_.reset();
    RegisterServiceProvider("TESSALY TWO STORES", nullptr);
    for (auto which : {PlatformObject::kSession, PlatformObject::kAddressBook}) PlatformFaults(which)->Clear();
    MAPIUninitialize();
    testing::ClearProfiles();
  }

  ComPtr<IAddrBook> AddressBook() {
    ComPtr<IAddrBook> book;
    EXPECT_EQ(session_->OpenAddressBook(0, nullptr, 0, book.put()), S_OK);
    return book;
  }

  ComPtr<IMAPISession> session_;
};

TEST_F(SessionFixture, TheStoreTableListsEveryStoreOfTheLogon) {
  ComPtr<IMAPITable> table;
  ASSERT_EQ(session_->GetMsgStoresTable(0, table.put()), S_OK);
  TagArray columns{PR_ENTRYID, PR_DISPLAY_NAME_W, PR_DEFAULT_STORE, PR_MDB_PROVIDER};
  ASSERT_EQ(table->SetColumns(columns.get(), 0), S_OK);
  LPSRowSet set = nullptr;
  ASSERT_EQ(table->QueryRows(10, 0, &set), S_OK);
  RowsPtr owner(set);
  ASSERT_EQ(set->cRows, 2u);
  const SPropValue* mail = set->aRow[0].lpProps;
  EXPECT_EQ(mail[0].Value.bin.cb, 5u);
  EXPECT_EQ(std::u16string(mail[1].Value.lpszW), u"Mailbox");
  EXPECT_EQ(mail[2].Value.b, 1);
  ASSERT_EQ(mail[3].Value.bin.cb, 16u);
  EXPECT_EQ(std::memcmp(mail[3].Value.bin.lpb, MSPST_PROVIDER_UID.ab, 16), 0);
  EXPECT_EQ(std::u16string(set->aRow[1].lpProps[1].Value.lpszW), u"Archive");
  EXPECT_EQ(set->aRow[1].lpProps[2].Value.b, 0);
}

TEST_F(SessionFixture, OpenMsgStoreFindsTheStoreByEntryId) {
  Bytes archive{0, 0, 0, 0, 2};
  ComPtr<IMsgStore> store;
  ASSERT_EQ(session_->OpenMsgStore(0, 5, AsEntryId(archive), nullptr, 0, store.put()), S_OK);
  EXPECT_TRUE(store);
  Bytes unknown{0, 0, 0, 0, 9};
  LPMDB none = nullptr;
  EXPECT_EQ(session_->OpenMsgStore(0, 5, AsEntryId(unknown), nullptr, 0, &none), MAPI_E_NOT_FOUND);
  EXPECT_EQ(session_->OpenMsgStore(0, 4, AsEntryId(archive), nullptr, 0, &none), MAPI_E_NOT_FOUND);
  EXPECT_EQ(session_->OpenMsgStore(0, 0, nullptr, nullptr, 0, &none), MAPI_E_INVALID_ENTRYID);
  EXPECT_EQ(session_->OpenMsgStore(0, 5, nullptr, nullptr, 0, &none), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(session_->OpenMsgStore(0, 5, AsEntryId(archive), nullptr, 0, nullptr), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(session_->OpenMsgStore(0, 5, AsEntryId(archive), &IID_IAddrBook, 0, &none),
            MAPI_E_INTERFACE_NOT_SUPPORTED);
  EXPECT_EQ(none, nullptr);
}

TEST_F(SessionFixture, AfterLogoffTheSessionOffersNothing) {
  ComPtr<IMsgStore> kept;
  Bytes mail{0, 0, 0, 0, 1};
  ASSERT_EQ(session_->OpenMsgStore(0, 5, AsEntryId(mail), nullptr, 0, kept.put()), S_OK);
  ASSERT_EQ(session_->Logoff(0, 0, 0), S_OK);
  LPMAPITABLE table = nullptr;
  EXPECT_EQ(session_->GetMsgStoresTable(0, &table), MAPI_E_END_OF_SESSION);
  ULONG count = 0;
  LPSPropValue props = nullptr;
  EXPECT_EQ(kept->GetProps(nullptr, 0, &count, &props), S_OK);  // an opened store outlives the logoff
  MAPIFreeBuffer(props);
  EXPECT_EQ(session_->Logoff(0, 0, 1), MAPI_E_INVALID_PARAMETER);
}

TEST_F(SessionFixture, TheRootContainerListsTheContainersOfEveryStore) {
  auto book = AddressBook();
  ULONG type = 0;
  ComPtr<IUnknown> unk;
  ASSERT_EQ(book->OpenEntry(0, nullptr, nullptr, MAPI_BEST_ACCESS, &type, unk.put()), S_OK);
  EXPECT_EQ(type, MAPI_ABCONT);
  auto* root = static_cast<IABContainer*>(unk.get());
  ComPtr<IMAPITable> hierarchy;
  ASSERT_EQ(root->GetHierarchyTable(MAPI_UNICODE, hierarchy.put()), S_OK);
  TagArray columns{PR_DISPLAY_NAME_W, PR_ENTRYID, PR_CONTENT_COUNT, PR_SUBFOLDERS, PR_CONTAINER_FLAGS};
  ASSERT_EQ(hierarchy->SetColumns(columns.get(), 0), S_OK);
  LPSRowSet set = nullptr;
  ASSERT_EQ(hierarchy->QueryRows(10, 0, &set), S_OK);
  RowsPtr owner(set);
  ASSERT_EQ(set->cRows, 3u);
  const SPropValue* contacts = set->aRow[0].lpProps;
  EXPECT_EQ(std::u16string(contacts[0].Value.lpszW), u"Contacts");
  EXPECT_EQ(contacts[1].Value.bin.cb, 2u);
  EXPECT_EQ(contacts[2].Value.l, 3);
  EXPECT_EQ(contacts[3].Value.b, 0);
  EXPECT_EQ(PROP_TYPE(contacts[4].ulPropTag), PT_LONG);
  EXPECT_EQ(PROP_TYPE(set->aRow[1].lpProps[2].ulPropTag), PT_ERROR);  // no container, no count
  EXPECT_EQ(set->aRow[2].lpProps[2].Value.l, 0);
  EXPECT_EQ(std::u16string(set->aRow[2].lpProps[0].Value.lpszW), u"Old contacts");
}

TEST_F(SessionFixture, OpenEntryGivesContainersAndAsksThemForOtherEntries) {
  auto book = AddressBook();
  ULONG type = 0;
  Bytes contacts{0xAB, 0x01};
  ComPtr<IUnknown> container;
  ASSERT_EQ(book->OpenEntry(2, AsEntryId(contacts), nullptr, MAPI_BEST_ACCESS, &type, container.put()), S_OK);
  EXPECT_EQ(type, MAPI_ABCONT);

  Bytes user{0xC1, 0x02};
  ComPtr<IUnknown> mailUser;
  ASSERT_EQ(book->OpenEntry(2, AsEntryId(user), nullptr, MAPI_BEST_ACCESS, &type, mailUser.put()), S_OK);
  EXPECT_EQ(type, MAPI_MAILUSER);

  LPUNKNOWN none = nullptr;
  Bytes stranger{0xC1, 0x07};
  EXPECT_EQ(book->OpenEntry(2, AsEntryId(stranger), nullptr, 0, &type, &none), MAPI_E_UNKNOWN_ENTRYID);
  Bytes unopenable{0xAB, 0x02};
  EXPECT_EQ(book->OpenEntry(2, AsEntryId(unopenable), nullptr, 0, &type, &none), MAPI_E_NOT_FOUND);
  EXPECT_EQ(book->OpenEntry(2, nullptr, nullptr, 0, &type, &none), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(book->OpenEntry(0, nullptr, nullptr, 0, nullptr, &none), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(book->OpenEntry(0, nullptr, nullptr, 0x4000, &type, &none), MAPI_E_UNKNOWN_FLAGS);
  EXPECT_EQ(none, nullptr);
}

TEST_F(SessionFixture, AddressBookCallsAnswerInjectedFaults) {
  PlatformFaults(PlatformObject::kSession)->FailCall("OpenAddressBook", MAPI_E_CALL_FAILED, 1);
  LPADRBOOK none = nullptr;
  EXPECT_EQ(session_->OpenAddressBook(0, nullptr, 0, &none), MAPI_E_CALL_FAILED);
  EXPECT_EQ(none, nullptr);
  auto book = AddressBook();
  // The library retries the root with flags 0 when MAPI_BEST_ACCESS is refused.
  PlatformFaults(PlatformObject::kAddressBook)->FailCall("OpenEntry", MAPI_E_UNKNOWN_FLAGS, 1);
  ULONG type = 0;
  ComPtr<IUnknown> root;
  EXPECT_EQ(book->OpenEntry(0, nullptr, nullptr, MAPI_BEST_ACCESS, &type, root.put()), MAPI_E_UNKNOWN_FLAGS);
  EXPECT_EQ(book->OpenEntry(0, nullptr, nullptr, 0, &type, root.put()), S_OK);
  PlatformFaults(PlatformObject::kSession)->DropProperty(PR_DEFAULT_STORE);
  ComPtr<IMAPITable> stores;
  ASSERT_EQ(session_->GetMsgStoresTable(0, stores.put()), S_OK);
  TagArray columns{PR_DEFAULT_STORE};
  ASSERT_EQ(stores->SetColumns(columns.get(), 0), S_OK);
  LPSRowSet set = nullptr;
  ASSERT_EQ(stores->QueryRows(1, 0, &set), S_OK);
  RowsPtr owner(set);
  EXPECT_EQ(PROP_TYPE(set->aRow[0].lpProps[0].ulPropTag), PT_ERROR);
}

}  // namespace
}  // namespace Morwick::platform
