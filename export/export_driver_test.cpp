/*
 * Runs whole exports through the agent and checks the log, the report, the progress calls and the
 * files that come out. The fixture builds one store; a test opens it as a PST file or through a
 * profile, selects folders in the order they are to be exported, and calls Run. Many expectations
 * hold the full output text, so a changed word, line break or order of lines in the driver shows
 * up here.
 */
#include <gtest/gtest.h>

#include <thread>

#include "api/mail_export_agent_factory.h"
#include "export/export_testutil.h"
#include "mapi/address_book_container.h"

namespace Morwick::testing {
namespace {

// A literal length and not the driver's own constant, so that a change of the line's width is
// noticed.
const std::string kDash(100, '-');

// The store has Inbox with two messages, Tasks and Sent with one each, and Old tasks with none,
// which is where the totals in the tests come from.
class DriverTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    store = memory::Store::Create(u"Personal Folders");
    auto& inbox = store->Root().AddFolder(u"Inbox", u"IPF.Note");
    inbox.AddMessage().Set(PR_SUBJECT_W, u"first").Set(PR_SENDER_NAME_W, u"Ann");
    inbox.AddMessage().Set(PR_SUBJECT_W, u"second").Set(PR_SENDER_NAME_W, u"Bob");
    store->Root().AddFolder(u"Tasks", u"IPF.Task").AddMessage().Set(PR_SUBJECT_W, u"a task");
    store->Root().AddFolder(u"Sent", u"IPF.Note").AddMessage().Set(PR_SUBJECT_W, u"sent one");
    store->Root().AddFolder(u"Old tasks", u"IPF.Task");
  }
  void TearDown() override {
    // Released while the base fixture still stands.
    opened.reset();
    ExportTest::TearDown();
  }
  OpenedStore& Open(std::u16string path = u"C:\\Data\\archive.pst") {
    // Replaces the store opened before, so references taken from an earlier Open do not outlive
    // this call.
    opened = OpenedStore::ThroughPST(path, store);
    return *opened;
  }
  // The report lies in the output folder, so a test that lists the files there finds it among
  // them.
  std::u16string ReportPath() const { return Utf16((Out() / "report.txt").native()); }
  std::string Report() const { return ReadFile(Out() / "report.txt"); }

  std::shared_ptr<memory::Store> store;
  std::unique_ptr<OpenedStore> opened;
};

TEST_F(DriverTest, FactoryGivesAnAgentForTheTwoExportedPackingsOnly) {
  // The value 7 is none of the packings named here, and the last case is unset; both must give a
  // null agent just as the combined packing does.
  struct Case {
    std::optional<ExportPackingType> packing;
    bool agent;
  };
  const Case cases[] = {{ExportPackingType::kSeparateAssets, true},
                        {ExportPackingType::kMSEntourageArchive, true},
                        {ExportPackingType::kCombinedAssets, false},
                        {static_cast<ExportPackingType>(7), false},
                        {std::nullopt, false}};
  for (const Case& c : cases) {
    settings.ExportPacking = c.packing;
    EXPECT_EQ(MailExportAgentFactory::GetMailExportAgent(settings) != nullptr, c.agent)
        << static_cast<int>(c.packing.value_or(ExportPackingType(-1)));
  }
}

