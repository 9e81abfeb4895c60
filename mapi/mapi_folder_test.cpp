#include "mapi/mapi_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mapi/message.h"
#include "mapi/message_store.h"
#include "mapi/mapi_testutil.h"
#include "mapi/session.h"

namespace Morwick {
namespace {

using testing::ExpectAccessError;
using testing::Faults;
using testing::FileTimeOf;
using testing::PlatformObject;
namespace memory = testing::memory;
using Reason = MapiAccessError::Reason;

using FolderList = std::vector<std::unique_ptr<MAPIFolder>>;
using MessageList = std::vector<std::unique_ptr<Message>>;

class FolderTest : public testing::MapiTest {
 protected:
  void SetUp() override {
    testing::MapiTest::SetUp();
    store = memory::Store::Create(u"Mailbox");
  }
  void TearDown() override {
    MAPIFolder::SetSenderFilterText(u"");
    session.reset();
    testing::MapiTest::TearDown();
  }

  // Logs on to a profile over the store and opens the store: the first of the session's list.
  MessageStore& OpenStore() {
    EXPECT_EQ(memory::CreateProfile("Mail", {store}, false), S_OK);
    session = std::make_unique<Session>();
    session->LogOn(0, u"Mail", std::nullopt, SessionLogonFlags::kNone);
    MessageStore& opened = *session->GetStoresList().front();
    opened.Open(0);
    return opened;
  }
  std::unique_ptr<MAPIFolder> Root() { return OpenStore().GetSubTreeFolder(); }

  static MAPIFolder* Child(const FolderList& folders, const std::u16string& name) {
    for (const auto& folder : folders)
      if (folder->FolderName == name) return folder.get();
    return nullptr;
  }

  std::shared_ptr<memory::Store> store;
  std::unique_ptr<Session> session;
};

TEST_F(FolderTest, TreeOfNamesPathsCountsAndItemTypes) {
  store->Root().Set(PR_CONTAINER_CLASS_W, u"IPF.Contact");
  auto& inbox = store->Root().AddFolder(u"Inbox", u"IPF.Note");
  for (int i = 0; i < 3; ++i) inbox.AddMessage().Set(PR_SUBJECT_W, u"hello");
  inbox.AddFolder(u"Work", u"IPF.Note").AddMessage();
  struct Kind {
    const char16_t* name;
    const char16_t* containerClass;
    ContainerClass type;
  };
  const Kind kinds[] = {
      {u"Calendar", u"IPF.Appointment", ContainerClass::Appointment},
      {u"Contacts", u"IPF.Contact", ContainerClass::Contact},
      {u"Journal", u"IPF.Journal", ContainerClass::Journal},
      {u"Notes", u"IPF.StickyNote", ContainerClass::StickyNote},
      {u"Tasks", u"IPF.Task", ContainerClass::Task},
      {u"Mail", u"IPF.Note", ContainerClass::Note},
      {u"Longer", u"IPF.Contact.MOC.QuickContacts", ContainerClass::Note},
      {u"Lower", u"ipf.contact", ContainerClass::Note},
      {u"Padded", u"IPF.Task ", ContainerClass::Note},
      {u"Classless", u"", ContainerClass::Note},
  };
  for (const Kind& kind : kinds) store->Root().AddFolder(kind.name, kind.containerClass);

  MessageStore& opened = OpenStore();
  // The root takes the store's own display name; its path keeps the name the store table gave.
  store->Set(PR_DISPLAY_NAME_W, u"Renamed Mailbox");
  auto root = opened.GetSubTreeFolder();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->FolderName, u"Renamed Mailbox");
  EXPECT_EQ(root->FullFolderPath(), u"Mailbox");
  EXPECT_EQ(root->DefaultItemType(), ContainerClass::Store);
  EXPECT_EQ(root->OwnerStore, &opened);
  EXPECT_EQ(root->ParentFolder, nullptr);

  const FolderList top = root->GetFolders();
  ASSERT_EQ(top.size(), 1 + std::size(kinds));
  EXPECT_EQ(top[0]->FolderName, u"Inbox");
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    EXPECT_EQ(top[i + 1]->FolderName, kinds[i].name);
    EXPECT_EQ(top[i + 1]->DefaultItemType(), kinds[i].type) << i;
    EXPECT_EQ(top[i + 1]->FullFolderPath(), u"Mailbox\\" + std::u16string(kinds[i].name));
  }
  MAPIFolder* inboxFolder = Child(top, u"Inbox");
  EXPECT_EQ(inboxFolder->ContentCount, 3);
  EXPECT_EQ(inboxFolder->ParentFolder, root.get());
  EXPECT_EQ(inboxFolder->OwnerStore, &opened);
  const FolderList below = inboxFolder->GetFolders();
  ASSERT_EQ(below.size(), 1u);
  EXPECT_EQ(below[0]->FullFolderPath(), u"Mailbox\\Inbox\\Work");
  EXPECT_EQ(below[0]->ContentCount, 1);
  EXPECT_TRUE(below[0]->GetFolders().empty());
}

