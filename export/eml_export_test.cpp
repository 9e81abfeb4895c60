#include <gtest/gtest.h>

#include <thread>

#include "api/mail_export_agent_factory.h"
#include "export/export_testutil.h"

namespace Morwick::testing {
namespace {

class EmlTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    settings.MailFormat = MailFormatType::kExportFormatEML;
    store = memory::Store::Create(u"Personal Folders");
    inbox = &store->Root().AddFolder(u"Inbox", u"IPF.Note");
  }
  void TearDown() override {
    opened.reset();
    ExportTest::TearDown();
  }
  memory::Message& AddMail(memory::Folder& folder, const char16_t* subject, bool read = true) {
    auto& message = folder.AddMessage().Set(PR_SENDER_NAME_W, u"Ann").Set(PR_MESSAGE_FLAGS, read ? MSGFLAG_READ : 0u);
    if (subject != nullptr) message.Set(PR_SUBJECT_W, subject);
    return message.Set(PR_BODY_W, u"Body text.");
  }
  MAPIFolder& OpenInbox() {
    opened = OpenedStore::ThroughPST(u"C:\\Data\\archive.pst", store);
    return opened->Folder(u"Inbox");
  }

  std::shared_ptr<memory::Store> store;
  memory::Folder* inbox = nullptr;
  std::unique_ptr<OpenedStore> opened;
};

TEST_F(EmlTest, FilesAreNamedAfterSubjectsWithOneIndexPerFolder) {
  AddMail(*inbox, u"Lunch?");
  AddMail(*inbox, u"Lunch?");
  AddMail(*inbox, u"***");
  AddMail(*inbox, nullptr);
  AddMail(*inbox, (std::u16string(70, u'l') + u"ong").c_str());
  Select({&OpenInbox()});
  ASSERT_EQ(Run(), ExportResult::Completed);
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"Lunch__1.eml", "Lunch__2.eml", "_4.eml", "____3.eml",
                                                         std::string(60, 'l') + "..._5.eml"}));
  EXPECT_EQ(presenter.messages[1], "From : Ann\r\nRecieved on : \r\nSubject : Lunch?");
  const std::string eml = ReadFile(Out() / "Lunch__1.eml");
  EXPECT_NE(eml.find("\r\n"), std::string::npos);
  EXPECT_EQ(eml.rfind("From - ", 0), std::string::npos);
#ifdef TESSALY_HAVE_GMIME
  EXPECT_EQ(GMimeSubjects(Out() / "Lunch__2.eml", false), std::vector<std::string>{"Lunch?"});
#endif
}

TEST_F(EmlTest, ReadAndUnreadDirectoriesShareTheIndex) {
  AddMail(*inbox, u"a", true);
  AddMail(*inbox, u"b", false);
  AddMail(*inbox, u"c", true);
  AddMail(*inbox, u"d", false);
  Select({&OpenInbox()});
  settings.ReadUnreadSeparated = true;
  settings.PreserveFolderHierarchy = true;
  ASSERT_EQ(Run(), ExportResult::Completed);
  const std::string dir = "archive.pst/Personal Folders/Inbox/";
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{dir + "Read Mails/a_1.eml", dir + "Read Mails/c_3.eml",
                                                         dir + "Unread Mails/b_2.eml", dir + "Unread Mails/d_4.eml"}));
}

TEST_F(EmlTest, SubjectThatCannotBeOpenedFallsBackToTheCompromisedName) {
  AddMail(*inbox, u"taken");
  AddMail(*inbox, u"free");
  // A directory where the first file would go makes its open fail.
  fs::create_directories(Out() / "taken_1.eml");
  Select({&OpenInbox()});
  settings.CompromisedFileName = u"Untitled/../../escape";
  ASSERT_EQ(Run(), ExportResult::Completed);
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"Untitled_.._.._escape_1.eml", "free_2.eml"}));
}

