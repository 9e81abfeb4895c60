// The store file through the platform's whole profile, service and logon flow, as a PST
// session of the library reaches it.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/mapi/mapi.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/mapi/unknown_impl.h"
#include "platform/providers/pst/ndb/pst_testutil.h"

namespace Morwick::platform::pst {
namespace {

LPTSTR Narrow(const char* text) { return const_cast<LPTSTR>(text); }

struct Rows {
  ~Rows() { FreeProws(set); }
  LPSRowSet set = nullptr;
};

const SPropValue* Column(const SRow& row, ULONG tag) {
  for (ULONG c = 0; c < row.cValues; ++c)
    if (row.lpProps[c].ulPropTag == tag) return &row.lpProps[c];
  return nullptr;
}

TEST(PstSession, AProfileWithTheFileServiceOpensItsStoreAndContacts) {
  const auto path = SamplePstFile("outlook-mixed.pst");
  if (path.empty()) TESSALY_SKIP_OR_FAIL() << "sample absent";
  ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
  const char* profile = "TessalyPstReaderSessionTest";
  ComPtr<IProfAdmin> admin;
  ASSERT_EQ(MAPIAdminProfiles(0, admin.put()), S_OK);
  admin->DeleteProfile(Narrow(profile), 0);
  ASSERT_EQ(admin->CreateProfile(Narrow(profile), nullptr, 0, 0), S_OK);
  ComPtr<IMsgServiceAdmin> services;
  ASSERT_EQ(admin->AdminServices(Narrow(profile), nullptr, 0, 0x8, services.put()), S_OK);
  ASSERT_EQ(services->CreateMsgService(Narrow("MSPST MS"), Narrow("MSPST MS"), 0, 0), S_OK);

  ComPtr<IMAPITable> serviceTable;
  ASSERT_EQ(services->GetMsgServiceTable(0, serviceTable.put()), S_OK);
  SizedSPropTagArray(2, serviceColumns) = {2, {PR_SERVICE_UID, PR_SERVICE_NAME_W}};
  ASSERT_EQ(serviceTable->SetColumns(reinterpret_cast<LPSPropTagArray>(&serviceColumns), 0), S_OK);
  Rows serviceRows;
  ASSERT_EQ(serviceTable->QueryRows(10, 0, &serviceRows.set), S_OK);
  ASSERT_EQ(serviceRows.set->cRows, 1u);
  MAPIUID uid;
  std::memcpy(uid.ab, serviceRows.set->aRow[0].lpProps[0].Value.bin.lpb, 16);
  std::string narrowPath = path.string();
  std::u16string widePath(narrowPath.begin(), narrowPath.end());
  SPropValue value{};
  value.ulPropTag = PR_PST_PATH_W;
  value.Value.lpszW = widePath.data();
  ASSERT_EQ(services->ConfigureMsgService(&uid, 0, SERVICE_UI_ALLOWED, 1, &value), S_OK);

  ComPtr<IMAPISession> session;
  ASSERT_EQ(MAPILogonEx(0, Narrow(profile), nullptr, MAPI_NEW_SESSION | MAPI_EXTENDED, session.put()), S_OK);
  ComPtr<IMAPITable> storeTable;
  ASSERT_EQ(session->GetMsgStoresTable(0, storeTable.put()), S_OK);
  SizedSPropTagArray(2, storeColumns) = {2, {PR_ENTRYID, PR_DISPLAY_NAME_W}};
  ASSERT_EQ(storeTable->SetColumns(reinterpret_cast<LPSPropTagArray>(&storeColumns), 0), S_OK);
  Rows storeRows;
  ASSERT_EQ(storeTable->QueryRows(10, 0, &storeRows.set), S_OK);
  ASSERT_EQ(storeRows.set->cRows, 1u);
  const SPropValue& storeId = storeRows.set->aRow[0].lpProps[0];
  ASSERT_EQ(PROP_TYPE(storeId.ulPropTag), PT_BINARY);
  ComPtr<IMsgStore> store;
  ASSERT_EQ(session->OpenMsgStore(0, storeId.Value.bin.cb, reinterpret_cast<LPENTRYID>(storeId.Value.bin.lpb), nullptr,
                                  MAPI_BEST_ACCESS, store.put()), S_OK);
  SPropTagArray subtreeTag{1, {PR_IPM_SUBTREE_ENTRYID}};
  ULONG count = 0;
  LPSPropValue subtree = nullptr;
  ASSERT_EQ(store->GetProps(&subtreeTag, MAPI_UNICODE, &count, &subtree), S_OK);
  ULONG type = 0;
  ComPtr<IUnknown> top;
  EXPECT_EQ(store->OpenEntry(subtree->Value.bin.cb, reinterpret_cast<LPENTRYID>(subtree->Value.bin.lpb), nullptr,
                             MAPI_BEST_ACCESS, &type, top.put()), S_OK);
  EXPECT_EQ(type, MAPI_FOLDER);
  MAPIFreeBuffer(subtree);

  // The address book lists the store's contact folder with its SMTP entries.
  ComPtr<IAddrBook> book;
  ASSERT_EQ(session->OpenAddressBook(0, nullptr, 0, book.put()), S_OK);
  ComPtr<IUnknown> root;
  ASSERT_EQ(book->OpenEntry(0, nullptr, nullptr, MAPI_BEST_ACCESS, &type, root.put()), S_OK);
  ComPtr<IMAPITable> containers;
  ASSERT_EQ(static_cast<IABContainer*>(root.get())->GetHierarchyTable(0, containers.put()), S_OK);
  Rows containerRows;
  ASSERT_EQ(containers->QueryRows(100, 0, &containerRows.set), S_OK);
  std::size_t smtp = 0;
  for (ULONG r = 0; r < containerRows.set->cRows; ++r) {
    const SPropValue* id = Column(containerRows.set->aRow[r], PR_ENTRYID);
    ASSERT_NE(id, nullptr);
    ComPtr<IUnknown> container;
    ASSERT_EQ(book->OpenEntry(id->Value.bin.cb, reinterpret_cast<LPENTRYID>(id->Value.bin.lpb), nullptr,
                              MAPI_BEST_ACCESS, &type, container.put()), S_OK);
    ComPtr<IMAPITable> entries;
    ASSERT_EQ(static_cast<IABContainer*>(container.get())->GetContentsTable(MAPI_UNICODE, entries.put()), S_OK);
    Rows entryRows;
    ASSERT_EQ(entries->QueryRows(1000, 0, &entryRows.set), S_OK);
    for (ULONG e = 0; e < entryRows.set->cRows; ++e) {
      const SPropValue* addrType = Column(entryRows.set->aRow[e], PR_ADDRTYPE_W);
      const SPropValue* entryId = Column(entryRows.set->aRow[e], PR_ENTRYID);
      if (addrType == nullptr || std::u16string(addrType->Value.lpszW) != u"SMTP" || entryId == nullptr) continue;
      ComPtr<IUnknown> user;
      EXPECT_EQ(book->OpenEntry(entryId->Value.bin.cb, reinterpret_cast<LPENTRYID>(entryId->Value.bin.lpb), nullptr,
                                MAPI_BEST_ACCESS, &type, user.put()), S_OK);
      EXPECT_EQ(type, MAPI_MAILUSER);
      ++smtp;
    }
  }
  EXPECT_GT(smtp, 0u);

  book.reset();
  root.reset();
  top.reset();
  store.reset();
  EXPECT_EQ(session->Logoff(0, 0, 0), S_OK);
  session.reset();
  admin->DeleteProfile(Narrow(profile), 0);
  services.reset();
  admin.reset();
  MAPIUninitialize();
}

}  // namespace
}  // namespace Morwick::platform::pst