TEST_F(FolderTest, CountIsTakenOnceAndAbsentCountIsZero) {
  auto& inbox = store->Root().AddFolder(u"Inbox", u"IPF.Note");
  inbox.AddMessage();
  auto& uncounted = store->Root().AddFolder(u"Uncounted", u"IPF.Note");
  uncounted.AddMessage();
  uncounted.Faults().DropProperty(PR_CONTENT_COUNT);
  auto root = Root();
  const FolderList folders = root->GetFolders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(Child(folders, u"Inbox")->ContentCount, 1);
  EXPECT_EQ(Child(folders, u"Uncounted")->ContentCount, 0);
  inbox.AddMessage();
  EXPECT_EQ(Child(folders, u"Inbox")->ContentCount, 1);
}

TEST_F(FolderTest, FoldersThatWillNotOpenOrAnswerAreLeftOut) {
  store->Root().AddFolder(u"Good", u"IPF.Note").AddMessage();
  store->Root().AddFolder(u"Closed", u"IPF.Note").Faults().FailCall("Open", MAPI_E_NO_ACCESS);
  store->Root().AddFolder(u"Mute", u"IPF.Note").Faults().FailCall("GetProps", MAPI_E_CALL_FAILED);
  store->Root().AddFolder(u"Last", u"IPF.Note");
  const FolderList folders = Root()->GetFolders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0]->FolderName, u"Good");
  EXPECT_EQ(folders[1]->FolderName, u"Last");
}

TEST_F(FolderTest, StoreAndFolderFailuresRaiseTheirMessages) {
  store->Root().AddFolder(u"Inbox", u"IPF.Note");
  EXPECT_EQ(memory::CreateProfile("Mail", {store}, false), S_OK);
  Session mail;
  mail.LogOn(0, u"Mail", std::nullopt, SessionLogonFlags::kNone);
  MessageStore& listed = *mail.GetStoresList().front();

  ExpectAccessError([&] { listed.GetSubTreeFolder(); }, Reason::kStorePropsFailed, "Get props failed for message store.");
  Faults(PlatformObject::kSession).FailCall("OpenMsgStore", MAPI_E_NOT_FOUND, 1);
  ExpectAccessError([&] { listed.Open(0); }, Reason::kOpenStoreFailed, "Open entry failed for message store");
  listed.Open(0);

  // A warning that one property is missing is as good as a failure.
  store->Faults().DropProperty(PR_IPM_SUBTREE_ENTRYID);
  ExpectAccessError([&] { listed.GetSubTreeFolder(); }, Reason::kStorePropsFailed, "Get props failed for message store.");
  store->Faults().Clear();

  // An unreadable store name costs only the name: the root goes by the name it was listed with.
  store->Faults().DropProperty(PR_DISPLAY_NAME_W);
  listed.StoreName = u"archive";
  auto unnamed = listed.GetSubTreeFolder();
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->FolderName, u"archive");
  EXPECT_EQ(unnamed->FullFolderPath(), u"archive");
  unnamed.reset();
  store->Faults().Clear();

  store->Root().Faults().FailCall("Open", MAPI_E_NO_ACCESS, 1);
  EXPECT_EQ(listed.GetSubTreeFolder(), nullptr);

  auto root = listed.GetSubTreeFolder();
  ASSERT_NE(root, nullptr);
  store->Root().Faults().FailCall("GetHierarchyTable", MAPI_E_NO_SUPPORT);
  ExpectAccessError([&] { root->GetFolders(); }, Reason::kHierarchyTableFailed,
                    "Gethierarchy table failed for root folder.");
}