// An EML file holds one message: the second folder's message of the same name gets a file of
// its own rather than being appended where no reader would see it.
TEST_F(EmlTest, FolderOfTheSameNameGetsFilesOfItsOwnWithoutTheTree) {
  AddMail(*inbox, u"same");
  auto& other = store->Root().AddFolder(u"Other", u"IPF.Note");
  AddMail(other, u"same").Set(PR_BODY_W, u"Other body.");
  opened = OpenedStore::ThroughPST(u"C:\\Data\\archive.pst", store);
  Select({&opened->Folder(u"Inbox"), &opened->Folder(u"Other")});
  ASSERT_EQ(Run(), ExportResult::Completed);
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"same_1 (1).eml", "same_1.eml"}));
  EXPECT_NE(ReadFile(Out() / "same_1 (1).eml").find("Other body."), std::string::npos);
  EXPECT_EQ(ReadFile(Out() / "same_1.eml").find("Other body."), std::string::npos);
#ifdef TESSALY_HAVE_GMIME
  EXPECT_EQ(GMimeSubjects(Out() / "same_1.eml", false), std::vector<std::string>{"same"});
#endif
}

TEST_F(EmlTest, CancelDuringTheBatchLeavesTheRestUnwritten) {
  for (const char16_t* subject : {u"one", u"two", u"three"}) AddMail(*inbox, subject);
  Select({&OpenInbox()});
  agent = MailExportAgentFactory::GetMailExportAgent(settings);
  presenter.onMessage = [&](const std::string& message) {
    if (message.find("Subject : one") != std::string::npos) std::thread([&] { agent->Cancel(); }).join();
  };
  ASSERT_EQ(agent->DoExport(&presenter, nullptr, &logger, std::nullopt), ExportResult::Canceled);
  EXPECT_EQ(FilesBelow(Out()), std::vector<std::string>{"one_1.eml"});
}

TEST_F(EmlTest, FileThatCannotGrowFailsEvenWhenTheMessageIsStillBuffered) {
  AddMail(*inbox, u"small");
  // Some 5 KB: the whole message sits in the stream's buffer until it is written out.
  AddMail(*inbox, u"bigger").Set(PR_BODY_W, std::u16string(5000, u'b').c_str());
  AddMail(*inbox, u"after");
  Select({&OpenInbox()});
  const int code = InChildWithFileSizeLimit(2048, [&] {
    const ExportResult result = Run();
    const std::string log = Log();
    int failures = 0;
    if (result != ExportResult::Failed) failures |= 1;
    if (log.find("Converted Items Count : 1\r\n") == std::string::npos) failures |= 2;
    if (log.size() < kFailMessage.size() || log.substr(log.size() - kFailMessage.size()) != kFailMessage) failures |= 4;
    return failures;
  });
  EXPECT_EQ(code, 0);
  // The message that did not fit leaves no cut-off file that would pass for it.
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"small_1.eml"}));
#ifdef TESSALY_HAVE_GMIME
  EXPECT_EQ(GMimeSubjects(Out() / "small_1.eml", false), std::vector<std::string>{"small"});
#endif
}

TEST_F(EmlTest, UnreadableMessageLeavesNoFileAndIsTold) {
  AddMail(*inbox, u"before");
  AddMail(*inbox, u"broken").Faults().FailCall("GetProps", MAPI_E_CALL_FAILED);
  AddMail(*inbox, u"after");
  Select({&OpenInbox()});
  ASSERT_EQ(Run(), ExportResult::Completed);
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"after_3.eml", "before_1.eml"}));
  EXPECT_NE(Log().find("Converted Items Count : 2\r\nItems not converted (could not be read) : 1\r\n"),
            std::string::npos)
      << Log();
}

// A second run into the same folder, flat: no EML file of the first run receives a message.
TEST_F(EmlTest, SecondRunWritesNewFilesBesideTheFirstRunsFiles) {
  AddMail(*inbox, u"same");
  Select({&OpenInbox()});
  ASSERT_EQ(Run(), ExportResult::Completed);
  const std::string first = ReadFile(Out() / "same_1.eml");
  ASSERT_EQ(Run(), ExportResult::Completed);
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"same_1 (1).eml", "same_1.eml"}));
  EXPECT_EQ(ReadFile(Out() / "same_1.eml"), first);
}

}  // namespace
}  // namespace Morwick::testing
