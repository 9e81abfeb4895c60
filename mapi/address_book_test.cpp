#include "mapi/address_book.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mapi/address_book_container.h"
#include "mapi/file_utilities.h"
#include "mapi/mail_user.h"
#include "mapi/mapi_testutil.h"
#include "mapi/session.h"

namespace Morwick {
namespace {

using testing::Faults;
using testing::PlatformObject;
namespace memory = testing::memory;

using ContainerList = std::vector<std::unique_ptr<AddressBookContainer>>;
using UserList = std::vector<std::unique_ptr<MailUser>>;

class AddressBookTest : public testing::MapiTest {
 protected:
  void SetUp() override {
    testing::MapiTest::SetUp();
    store = memory::Store::Create(u"Mailbox");
    contacts = &store->AddABContainer(u"Contacts");
    contacts->AddMailUser(u"Ann Smith", u"ann@example.com");
    contacts->AddMailUser(u"Exchange Bob", u"/o=Org/cn=bob", u"EX");
    contacts->AddMailUser(u"Lower Carl", u"carl@example.com", u"smtp");
    contacts->AddMailUser(u"Dora", u"dora@example.com");
    contacts->AddContainer(u"Friends").AddMailUser(u"Eve", u"eve@example.com");
    ASSERT_EQ(memory::CreateProfile("Mail", {store}, false), S_OK);
    session.LogOn(0, u"Mail", std::nullopt, SessionLogonFlags::kNone);
  }
  void TearDown() override {
    session.Logoff(0, SessionLogoffFlags::kNone);
    testing::MapiTest::TearDown();
  }

  static std::vector<std::u16string> Names(const UserList& users) {
    std::vector<std::u16string> names;
    for (const auto& user : users) names.push_back(user->DisplayName.value_or(u"<absent>"));
    return names;
  }