TEST_F(DriverTest, RunLogsSessionStoreAndFolderLinesAndWritesTheReport) {
  OpenedStore& pst = Open();
  Select({&pst.Folder(u"Inbox"), &pst.Folder(u"Tasks"), &pst.Folder(u"Sent")});
  ASSERT_EQ(Run(ReportPath()), ExportResult::Completed);

  // The hierarchy is not preserved here, so the three folders are saved in the output folder
  // itself and share this line.
  const std::string inboxSaved = "Saved in : " + Out().string() + "\r\n\r\n";
  // The first three lines are the session header and the store header. They appear once, because
  // the three folders come from the same store of the same file.
  const std::vector<std::string> expected = {
      kDash + "\r\n",
      "Converting content from PST File : C:\\Data\\archive.pst\r\n",
      kDash + "\r\n",
      "Folder : Personal Folders\\Inbox [2]\r\n",
      "Converted Items Count : 2\r\n",
      inboxSaved,
      "Folder : Personal Folders\\Tasks [1]\r\n",
      "Converted Items Count : 1\r\n",
      inboxSaved,
      "Folder : Personal Folders\\Sent [1]\r\n",
      "Converted Items Count : 1\r\n",
      inboxSaved,
  };
  EXPECT_EQ(logger.calls, expected);

  const std::string report = Report();
  // The end of the store header and the start of the folder's frame stand next to each other here.
  // The dates are empty because the messages were given none.
  const std::string head = kDash + "\r\nConverting content from PST File.\r\n" + kDash + "\r\n" + "\r\n\r\n" + kDash +
                           "\r\nFolder : Personal Folders\\Inbox [2]\r\n\r\n" + kDash +
                           "\r\n\r\nFrom : Ann\r\nDate : \r\nSubject : first" +
                           "\r\n\r\nFrom : Bob\r\nDate : \r\nSubject : second";
  EXPECT_EQ(report.substr(0, head.size()), head);
  const std::string tail = "\r\n\r\n" + kDash + "\r\nConversion completed successfully." +
                           "\r\nTotal number of items converted : 4\r\n" + kDash;
  // Guards the subtraction below: with a shorter report the unsigned difference would wrap and
  // substr would throw.
  ASSERT_GE(report.size(), tail.size());
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  // The task folder's line is in the report too, with its task after it.
  EXPECT_NE(report.find("Folder : Personal Folders\\Tasks [1]\r\n\r\n" + kDash + "\r\nTask :\r\nSubject : a task"),
            std::string::npos);

  // The first label is set before any folder is entered; its total is 2 + 1 + 1 items.
  EXPECT_EQ(presenter.itemLabels.front(), "Overall : Items [ 0 / 4 ]");
  EXPECT_EQ(presenter.itemLabels.back(), "Overall : Items [ 4 / 4 ]");
  EXPECT_DOUBLE_EQ(presenter.overallValues.back(), 100.0);
  EXPECT_EQ(presenter.folderLabels,
            (std::vector<std::string>{"Overall : Folders [ 1 / 3 ]", "Overall : Folders [ 2 / 3 ]",
                                      "Overall : Folders [ 3 / 3 ]"}));
  EXPECT_EQ(presenter.messages.front(), "\r\n\r\n\t\t\tQuerying Content.");
  // The same text as in the report, without the line breaks that part one message from the next.
  EXPECT_EQ(presenter.messages[1], "From : Ann\r\nDate : \r\nSubject : first");
  EXPECT_EQ(presenter.currentLabels[0], "Converting : Inbox");
  EXPECT_EQ(presenter.currentLabels[1], "Converting : Inbox [ 1 / 2 ] ");
  // The driver sets -1 while it queries the folder; the first of two messages then gives 50.
  EXPECT_EQ(presenter.currentValues[0], -1.0);
  EXPECT_DOUBLE_EQ(presenter.currentValues[1], 50.0);
  EXPECT_EQ(presenter.cancelableSets, 0);
}

// Without a folder there is no session or store header, so the report starts with the line breaks
// of its closing block. The items label is still set once, before the loop over the selection.
TEST_F(DriverTest, EmptySelectionReportsOnlyTheClosingBlock) {
  ASSERT_EQ(Run(ReportPath()), ExportResult::Completed);
  EXPECT_EQ(Report(), "\r\n\r\n" + kDash + "\r\nConversion completed successfully.\r\nTotal number of items converted : 0\r\n" + kDash);
  EXPECT_EQ(presenter.itemLabels, std::vector<std::string>{"Overall : Items [ 0 / 0 ]"});
  EXPECT_TRUE(logger.calls.empty());
}

