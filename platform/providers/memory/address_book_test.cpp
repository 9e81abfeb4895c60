// Address-book containers and mail users as the address-book walk reads them.
#include <gtest/gtest.h>

#include "platform/providers/memory/memory_store.h"
#include "platform/providers/memory/memory_testutil.h"

namespace Morwick::platform::memory {
namespace {

using testing::BytesOf;
using testing::GetProps;
using testing::ReadTable;
using testing::TextOf;

// The tests count on this content and its order: Ann, Fax and Bob directly in Contacts, and a
// sub-container Family that holds only Mum.
class AddressBook : public ::testing::Test {
 protected:
  void SetUp() override {
    contacts_.AddMailUser(u"Ann", u"ann@example.com");
    contacts_.AddMailUser(u"Fax", u"+49 30 1234", u"FAX");
    // Bob has no address, and his stored subject differs from his display name, so a stored value
    // can be told from a computed one.
    contacts_.AddMailUser().Set(PR_DISPLAY_NAME_W, u"Bob").Set(PR_NORMALIZED_SUBJECT_W, u"Robert");
    contacts_.AddContainer(u"Family").AddMailUser(u"Mum", u"mum@example.com");
  }
  std::shared_ptr<Store> store_ = Store::Create(u"Mailbox");
  // Must stay below store_, because members are initialised in the order of declaration and this
  // one uses the store.
  ABContainer& contacts_ = store_->AddABContainer(u"Contacts");
};

TEST_F(AddressBook, ContainerAnswersCountsAndFlags) {
  ComPtr<IABContainer> container = contacts_.Open();
  const auto props = GetProps(container.get(), {PR_DISPLAY_NAME_W, PR_ENTRYID, PR_CONTENT_COUNT, PR_SUBFOLDERS,
                                                PR_OBJECT_TYPE});
  ASSERT_EQ(props.hr, S_OK);
  EXPECT_EQ(TextOf(props[0]), u"Contacts");
  EXPECT_EQ(BytesOf(props[1]), contacts_.EntryId());
  // Ann, Fax and Bob; Mum is in Family and does not count here.
  EXPECT_EQ(props[2].Value.l, 3);
  EXPECT_EQ(props[3].Value.b, 1);
  EXPECT_EQ(props[4].Value.l, static_cast<LONG>(MAPI_ABCONT));
}

TEST_F(AddressBook, ContentsRowsCarryWhatTheWalkReads) {
  ComPtr<IABContainer> container = contacts_.Open();
  LPMAPITABLE table = nullptr;
  ASSERT_EQ(container->GetContentsTable(MAPI_UNICODE, &table), S_OK);
  // Adopts the reference that GetContentsTable gave out, without another AddRef, and releases it
  // when the test ends.
  ComPtr<IMAPITable> contents(table);
  const auto rows = ReadTable(table, {PR_ENTRYID, PR_NORMALIZED_SUBJECT_W, PR_ADDRTYPE_W, PR_EMAIL_ADDRESS_W});
  ASSERT_EQ(rows.rows.size(), 3u);
  EXPECT_EQ(BytesOf(rows.rows[0]->lpProps[0]), contacts_.MailUserAt(0).EntryId());
  EXPECT_EQ(TextOf(rows.rows[0]->lpProps[1]), u"Ann");  // from the display name
  EXPECT_EQ(TextOf(rows.rows[0]->lpProps[2]), u"SMTP");
  EXPECT_EQ(TextOf(rows.rows[1]->lpProps[2]), u"FAX");
  EXPECT_EQ(TextOf(rows.rows[2]->lpProps[1]), u"Robert");  // set: not computed
  // A column without a value still has its place in the row, with the error code in Value.err.
  EXPECT_EQ(rows.rows[2]->lpProps[2].Value.err, MAPI_E_NOT_FOUND);
}

TEST_F(AddressBook, MailUsersAndSubContainersOpenByEntryId) {
  ComPtr<IABContainer> container = contacts_.Open();
  LPUNKNOWN unknown = nullptr;
  ULONG type = 0;
  // A local copy, because OpenEntry takes a pointer to non-const bytes.
  Bytes user = contacts_.MailUserAt(0).EntryId();
  ASSERT_EQ(container->OpenEntry(static_cast<ULONG>(user.size()), reinterpret_cast<LPENTRYID>(user.data()), nullptr,
                                 MAPI_BEST_ACCESS, &type, &unknown),
            S_OK);
  ComPtr<IUnknown> opened(unknown);
  EXPECT_EQ(type, MAPI_MAILUSER);
  // The static_cast does no QueryInterface, so it is right only because the id opened is that of a
  // mail user.
  EXPECT_EQ(TextOf(GetProps(static_cast<IMailUser*>(unknown), {PR_EMAIL_ADDRESS_W})[0]), u"ann@example.com");

  LPMAPITABLE table = nullptr;
  ASSERT_EQ(container->GetHierarchyTable(MAPI_UNICODE, &table), S_OK);
  ComPtr<IMAPITable> hierarchy(table);
  const auto rows = ReadTable(table, {PR_DISPLAY_NAME_W, PR_ENTRYID, PR_CONTENT_COUNT});
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(TextOf(rows.rows[0]->lpProps[0]), u"Family");
  EXPECT_EQ(rows.rows[0]->lpProps[2].Value.l, 1);
  // The id is taken from the row and not from the store, which shows that what the hierarchy table
  // hands out can be opened.
  Bytes family = BytesOf(rows.rows[0]->lpProps[1]);
  ASSERT_EQ(container->OpenEntry(static_cast<ULONG>(family.size()), reinterpret_cast<LPENTRYID>(family.data()),
                                 nullptr, 0, &type, &unknown),
            S_OK);
  ComPtr<IUnknown> sub(unknown);
  EXPECT_EQ(type, MAPI_ABCONT);

  // Folder entry ids are not address-book entries.
  Bytes folder = store_->Root().EntryId();
  // The id is a real one of the same store, so only the kind of entry can be the reason for the
  // refusal.
  EXPECT_EQ(container->OpenEntry(static_cast<ULONG>(folder.size()), reinterpret_cast<LPENTRYID>(folder.data()),
                                 nullptr, 0, &type, &unknown),
            MAPI_E_NOT_FOUND);
}

}  // namespace
}  // namespace Morwick::platform::memory