TEST_F(FolderTest, BatchesOfAHundredSkipMessagesThatWillNotOpenAndWalkTheWholeTable) {
  auto& inbox = store->Root().AddFolder(u"Inbox", u"IPF.Note");
  for (int i = 0; i < 250; ++i) {
    auto& message = inbox.AddMessage().Set(PR_SUBJECT_W, u"message " + std::u16string(1, u'0' + i % 10));
    message.Set(PR_SENDER_NAME_W, u"Ann").Set(PR_MESSAGE_SIZE, 1000 + i);
    if (i % 2 == 0) message.Set(PR_MESSAGE_FLAGS, MSGFLAG_READ | MSGFLAG_HASATTACH);
    if (i == 10 || i == 50 || i == 99) message.Faults().FailCall("Open", MAPI_E_CORRUPT_DATA);
  }
  auto root = Root();
  auto folders = root->GetFolders();
  MAPIFolder& folder = *folders.at(0);
  folder.ConfigureColumns();

  std::vector<std::size_t> batches;
  std::vector<std::uint32_t> sizes;
  for (;;) {
    MessageList batch = folder.QueryContent(100, 0);
    if (batch.empty()) break;
    batches.push_back(batch.size());
    for (const auto& message : batch) {
      sizes.push_back(message->MessageSize());
      EXPECT_NE(message->GetIMessage(), nullptr);
      EXPECT_EQ(message->OwnerSession(), session.get());
      EXPECT_EQ(message->SenderName(), u"Ann");
      EXPECT_EQ(message->Read(), (message->MessageSize() - 1000) % 2 == 0);
      message->Dispose();
      message->Dispose();
    }
  }
  EXPECT_EQ(batches, (std::vector<std::size_t>{97, 100, 50}));
  ASSERT_EQ(sizes.size(), 247u);
  EXPECT_EQ(sizes[9], 1009u);
  EXPECT_EQ(sizes[10], 1011u);
  EXPECT_EQ(sizes.back(), 1249u);

  folder.ResetQuery();
  MessageList again = folder.QueryContent(5, 0);
  ASSERT_EQ(again.size(), 5u);
  EXPECT_EQ(again[0]->MessageSize(), 1000u);
  EXPECT_EQ(again[0]->Subject(), u"message 0");

  // A count past the signed range still reads forward, from where the table stands.
  MessageList rest = folder.QueryContent(0xFFFFFFFFu, 0);
  ASSERT_EQ(rest.size(), 242u);
  EXPECT_EQ(rest[0]->MessageSize(), 1005u);
}

TEST_F(FolderTest, RowValuesBecomeTextWithEmptyTextForWhatIsMissing) {
  auto& inbox = store->Root().AddFolder(u"Inbox", u"IPF.Note");
  inbox.AddMessage()
      .Set(PR_SUBJECT_W, u"Quarterly figures")
      .Set(PR_SENDER_NAME_W, u"Ann Smith")
      .Set(PR_CLIENT_SUBMIT_TIME, FileTimeOf(2009, 7, 3, 10, 5, 7))
      .Set(PR_MESSAGE_FLAGS, MSGFLAG_UNSENT)
      .Set(PR_MESSAGE_SIZE, 4321);
  inbox.AddMessage();
  Morwick::platform::SetMachineTimeZone("Europe/Berlin");
  auto folders = Root()->GetFolders();
  folders[0]->ConfigureColumns();
  MessageList batch = folders[0]->QueryContent(100, 0);
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_EQ(batch[0]->Subject(), u"Quarterly figures");
  EXPECT_EQ(batch[0]->SenderName(), u"Ann Smith");
  EXPECT_EQ(batch[0]->SentOn(), u"Fri, 3 Jul 2009 12:05:07 ");
  EXPECT_FALSE(batch[0]->Read());
  EXPECT_EQ(batch[0]->MessageSize(), 4321u);
  for (const std::u16string_view field : {batch[1]->Subject(), batch[1]->SenderName(), batch[1]->SentOn()})
    EXPECT_EQ(field, u"");
  EXPECT_FALSE(batch[1]->Read());
  EXPECT_TRUE(folders[0]->QueryContent(100, 0).empty());
}