// The container adds its 5 items to the 2 of Inbox, and one entry to the folder total, but it
// leaves no file and is no failure.
TEST_F(DriverTest, AddressBookContainerIsCountedNotExported) {
  auto& book = store->AddABContainer(u"Contacts");
  (void)book;
  OpenedStore& pst = Open();
  AddressBookContainer container(nullptr, nullptr, nullptr);
  container.ContentCount = 5;
  ContainerItem item(&container);
  // Put before the folder, so the run has to pass over the container and go on instead of ending
  // there.
  settings.ExportItems->push_back(&item);
  Select({&pst.Folder(u"Inbox")});
  ASSERT_EQ(Run(), ExportResult::Completed);
  EXPECT_EQ(presenter.itemLabels.front(), "Overall : Items [ 0 / 7 ]");
  EXPECT_EQ(presenter.folderLabels, std::vector<std::string>{"Overall : Folders [ 1 / 2 ]"});
  EXPECT_EQ(FilesBelow(Out()), std::vector<std::string>{"Inbox.mbox"});
}

TEST_F(DriverTest, NullEntryEndsBothPasses) {
  OpenedStore& pst = Open();
  Select({&pst.Folder(u"Inbox")});
  // Stands between two folders: neither the counting nor the export may get past it, so the total
  // is Inbox's 2 and Sent has no file.
  settings.ExportItems->push_back(nullptr);
  Select({&pst.Folder(u"Sent")});
  ASSERT_EQ(Run(), ExportResult::Completed);
  EXPECT_EQ(presenter.itemLabels.front(), "Overall : Items [ 0 / 2 ]");
  EXPECT_EQ(FilesBelow(Out()), std::vector<std::string>{"Inbox.mbox"});
}

