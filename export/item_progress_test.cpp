// What the agent tells a presenter for each item: its texts only when the presenter wants them,
// the counts always, and the kind of an item a mail folder writes as a contact or an event.
#include <gtest/gtest.h>

#include "export/export_testutil.h"
#include "writers/ical/calendar_testutil.h"
#include "writers/vcard/vcard_testutil.h"

namespace Morwick::testing {
namespace {

// A mail folder holding a mail, a contact, an appointment and a mail; a contact folder of one.
class ItemProgressTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    store = memory::Store::Create(u"Mailbox");
    auto& inbox = store->Root().AddFolder(u"Inbox", u"IPF.Note");
    AddMail(inbox, u"first mail");
    inbox.AddMessage()
        .Set(PR_MESSAGE_CLASS_W, u"IPM.Contact")
        .Set(PR_SUBJECT_W, u"Ann Smith")
        .Set(PR_DISPLAY_NAME_W, u"Ann Smith")
        .Set(vcard_test::kGivenName, u"Ann")
        .Set(vcard_test::kSurname, u"Smith");
    inbox.AddMessage()
        .Set(PR_MESSAGE_CLASS_W, u"IPM.Appointment")
        .Set(PR_SUBJECT_W, u"Planning")
        .Set(PR_SENDER_NAME_W, u"Ann")
        .SetNamed(PSETID_Appointment, 0x820D, PT_SYSTIME, ical_test::FileTimeOf(2026, 5, 4, 9, 0))
        .SetNamed(PSETID_Appointment, 0x820E, PT_SYSTIME, ical_test::FileTimeOf(2026, 5, 4, 10, 0));
    AddMail(inbox, u"second mail");
    store->Root()
        .AddFolder(u"Contacts", u"IPF.Contact")
        .AddMessage()
        .Set(PR_MESSAGE_CLASS_W, u"IPM.Contact")
        .Set(PR_SUBJECT_W, u"Bob Jones")
        .Set(PR_DISPLAY_NAME_W, u"Bob Jones");
  }
  void TearDown() override {
    opened.reset();
    ExportTest::TearDown();
  }
  static void AddMail(memory::Folder& folder, const std::u16string& subject) {
    folder.AddMessage()
        .Set(PR_SUBJECT_W, subject)
        .Set(PR_SENDER_NAME_W, u"Ann")
        .Set(PR_CLIENT_SUBMIT_TIME, ical_test::FileTimeOf(2026, 5, 4, 9, 0));
  }
  ExportResult RunBoth() {
    opened = OpenedStore::ThroughPST(u"C:\\Data\\mailbox.pst", store);
    Select({&opened->Folder(u"Inbox"), &opened->Folder(u"Contacts")});
    return Run();
  }

  std::shared_ptr<memory::Store> store;
  std::unique_ptr<OpenedStore> opened;
};

TEST_F(ItemProgressTest, APresenterThatWantsNoTextsGetsOnlyTheFoldersTextsAndEveryCount) {
  for (const MailFormatType format : {MailFormatType::kExportFormatMBOX, MailFormatType::kExportFormatEML}) {
    SCOPED_TRACE(static_cast<int>(format));
    // A fresh run: the last one's selection names folders of the store it opened.
    presenter = RecordingPresenter();
    settings.ExportItems->clear();
    items.clear();
    opened.reset();
    settings.MailFormat = format;
    presenter.itemText = false;
    ASSERT_EQ(RunBoth(), ExportResult::Completed) << Log();
    EXPECT_EQ(presenter.messages, (std::vector<std::string>(2, "\r\n\r\n\t\t\tQuerying Content.")));
    EXPECT_EQ(presenter.currentLabels, (std::vector<std::string>{"Converting : Inbox", "Converting : Contacts"}));
    EXPECT_EQ(presenter.itemLabels, (std::vector<std::string>{"Overall : Items [ 0 / 5 ]"}));
    // The values stay: they are numbers, and a host counts its items by them.
    ASSERT_EQ(presenter.overallValues.size(), 5u);
    EXPECT_DOUBLE_EQ(presenter.overallValues.back(), 100.0);
    const std::vector<std::pair<ExportedItemKind, std::size_t>> kinds = {{ExportedItemKind::kContact, 1},
                                                                          {ExportedItemKind::kEvent, 2}};
    EXPECT_EQ(presenter.kinds, kinds);
  }
}

