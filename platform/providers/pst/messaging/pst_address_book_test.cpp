/*
 * Logs on to sample stores and reads the address-book containers that come back with each, through
 * the table and entry calls a MAPI client makes. One test follows a contact from its table row to
 * its entry id, to the opened mail user and to the address; the other only counts rows. Either
 * stops before the logon when its sample is absent.
 */
#include <gtest/gtest.h>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_service.h"
#include "platform/providers/pst/ndb/pst_testutil.h"

namespace Morwick::platform::pst {
namespace {

std::vector<ProviderStore> LogonTo(const std::filesystem::path& path) {
  PropertyBag settings;
  const std::string s = path.string();
  // Each byte becomes one UTF-16 unit, so the path has to be ASCII.
  settings.Set(PR_PST_PATH_W, std::u16string(s.begin(), s.end()));
  std::vector<ProviderStore> stores;
  // EXPECT, since ASSERT returns without a value and cannot stand in a function that must give
  // one; callers check the store count.
  EXPECT_EQ(LogonFile(settings, 0, 0, stores), S_OK);
  return stores;
}

// Compares the whole tag, type included, so a cell that holds an error in place of its value
// counts as missing. The result points into the row and dies with the row set.
const SPropValue* Column(const SRow& row, ULONG tag) {
  for (ULONG c = 0; c < row.cValues; ++c)
    if (row.lpProps[c].ulPropTag == tag) return &row.lpProps[c];
  return nullptr;
}

// Each contact folder is a container; its SMTP entries open as mail users with the address.
// (The contacts of mixed-contacts-calendar.pst keep their addresses under ids the store's name
// map does not name, so only outlook-mixed.pst has addresses to list.)
TEST(PstAddressBook, ContactFoldersListTheirAddresses) {
  const auto path = SamplePstFile("outlook-mixed.pst");
  if (path.empty()) TESSALY_SKIP_OR_FAIL() << "sample absent";
  auto stores = LogonTo(path);
  ASSERT_EQ(stores.size(), 1u);
  ASSERT_FALSE(stores[0].addressBook.empty());
  std::size_t smtp = 0;
  for (const ProviderABContainer& entry : stores[0].addressBook) {
    ASSERT_TRUE(entry.container);
    EXPECT_FALSE(entry.displayName.empty());
    ComPtr<IMAPITable> table;
    ASSERT_EQ(entry.container->GetContentsTable(MAPI_UNICODE, table.put()), S_OK);
    SizedSPropTagArray(3, columns) = {3, {PR_ENTRYID, PR_NORMALIZED_SUBJECT_W, PR_ADDRTYPE_W}};
    ASSERT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0), S_OK);
    LPSRowSet rows = nullptr;
    ASSERT_EQ(table->QueryRows(1000, 0, &rows), S_OK);
    for (ULONG r = 0; r < rows->cRows; ++r) {
      const SRow& row = rows->aRow[r];
      const SPropValue* type = Column(row, PR_ADDRTYPE_W);
      if (type == nullptr || std::u16string(type->Value.lpszW) != u"SMTP") continue;
      ++smtp;
      const SPropValue* id = Column(row, PR_ENTRYID);
      ASSERT_NE(id, nullptr);
      ULONG objectType = 0;
      ComPtr<IUnknown> user;
      ASSERT_EQ(entry.container->OpenEntry(id->Value.bin.cb, reinterpret_cast<LPENTRYID>(id->Value.bin.lpb), nullptr,
                                           MAPI_BEST_ACCESS, &objectType, user.put()), S_OK);
      EXPECT_EQ(objectType, MAPI_MAILUSER);
      SPropTagArray tag{1, {PR_EMAIL_ADDRESS_W}};
      ULONG count = 0;
      LPSPropValue address = nullptr;
      // S_OK rather than MAPI_W_ERRORS_RETURNED means the address was found, so its string can be
      // read below.
      ASSERT_EQ(static_cast<IMailUser*>(user.get())->GetProps(&tag, MAPI_UNICODE, &count, &address), S_OK);
      EXPECT_NE(std::u16string(address->Value.lpszW).find(u'@'), std::u16string::npos);
      MAPIFreeBuffer(address);
    }
    // Freed only here, because the entry ids passed to OpenEntry lie in these rows.
    FreeProws(rows);
  }
  // The loops above also pass when no SMTP row turns up; this count rules that out.
  EXPECT_GT(smtp, 0u);
}

TEST(PstAddressBook, MailStoreWithoutContactsHasNoContainers) {
  const auto path = SamplePstFile("single-mail.pst");
  if (path.empty()) TESSALY_SKIP_OR_FAIL() << "sample absent";
  auto stores = LogonTo(path);
  ASSERT_EQ(stores.size(), 1u);
  // Containers may exist here as long as they have no rows; an empty address book passes too.
  for (const auto& entry : stores[0].addressBook) {
    ComPtr<IMAPITable> table;
    ASSERT_EQ(entry.container->GetContentsTable(0, table.put()), S_OK);
    ULONG count = 0;
    ASSERT_EQ(table->GetRowCount(0, &count), S_OK);
    EXPECT_EQ(count, 0u) << "a contact folder of a mail-only store";
  }
}

}  // namespace
}  // namespace Morwick::platform::pst