// The texts point into the rows of their batch: a message kept after its batch, and after later
// batches came and went, still reads its own.
TEST_F(FolderTest, AMessageKeepsItsRowTextsAfterItsBatchIsGone) {
  auto& inbox = store->Root().AddFolder(u"Inbox", u"IPF.Note");
  for (int i = 0; i < 6; ++i) {
    const std::u16string n(1, static_cast<char16_t>(u'0' + i));
    inbox.AddMessage()
        .Set(PR_SUBJECT_W, u"A subject longer than any short string, number " + n)
        .Set(PR_SENDER_NAME_W, u"Sender with a long display name " + n)
        .Set(PR_MESSAGE_CLASS_W, u"IPM.Note.Some.Long.Message.Class." + n);
  }
  auto folders = Root()->GetFolders();
  folders[0]->ConfigureColumns();
  std::vector<std::unique_ptr<Message>> kept;
  for (MessageList batch = folders[0]->QueryContent(2, 0); !batch.empty(); batch = folders[0]->QueryContent(2, 0)) {
    kept.push_back(std::move(batch.back()));
    batch.clear();
  }
  ASSERT_EQ(kept.size(), 3u);
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const std::u16string n(1, static_cast<char16_t>(u'0' + 2 * k + 1));
    kept[k]->Dispose();
    EXPECT_EQ(kept[k]->Subject(), u"A subject longer than any short string, number " + n);
    EXPECT_EQ(kept[k]->SenderName(), u"Sender with a long display name " + n);
    EXPECT_EQ(kept[k]->MessageClass(), u"IPM.Note.Some.Long.Message.Class." + n);
  }
}

// Rows opened one at a time: each index opens its own row's message, past the batch nothing,
// and a message outlives the batch it was opened from.
TEST_F(FolderTest, ContentRowsOpenEachRowsMessageWhenAsked) {
  auto& inbox = store->Root().AddFolder(u"Inbox", u"IPF.Note");
  for (int i = 0; i < 5; ++i)
    inbox.AddMessage().Set(PR_SUBJECT_W, u"A subject longer than any short string, number " +
                                             std::u16string(1, static_cast<char16_t>(u'0' + i)));
  auto folders = Root()->GetFolders();
  MAPIFolder& folder = *folders[0];
  folder.ConfigureColumns();
  std::vector<std::size_t> counts;
  std::vector<std::unique_ptr<Message>> kept;
  for (;;) {
    const MAPIFolder::ContentRows rows = folder.QueryContentRows(2, 0);
    counts.push_back(rows.Count());
    if (rows.Count() == 0) break;
    EXPECT_EQ(folder.OpenContentRow(rows, rows.Count()), nullptr);
    for (std::size_t i = rows.Count(); i-- > 0;) kept.push_back(folder.OpenContentRow(rows, i));
  }
  EXPECT_EQ(counts, (std::vector<std::size_t>{2, 2, 1, 0}));
  const char order[] = "10324";
  ASSERT_EQ(kept.size(), 5u);
  for (std::size_t k = 0; k < kept.size(); ++k) {
    ASSERT_NE(kept[k], nullptr);
    EXPECT_EQ(kept[k]->Subject(),
              u"A subject longer than any short string, number " + std::u16string(1, static_cast<char16_t>(order[k])));
  }
}

TEST_F(FolderTest, SenderFilterKeepsSendersContainingTheTextInAnyCase) {
  auto& inbox = store->Root().AddFolder(u"Inbox", u"IPF.Note");
  for (const char16_t* sender : {u"Ann Smith", u"Bob", u"JOANNA", u"an n"})
    inbox.AddMessage().Set(PR_SENDER_NAME_W, sender);
  auto root = Root();
  auto folders = root->GetFolders();
  MAPIFolder& folder = *folders[0];
  MAPIFolder::SetSenderFilterText(u"ann");
  EXPECT_EQ(MAPIFolder::SenderFilterText(), u"ann");
  folder.SetRestriction();
  folder.ConfigureColumns();
  MessageList batch = folder.QueryContent(100, 0);
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_EQ(batch[0]->SenderName(), u"Ann Smith");
  EXPECT_EQ(batch[1]->SenderName(), u"JOANNA");

  inbox.ContentsTableFaults().FailCall("Restrict", MAPI_E_TOO_COMPLEX);
  auto refreshed = root->GetFolders();
  ExpectAccessError([&] { refreshed[0]->SetRestriction(); }, Reason::kRestrictFailed, "Error in setting search");
}

TEST_F(FolderTest, DisposeReleasesOnceAndForgetsTheName) {
  store->Root().AddFolder(u"Inbox", u"IPF.Note").AddMessage();
  auto folders = Root()->GetFolders();
  MAPIFolder& folder = *folders[0];
  folder.Dispose();
  EXPECT_EQ(folder.FolderName, u"");
  EXPECT_EQ(folder.GetMAPIFolder(), nullptr);
  folder.Dispose();
  folder.ConfigureColumns();
  EXPECT_TRUE(folder.QueryContent(100, 0).empty());
  folder.ResetQuery();
}

}  // namespace
}  // namespace Morwick