TEST_F(ItemProgressTest, APresenterThatWantsTextsGetsThemForEveryItemWithTheSameKinds) {
  ASSERT_EQ(RunBoth(), ExportResult::Completed) << Log();
  const std::vector<std::string> messages = {
      "\r\n\r\n\t\t\tQuerying Content.",
      "From : Ann\r\nDate : Mon, 4 May 2026 09:00:00 \r\nSubject : first mail",
      "From : \r\nDate : \r\nSubject : Ann Smith",
      "\r\n\t\t\t\tContact\r\nName : Ann Smith",
      "From : Ann\r\nDate : \r\nSubject : Planning",
      "\t\t\tCalendar Event\r\nFrom : Ann\r\nSubject : Planning",
      "From : Ann\r\nDate : Mon, 4 May 2026 09:00:00 \r\nSubject : second mail",
      "\r\n\r\n\t\t\tQuerying Content.",
      "\r\n\t\t\t\tContact\r\nName : Bob Jones",
  };
  EXPECT_EQ(presenter.messages, messages);
  EXPECT_EQ(presenter.itemLabels.size(), 6u);
  EXPECT_EQ(presenter.itemLabels.back(), "Overall : Items [ 5 / 5 ]");
  EXPECT_EQ(presenter.currentLabels.back(), "Converting : Contacts [ 1 / 1 ] ");
  const std::vector<std::pair<ExportedItemKind, std::size_t>> kinds = {{ExportedItemKind::kContact, 1},
                                                                        {ExportedItemKind::kEvent, 2}};
  EXPECT_EQ(presenter.kinds, kinds);
}

// Folders exported ahead on worker threads tell the same through the replay: the kinds of
// their contacts, and no item texts when the presenter wanted none as the run began.
TEST_F(ItemProgressTest, FoldersOnWorkersTellTheKindsAndOnlyTheTextsWanted) {
  for (const char16_t* name : {u"Project A", u"Project B", u"Project C"}) {
    auto& folder = store->Root().AddFolder(name, u"IPF.Note");
    AddMail(folder, u"note");
    folder.AddMessage().Set(PR_MESSAGE_CLASS_W, u"IPM.Contact").Set(PR_SUBJECT_W, u"Cy").Set(PR_DISPLAY_NAME_W, u"Cy");
  }
  for (const bool wanted : {false, true}) {
    SCOPED_TRACE(wanted);
    presenter = RecordingPresenter();
    presenter.itemText = wanted;
    settings.ExportItems->clear();
    items.clear();
    opened.reset();
    settings.FolderThreads = 4;
    settings.PreserveFolderHierarchy = true;
    opened = OpenedStore::ThroughPST(u"C:\\Data\\mailbox.pst", store);
    Select({&opened->Folder(u"Project A"), &opened->Folder(u"Project B"), &opened->Folder(u"Project C")});
    ASSERT_EQ(Run(), ExportResult::Completed) << Log();
    const std::vector<std::pair<ExportedItemKind, std::size_t>> kinds = {
        {ExportedItemKind::kContact, 1}, {ExportedItemKind::kContact, 3}, {ExportedItemKind::kContact, 5}};
    EXPECT_EQ(presenter.kinds, kinds);
    EXPECT_EQ(presenter.overallValues.size(), 6u);
    EXPECT_EQ(presenter.messages.size(), wanted ? 3u + 6u + 3u : 3u);
  }
}

}  // namespace
}  // namespace Morwick::testing