// Each refusal gives one log line and no file, not even the report that was asked for, because the
// settings are checked before the report is opened.
TEST_F(DriverTest, SettingsNoFolderCanBeExportedWithAreRefusedBeforeAnythingIsWritten) {
  OpenedStore& pst = Open();
  Select({&pst.Folder(u"Inbox")});
  struct Case {
    const char* name;
    std::function<void(ExportSettings&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"negative size", [](ExportSettings& s) { s.MaxMBOXSizeInMB = -1; },
       "The MBOX size limit must be 0 (no limit) or a positive number of MB."},
      {"package with EML",
       [](ExportSettings& s) {
         s.ExportPacking = ExportPackingType::kMSEntourageArchive;
         s.MailFormat = MailFormatType::kExportFormatEML;
       },
       "An Entourage archive holds mail in the MBOX format only; choose the MBOX format for it."},
      {"no format", [](ExportSettings& s) { s.MailFormat.reset(); }, "No mail format is set for the export."},
      {"no items", [](ExportSettings& s) { s.ExportItems.reset(); }, "No selection of items is set for the export."},
      {"no output", [](ExportSettings& s) { s.OutputFolderPath.clear(); }, "No output folder is set for the export."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case breaks one setting; the copy restores all of them, so that no case sees the change
    // of another.
    ExportSettings saved = settings;
    // Made while the settings are still good and kept while they change, which shows that the
    // agent checks them at the start of a run and not only when it is made.
    agent = MailExportAgentFactory::GetMailExportAgent(settings);
    c.change(settings);
    logger.calls.clear();
    EXPECT_EQ(agent->DoExport(&presenter, nullptr, &logger, ReportPath()), ExportResult::Failed);
    EXPECT_EQ(logger.calls, std::vector<std::string>{std::string("Conversion aborted due to following error : ") + c.message});
    EXPECT_TRUE(FilesBelow(Out()).empty());
    settings = saved;
  }
  // An unset packing gives no agent; one unset after the agent was made is refused.
  agent = MailExportAgentFactory::GetMailExportAgent(settings);
  // The factory gives no agent for an unset packing, so this refusal can only be reached by
  // clearing it afterwards.
  settings.ExportPacking.reset();
  logger.calls.clear();
  EXPECT_EQ(agent->DoExport(&presenter, nullptr, &logger, std::nullopt), ExportResult::Failed);
  EXPECT_EQ(logger.calls, std::vector<std::string>{"Conversion aborted due to following error : No packing is set for the export."});
}

TEST_F(DriverTest, ReportThatCannotBeCreatedFailsTheRun) {
  OpenedStore& pst = Open();
  Select({&pst.Folder(u"Inbox")});
  // An empty path is not the same as no path: it asks for a report that cannot be created. The
  // second path lies in a directory that does not exist.
  for (const std::u16string& path : {std::u16string(), Utf16((Out() / "missing" / "report.txt").native())}) {
    EXPECT_EQ(Run(path), ExportResult::Failed);
    // The one line is the refusal itself, so no session header was logged and no folder was begun.
    ASSERT_EQ(logger.calls.size(), 1u);
    // Only the start of the line is compared, since what follows the prefix differs between the
    // two paths.
    EXPECT_EQ(logger.calls[0].rfind("Conversion aborted due to following error : The conversion report file could not be created: ", 0), 0u)
        << logger.calls[0];
    EXPECT_TRUE(FilesBelow(Out()).empty());
    logger.calls.clear();
  }
}

// The limit is the file system's: 4,096 bytes a path. A deep tree below it is exported, its
// deepest levels under shorter names when the whole path would not fit; a tree that cannot fit
// however short its names is refused before anything is written.
TEST_F(DriverTest, PathTestRefusesOnlyTreesPastTheFileSystemsLimit) {
  // With its separator a level takes 61 bytes. Three levels need 183; 65 need 3,965, which leaves
  // 131 for the output folder, the directories above them and the file name; 80 need 4,880 and are
  // past the limit.
  const std::u16string name(60, u'n');
  settings.PreserveFolderHierarchy = true;
  struct Case {
    int levels;
    bool refused;
  };
  for (const Case c : {Case{3, false}, Case{65, false}, Case{80, true}}) {
    SCOPED_TRACE(c.levels);
    auto store = memory::Store::Create(u"Personal Folders");
    memory::Folder* level = &store->Root();
    for (int i = 0; i < c.levels; ++i) level = &level->AddFolder(name, u"IPF.Note");
    level->AddMessage().Set(PR_SUBJECT_W, u"deep").Set(PR_MESSAGE_CLASS_W, u"IPM.Note");
    // The local store hides the fixture's member of the same name, and Open reads the member.
    this->store = store;
    OpenedStore& pst = Open();
    std::u16string path = name;
    // Starts at 1 because the path already holds the first level.
    for (int i = 1; i < c.levels; ++i) path += u"\\" + name;
    settings.ExportItems->clear();
    Select({&pst.Folder(path)});
    logger.calls.clear();
    const ExportResult result = Run();
    if (c.refused) {
      EXPECT_EQ(result, ExportResult::Failed);
      // The heading, the path that is too long and the advice are logged as three calls, so the
      // path is in the second.
      ASSERT_EQ(logger.calls.size(), 3u);
      EXPECT_EQ(logger.calls[1].rfind("Following folder path is too long: ", 0), 0u);
      EXPECT_TRUE(FilesBelow(Out()).empty());
    } else {
      EXPECT_EQ(result, ExportResult::Completed);
      const std::vector<std::string> files = FilesBelow(Out());
      ASSERT_EQ(files.size(), 1u);
      EXPECT_LT(files[0].size() + Out().native().size(), 4096u);
      bool logged = false;
      for (const std::string& call : logger.calls)
        logged = logged || call.rfind("Directory name shortened to fit the path limit : ", 0) == 0;
      // Three levels fit as they are and must not be reported as shortened; only the middle case
      // is.
      EXPECT_EQ(logged, c.levels == 65);
    }
    // Emptied for the next case, which expects to find just its own file.
    fs::remove_all(Out());
    fs::create_directories(Out());
    opened.reset();
  }
}

TEST_F(DriverTest, FailureInTheFirstFolderStopsTheRunAndTheReportStillCloses) {
  OpenedStore& pst = Open();
  settings.ReadUnreadSeparated = true;
  // A file where the folder's "Read Mails" directory would go.
  WriteFile(Out() / "Read Mails", "in the way");
  Select({&pst.Folder(u"Inbox"), &pst.Folder(u"Sent")});
  ASSERT_EQ(Run(ReportPath()), ExportResult::Failed);
  // Three header lines, the folder line and the error; a sixth would mean that the run had gone on
  // to Sent.
  ASSERT_EQ(logger.calls.size(), 5u);
  EXPECT_EQ(logger.calls[3], "Folder : Personal Folders\\Inbox [2]\r\n");
  EXPECT_EQ(logger.calls[4].rfind("Conversion aborted due to following error : ", 0), 0u) << logger.calls[4];
  EXPECT_NE(logger.calls[4].find("Read Mails"), std::string::npos) << logger.calls[4];
  // The report tells what the log tells: the run failed, and why.
  const std::string report = Report();
  const std::string tail = "\r\nTotal number of items converted : 0\r\n" + kDash;
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  // The reason stands in the report exactly as it was logged, between the line that tells of the
  // failure and the total.
  EXPECT_NE(report.find(kDash + "\r\nConversion failed.\r\n" + logger.calls[4] + tail), std::string::npos) << report;
  EXPECT_EQ(report.find("completed successfully"), std::string::npos);
  // The second folder was never begun, so its header is not in the report either.
  EXPECT_EQ(report.find("Sent"), std::string::npos);
}

TEST_F(DriverTest, StoresMetAgainGetANewDirectoryAndDashLines) {
  auto other = memory::Store::Create(u"Personal Folders");
  // Has the same store and folder names as the first file, so only the file name keeps the two
  // trees apart.
  other->Root().AddFolder(u"Inbox", u"IPF.Note").AddMessage().Set(PR_SUBJECT_W, u"from B");
  OpenedStore& a = Open(u"C:\\Data\\a.pst");
  auto b = OpenedStore::ThroughPST(u"C:\\Data\\b.pst", other);
  settings.PreserveFolderHierarchy = true;
  // The first file is met again after the second, and that counts as new although it was exported
  // before.
  Select({&a.Folder(u"Inbox"), &b->Folder(u"Inbox"), &a.Folder(u"Sent")});
  ASSERT_EQ(Run(), ExportResult::Completed);
  // Each of the three changes of file writes two dash lines, one for the session and one for the
  // store.
  EXPECT_EQ(std::count(logger.calls.begin(), logger.calls.end(), kDash + "\r\n"), 6);
  // When a.pst is met again its directory is already there, so Sent goes to "a.pst (1)".
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"a.pst (1)/Personal Folders/Sent/Sent.mbox",
                                                         "a.pst/Personal Folders/Inbox/Inbox.mbox",
                                                         "b.pst/Personal Folders/Inbox/Inbox.mbox"}));
  b.reset();
}