  std::shared_ptr<memory::Store> store;
  memory::ABContainer* contacts = nullptr;
  Session session;
};

TEST_F(AddressBookTest, ContainersWithNamesAndCountsOfAllTheirRows) {
  AddressBook book(session);
  ASSERT_TRUE(book.IsValid());
  ContainerList containers = book.GetSubAdrBookContainers();
  ASSERT_EQ(containers.size(), 1u);
  AddressBookContainer& top = *containers[0];
  EXPECT_TRUE(top.IsValid());
  EXPECT_EQ(top.Name, u"Contacts");
  EXPECT_EQ(top.ContentCount, 4u);

  ContainerList below = top.GetSubContainers();
  ASSERT_EQ(below.size(), 1u);
  EXPECT_EQ(below[0]->Name, u"Friends");
  EXPECT_EQ(below[0]->ContentCount, 1u);
  EXPECT_TRUE(below[0]->GetSubContainers().empty());

  // The count is the one taken when the container was made.
  contacts->AddMailUser(u"Late", u"late@example.com");
  EXPECT_EQ(top.ContentCount, 4u);
}

TEST_F(AddressBookTest, QueryContentKeepsOnlyExactSmtpEntriesAndMovesOnByEveryRow) {
  AddressBook book(session);
  ContainerList containers = book.GetSubAdrBookContainers();
  AddressBookContainer& top = *containers.at(0);
  top.ConfigureColumns();
  const UserList first = top.QueryContent(1, 0);
  EXPECT_EQ(Names(first), std::vector<std::u16string>{u"Ann Smith"});
  ASSERT_NE(first[0]->GetMailUser(), nullptr);
  ASSERT_NE(first[0]->EntryId(), nullptr);
  // Two rows remain before Dora, neither SMTP: the batch is empty though the table is not.
  EXPECT_TRUE(top.QueryContent(2, 0).empty());
  EXPECT_EQ(Names(top.QueryContent(10, 0)), std::vector<std::u16string>{u"Dora"});
  EXPECT_TRUE(top.QueryContent(10, 0).empty());

  top.ResetQuery();
  EXPECT_EQ(Names(top.QueryContent(10, 0)), (std::vector<std::u16string>{u"Ann Smith", u"Dora"}));
}

TEST_F(AddressBookTest, EntriesThatWillNotOpenAreSkipped) {
  contacts->MailUserAt(0).Faults().FailCall("Open", MAPI_E_NOT_FOUND);
  AddressBook book(session);
  ContainerList containers = book.GetSubAdrBookContainers();
  containers.at(0)->ConfigureColumns();
  EXPECT_EQ(Names(containers.at(0)->QueryContent(100, 0)), std::vector<std::u16string>{u"Dora"});
}

TEST_F(AddressBookTest, RootRefusingBestAccessIsOpenedWithNoFlags) {
  Faults(PlatformObject::kAddressBook).FailCall("OpenEntry", MAPI_E_UNKNOWN_FLAGS, 1);
  AddressBook book(session);
  EXPECT_TRUE(book.IsValid());
  EXPECT_EQ(book.GetSubAdrBookContainers().size(), 1u);
}

TEST_F(AddressBookTest, NoSessionBookOrRootLeavesAnInvalidBookWithNoContainers) {
  Session loggedOff;
  AddressBook none(loggedOff);
  EXPECT_FALSE(none.IsValid());
  EXPECT_TRUE(none.GetSubAdrBookContainers().empty());

  Faults(PlatformObject::kSession).FailCall("OpenAddressBook", MAPI_E_NO_ACCESS, 1);
  AddressBook refused(session);
  EXPECT_FALSE(refused.IsValid());
  EXPECT_TRUE(refused.GetSubAdrBookContainers().empty());

  Faults(PlatformObject::kAddressBook).FailCall("OpenEntry", MAPI_E_NO_ACCESS, 1);
  AddressBook rootless(session);
  EXPECT_FALSE(rootless.IsValid());
  EXPECT_EQ(rootless.GetAdrBook(), nullptr);
  rootless.Dispose();
  rootless.Dispose();
}

TEST_F(AddressBookTest, ContainerThatWillNotOpenIsListedInvalidAndRowWithoutEntryIdLeftOut) {
  contacts->AddContainer(u"Closed").Faults().FailCall("Open", MAPI_E_NO_ACCESS);
  contacts->AddContainer(u"No entry id").Faults().DropProperty(PR_ENTRYID);
  contacts->AddContainer(u"Last");
  AddressBook book(session);
  ContainerList containers = book.GetSubAdrBookContainers();
  ContainerList below = containers.at(0)->GetSubContainers();
  ASSERT_EQ(below.size(), 3u);
  EXPECT_EQ(below[0]->Name, u"Friends");
  EXPECT_TRUE(below[0]->IsValid());
  AddressBookContainer& closed = *below[1];
  EXPECT_EQ(closed.Name, u"Closed");
  EXPECT_FALSE(closed.IsValid());
  EXPECT_EQ(closed.ContentCount, 0u);
  EXPECT_TRUE(closed.GetSubContainers().empty());
  EXPECT_TRUE(closed.QueryContent(100, 0).empty());
  EXPECT_EQ(below[2]->Name, u"Last");
}

// A library has no console: the notice goes to the host, which logs it.
TEST_F(AddressBookTest, RefusedColumnsAreANoticeToTheHost) {
  contacts->ContentsTableFaults().FailCall("SetColumns", MAPI_E_BAD_COLUMN);
  AddressBook book(session);
  ContainerList containers = book.GetSubAdrBookContainers();
  std::vector<std::u16string> notices;
  Morwick::platform::SetNoticeCallback([&](const std::u16string& text) { notices.push_back(text); });
  ::testing::internal::CaptureStdout();
  containers.at(0)->ConfigureColumns();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  Morwick::platform::SetNoticeCallback(nullptr);
  EXPECT_EQ(notices, (std::vector<std::u16string>{u"Error"}));
}

TEST(FileUtilities, BrowseForFolderAsksForFileSystemFoldersAndGivesEmptyTextWhenCancelled) {
  std::u16string title;
  UINT flags = 0;
  Morwick::platform::SetFolderBrowseCallback([&](const std::u16string& t, UINT f) -> std::optional<std::u16string> {
    title = t;
    flags = f;
    return u"D:\\Export";
  });
  EXPECT_EQ(FileUtilities::BrowseForFolder(u"Choose the output folder", 0), u"D:\\Export");
  EXPECT_EQ(title, u"Choose the output folder");
  EXPECT_EQ(flags, 0x41u);

  Morwick::platform::SetFolderBrowseCallback(
      [](const std::u16string&, UINT) -> std::optional<std::u16string> { return std::nullopt; });
  EXPECT_EQ(FileUtilities::BrowseForFolder(u"Choose", 0), u"");
  Morwick::platform::SetFolderBrowseCallback(nullptr);
}

}  // namespace
}  // namespace Morwick