// A store's first folder may make no directory (an empty task folder); the fresh directory of a run
// into a used folder is still chosen, at the first tree made, so that the first run's files
// get nothing of the second.
TEST_F(DriverTest, StoreMetFirstInAFolderWithoutFilesStillGetsAFreshDirectory) {
  OpenedStore& pst = Open();
  settings.PreserveFolderHierarchy = true;
  // Old tasks comes first and makes no directory, so the choice of a fresh one must stay pending
  // until Inbox.
  Select({&pst.Folder(u"Old tasks"), &pst.Folder(u"Inbox")});
  ASSERT_EQ(Run(), ExportResult::Completed);
  const std::string first = ReadFile(Out() / "archive.pst/Personal Folders/Inbox/Inbox.mbox");
  ASSERT_EQ(Run(), ExportResult::Completed);
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"archive.pst (1)/Personal Folders/Inbox/Inbox.mbox",
                                                         "archive.pst/Personal Folders/Inbox/Inbox.mbox"}));
  // The second run wrote to its own directory, so the file of the first has the same bytes as
  // before.
  EXPECT_EQ(ReadFile(Out() / "archive.pst/Personal Folders/Inbox/Inbox.mbox"), first);
}

TEST_F(DriverTest, ContentFromAProfileSessionIsHeadedOutlook) {
  opened = OpenedStore::ThroughProfile("Outlook", store);
  Select({&opened->Folder(u"Inbox")});
  ASSERT_EQ(Run(ReportPath()), ExportResult::Completed);
  // The first call is the dash line, so the source stands in the second.
  EXPECT_EQ(logger.calls[1], "Converting content from Outlook\r\n");
  EXPECT_EQ(Report().substr(0, 102 + 33), kDash + "\r\nConverting content from Outlook\r\n");
}

TEST_F(DriverTest, CancelBeforeTheRunIsForgottenAndCancelDuringTheSecondFolderEndsIt) {
  OpenedStore& pst = Open();
  Select({&pst.Folder(u"Inbox"), &pst.Folder(u"Sent")});
  agent = MailExportAgentFactory::GetMailExportAgent(settings);
  // Comes before DoExport, whose reset clears the flag, so the run below still completes.
  agent->Cancel();
  EXPECT_EQ(agent->DoExport(&presenter, nullptr, &logger, std::nullopt), ExportResult::Completed);

  presenter.onMessage = [&](const std::string& message) {
    // Cancels from another thread, as a user interface might. The join makes sure the flag is set
    // before the presenter returns to the export.
    if (message.find("sent one") != std::string::npos) std::thread([&] { agent->Cancel(); }).join();
  };
  // The files of the first run are removed, so the count of messages at the end covers the second
  // run alone.
  fs::remove_all(Out() / "Inbox.mbox");
  fs::remove_all(Out() / "Sent.mbox");
  EXPECT_EQ(agent->DoExport(&presenter, nullptr, &logger, ReportPath()), ExportResult::Canceled);
  const std::string report = Report();
  // The message being converted at the cancel is still finished: 2 from Inbox and 1 from Sent make
  // 3.
  const std::string tail = "\r\nOperation cancelled.\r\nTotal number of items converted : 3\r\n" + kDash;
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  EXPECT_EQ(CountMboxMessages(Out() / "Sent.mbox"), 1);
}

TEST_F(DriverTest, MissingOutputFolderFailsTheFolderWithTheReason) {
  OpenedStore& pst = Open();
  Select({&pst.Folder(u"Inbox")});
  // Tried with and without the folder hierarchy; both must end with the same reason.
  for (bool tree : {false, true}) {
    SCOPED_TRACE(tree);
    settings.PreserveFolderHierarchy = tree;
    settings.OutputFolderPath = Utf16((Out() / "missing").native());
    logger.calls.clear();
    ASSERT_EQ(Run(), ExportResult::Failed);
    EXPECT_EQ(logger.calls.back(),
              "Conversion aborted due to following error : The output folder does not exist: " + (Out() / "missing").string());
    // The run must not make the missing folder itself.
    EXPECT_FALSE(fs::exists(Out() / "missing"));
  }
}

TEST_F(DriverTest, ReportIsUtf8WithoutByteOrderMark) {
  store->Root().AddFolder(u"Пошта €", u"IPF.Note").AddMessage().Set(PR_SUBJECT_W, u"Привіт").Set(PR_SENDER_NAME_W, u"Олена");
  OpenedStore& pst = Open();
  Select({&pst.Folder(u"Пошта €")});
  ASSERT_EQ(Run(ReportPath()), ExportResult::Completed);
  const std::string report = Report();
  // The dash line is at position 0, so nothing, a byte order mark included, comes before it.
  EXPECT_EQ(report.rfind(kDash, 0), 0u);
  EXPECT_NE(report.find("Folder : Personal Folders\\Пошта € [1]\r\n"), std::string::npos);
  EXPECT_NE(report.find("\r\n\r\nFrom : Олена\r\nDate : \r\nSubject : Привіт"), std::string::npos);
  // The folder's name is used for its file unchanged, with the Cyrillic letters and the euro sign.
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"report.txt", "Пошта €.mbox"}));
}

}  // namespace
}  // namespace Morwick::testing
