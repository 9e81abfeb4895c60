/*
 * Runs mail exports over stores built in memory and checks the files, log, report and progress
 * they leave. A typical test fills the store, opens it, selects folders and starts the run; the
 * settings belong to the fixture, so a second run in the same test keeps what the first was given
 * unless the test changes it. The cases cover layout and naming, read and unread files, splitting
 * at the size limit, the package form, cancelling, and what stays in the files when a read or
 * write fails. One test calls the size check alone, without an export.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "api/mail_export_agent_factory.h"
#include "export/export_testutil.h"
#include "export/mail_export_steps.h"
#include "resources/package_parts.h"

namespace Morwick::testing {
namespace {

// The length is passed along, so a zero byte inside a part does not cut the string short.
std::string PartBytes(Resources::PackagePart part) {
  const auto bytes = Resources::PackagePartBytes(part);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Starts each test with a store that has one mail folder. `inbox` points into `store`, so a test
// that replaces the store must set `inbox` anew as well.
class MboxTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    store = memory::Store::Create(u"Personal Folders");
    inbox = &store->Root().AddFolder(u"Inbox", u"IPF.Note");
  }
  void TearDown() override {
    // Let go here because, as a member, it would otherwise outlive the base class's teardown.
    opened.reset();
    ExportTest::TearDown();
  }
  // The body has a line beginning with "From ", which in an MBOX file could pass for the start of
  // another message. The message is returned so that a test can go on to set its size or body, or
  // add an attachment.
  memory::Message& AddMail(memory::Folder& folder, const char16_t* subject, bool read = true) {
    return folder.AddMessage()
        .Set(PR_SUBJECT_W, subject)
        .Set(PR_SENDER_NAME_W, u"Ann")
        .Set(PR_MESSAGE_FLAGS, read ? MSGFLAG_READ : 0u)
        .Set(PR_BODY_W, u"Hello there.\r\nFrom the start of a line.");
  }
  // The reference, and folders taken through it, hold until `opened` is replaced or reset. The new
  // store is opened before the old one is let go, unless the test resets `opened` first.
  OpenedStore& Open() {
    opened = OpenedStore::ThroughPST(u"C:\\Data\\archive.pst", store);
    return *opened;
  }

  std::shared_ptr<memory::Store> store;
  memory::Folder* inbox = nullptr;
  std::unique_ptr<OpenedStore> opened;
};

TEST_F(MboxTest, LayoutWithAndWithoutTheFolderTree) {
  AddMail(*inbox, u"one");
  // Colon and slash cannot stay in the file name: both become underscores, giving "Work_ 2024_Q1".
  auto& work = inbox->AddFolder(u"Work: 2024/Q1", u"IPF.Note");
  AddMail(work, u"two");
  AddMail(work, u"three");
  OpenedStore& pst = Open();
  Select({&pst.Folder(u"Inbox"), &pst.Folder(u"Inbox\\Work: 2024/Q1")});

  ASSERT_EQ(Run(), ExportResult::Completed);
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"Inbox.mbox", "Work_ 2024_Q1.mbox"}));
  EXPECT_EQ(CountMboxMessages(Out() / "Work_ 2024_Q1.mbox"), 2);

  // Both files of the first run are removed, so the next listing shows the second run alone.
  fs::remove_all(Out() / "Inbox.mbox");
  fs::remove_all(Out() / "Work_ 2024_Q1.mbox");
  settings.PreserveFolderHierarchy = true;
  ASSERT_EQ(Run(), ExportResult::Completed);
  EXPECT_EQ(FilesBelow(Out()),
            (std::vector<std::string>{"archive.pst/Personal Folders/Inbox/Inbox.mbox",
                                      "archive.pst/Personal Folders/Inbox/Work_ 2024_Q1/Work_ 2024_Q1.mbox"}));
  // The log names the folder's directory and not the MBOX file in it, and a blank line ends the
  // folder's part.
  EXPECT_NE(Log().find("Saved in : " + (Out() / "archive.pst/Personal Folders/Inbox/Work_ 2024_Q1").string() + "\r\n\r\n"),
            std::string::npos);
  // The same PST again into the same output: a new PST directory, the store inside it plain.
  ASSERT_EQ(Run(), ExportResult::Completed);
  EXPECT_TRUE(fs::exists(Out() / "archive.pst (1)/Personal Folders/Inbox/Work_ 2024_Q1/Work_ 2024_Q1.mbox"));
#ifdef TESSALY_HAVE_GMIME
  EXPECT_EQ(GMimeSubjects(Out() / "archive.pst (1)/Personal Folders/Inbox/Work_ 2024_Q1/Work_ 2024_Q1.mbox", true),
            (std::vector<std::string>{"two", "three"}));
#endif
}

TEST_F(MboxTest, TwoStoresOfOneNameInOneSessionGetNumberedDirectories) {
  auto second = memory::Store::Create(u"Personal Folders");
  AddMail(second->Root().AddFolder(u"Inbox", u"IPF.Note"), u"b");
  AddMail(*inbox, u"a");
  ASSERT_EQ(memory::CreateProfile("Outlook", {store, second}, false), S_OK);
  Session session;
  session.LogOn(0, u"Outlook", std::nullopt, SessionLogonFlags::kNone);
  ASSERT_EQ(session.GetStoresList().size(), 2u);
  std::vector<std::unique_ptr<MAPIFolder>> roots, inboxes;
  for (const auto& opened : session.GetStoresList()) {
    opened->Open(0);
    roots.push_back(opened->GetSubTreeFolder());
    for (auto& child : roots.back()->GetFolders()) inboxes.push_back(std::move(child));
  }
  settings.PreserveFolderHierarchy = true;
  // The first store comes back after the second and does not return to its earlier directory:
  // three selections from two stores give three directories.
  Select({inboxes[0].get(), inboxes[1].get(), inboxes[0].get()});
  ASSERT_EQ(Run(), ExportResult::Completed);
  // The names stand in byte order, where a space sorts before a slash, so the numbered directories
  // come ahead of the plain one.
  EXPECT_EQ(FilesBelow(Out()),
            (std::vector<std::string>{"Personal Folders (1)/Inbox/Inbox.mbox", "Personal Folders (2)/Inbox/Inbox.mbox",
                                      "Personal Folders/Inbox/Inbox.mbox"}));
  // The folders are let go before the session they came from logs off, the inboxes ahead of their
  // roots.
  inboxes.clear();
  roots.clear();
  session.Logoff(0, SessionLogoffFlags::kNone);
}

TEST_F(MboxTest, NamesMadeOfDotsStayInsideTheOutputFolder) {
  store->Set(PR_DISPLAY_NAME_W, u"..");
  AddMail(inbox->AddFolder(u"..", u"IPF.Note").AddFolder(u".", u"IPF.Note"), u"deep");
  opened = OpenedStore::ThroughPST(u"C:\\Data\\..", store);
  settings.PreserveFolderHierarchy = true;
  Select({&opened->Folder(u"Inbox\\..\\.")});
  ASSERT_EQ(Run(), ExportResult::Completed);
  // From the left these are the PST, the store, Inbox, the folder ".." and the folder "."; as
  // directories, names made of dots get an underscore for each dot. The file keeps its dot, since
  // "." followed by ".mbox" is an ordinary file name.
  EXPECT_EQ(FilesBelow(Out()), std::vector<std::string>{"__/__/Inbox/__/_/..mbox"});
}

TEST_F(MboxTest, ReadAndUnreadMessagesGoToSeparateFiles) {
  AddMail(*inbox, u"read 1", true);
  AddMail(*inbox, u"unread 1", false);
  AddMail(*inbox, u"read 2", true);
  AddMail(*inbox, u"unread 2", false);
  AddMail(*inbox, u"unread 3", false);
  OpenedStore& pst = Open();
  settings.ReadUnreadSeparated = true;
  Select({&pst.Folder(u"Inbox")});
  ASSERT_EQ(Run(), ExportResult::Completed);
  // Directory and file are both named for the read state; the folder's own name does not appear
  // without the folder tree.
  EXPECT_EQ(FilesBelow(Out()),
            (std::vector<std::string>{"Read Mails/Read Mails.mbox", "Unread Mails/Unread Mails.mbox"}));
  EXPECT_EQ(CountMboxMessages(Out() / "Read Mails/Read Mails.mbox"), 2);
  EXPECT_EQ(CountMboxMessages(Out() / "Unread Mails/Unread Mails.mbox"), 3);
  const std::string unread = ReadFile(Out() / "Unread Mails/Unread Mails.mbox");
  // Counts alone would not show a read and an unread mail that had changed places, so the subjects
  // are looked for as well.
  EXPECT_EQ(unread.find("Subject: read 1"), std::string::npos);
  EXPECT_EQ(unread.find("Subject: read 2"), std::string::npos);
  EXPECT_NE(unread.find("Subject: unread 2"), std::string::npos);
#ifdef TESSALY_HAVE_GMIME
  EXPECT_EQ(GMimeSubjects(Out() / "Unread Mails/Unread Mails.mbox", true),
            (std::vector<std::string>{"unread 1", "unread 2", "unread 3"}));
#endif
}

TEST_F(MboxTest, FilesAreSplitBeforeAMessageWhoseEstimateWouldPassTheLimit) {
  struct Case {
    std::uint32_t storedSize;
    std::vector<std::string> files;
  };
  // The first message fills the file to some 595,000 bytes; 1.4 x 320,000 stays below 1 MiB
  // then, 1.4 x 330,000 passes it.
  const Case cases[] = {{320000, {"Inbox.mbox"}}, {330000, {"Inbox_Part_0.mbox", "Inbox_Part_1.mbox"}}};
  // The stored size of 1000 is far below the real body on purpose. A message about to be written
  // is judged by its stored size, at 1.4 times, while those already in the file count by the
  // position they brought it to.
  AddMail(*inbox, u"filler").Set(PR_BODY_W, std::u16string(595000, u'x').c_str()).Set(PR_MESSAGE_SIZE, 1000u);
  AddMail(*inbox, u"sized");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedSize);
    inbox->MessageAt(1).Set(PR_MESSAGE_SIZE, c.storedSize);
    for (const auto& name : FilesBelow(Out())) fs::remove(Out() / name);
    opened.reset();
    OpenedStore& pst = Open();
    // The selection of the case before was made from the store just closed, so it must not be
    // carried into this run.
    settings.ExportItems->clear();
    settings.MaxMBOXSizeInMB = 1;
    Select({&pst.Folder(u"Inbox")});
    ASSERT_EQ(Run(), ExportResult::Completed);
    EXPECT_EQ(FilesBelow(Out()), c.files);
    // Where the second message starts in the first file. After a split that file holds the filler
    // alone, and the value is not used.
    const std::size_t filled = ReadFile(Out() / c.files.front()).find("\nFrom - ", 1);
    EXPECT_EQ(CountMboxMessages(Out() / c.files.front()), c.files.size() == 1 ? 2 : 1);
    if (c.files.size() == 1) {
      // 1 MiB less 1.4 x 330,000 is 586,576. The filler has to reach past that, or the larger case
      // would have no reason to split.
      EXPECT_GT(filled, 586576u);
    }
    EXPECT_EQ(CountMboxMessages(Out() / c.files.back()), c.files.size() == 1 ? 2 : 1);
  }
}

TEST_F(MboxTest, OversizedMessagesEachStartAPartAndNoLimitNeverSplits) {
  AddMail(*inbox, u"big 1").Set(PR_MESSAGE_SIZE, 2000000u);
  AddMail(*inbox, u"big 2").Set(PR_MESSAGE_SIZE, 2000000u);
  OpenedStore& pst = Open();
  Select({&pst.Folder(u"Inbox")});
  settings.MaxMBOXSizeInMB = 1;
  ASSERT_EQ(Run(), ExportResult::Completed);
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"Inbox_Part_0.mbox", "Inbox_Part_1.mbox", "Inbox_Part_2.mbox"}));
  // 1.4 x 2,000,000 is 2,800,000 and passes 1 MiB even in an empty file, so the first mail already
  // causes a split. The empty file becomes part 0 and each mail lands in a part of its own after
  // it.
  EXPECT_EQ(ReadFile(Out() / "Inbox_Part_0.mbox"), "");
  EXPECT_EQ(CountMboxMessages(Out() / "Inbox_Part_1.mbox"), 1);
  EXPECT_EQ(CountMboxMessages(Out() / "Inbox_Part_2.mbox"), 1);

  // The parts that run left are that run's file: the next run starts a file of its own.
  ASSERT_EQ(Run(), ExportResult::Completed);
  // The first split renamed Inbox.mbox to part 0, so the plain name is free on disk; the name
  // counts as taken because its part 0 exists. The number goes to the base name, ahead of the part
  // suffix.
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"Inbox (1)_Part_0.mbox", "Inbox (1)_Part_1.mbox",
                                                         "Inbox (1)_Part_2.mbox", "Inbox_Part_0.mbox",
                                                         "Inbox_Part_1.mbox", "Inbox_Part_2.mbox"}));
  // Still one message: the second run appended nothing to the older part.
  EXPECT_EQ(CountMboxMessages(Out() / "Inbox_Part_1.mbox"), 1);

  for (const auto& name : FilesBelow(Out())) fs::remove(Out() / name);
  // A limit of 0 turns splitting off, whatever sizes the store gives.
  settings.MaxMBOXSizeInMB = 0;
  ASSERT_EQ(Run(), ExportResult::Completed);
  EXPECT_EQ(FilesBelow(Out()), std::vector<std::string>{"Inbox.mbox"});
  EXPECT_EQ(CountMboxMessages(Out() / "Inbox.mbox"), 2);
}

TEST(MboxSizeLimit, CountsPositionsAndLimitsPastTwoGibibytes) {
  constexpr std::int64_t kMiB = 1048576;
  EXPECT_FALSE(detail::PassesSizeLimit(320000, 600000, kMiB));
  EXPECT_TRUE(detail::PassesSizeLimit(330000, 600000, kMiB));
  // The stored size is below the limit, but its estimate of 1,120,000 is not, so a message can
  // pass the limit in an empty file.
  EXPECT_TRUE(detail::PassesSizeLimit(800000, 0, kMiB));
  // The shift is done in std::streamoff because 3 << 30 does not fit a 32-bit int.
  EXPECT_FALSE(detail::PassesSizeLimit(1000, std::streamoff(3) << 30, 4096 * kMiB));
  // 3072 MiB is exactly 3 GiB, so the file already stands at the limit and the estimated 1400
  // bytes take it over.
  EXPECT_TRUE(detail::PassesSizeLimit(1000, std::streamoff(3) << 30, 3072 * kMiB));
  // A stream that failed has no position; the message alone is measured.
  EXPECT_FALSE(detail::PassesSizeLimit(1000, -1, kMiB));
}

TEST_F(MboxTest, FolderLongerThanABatchIsReadWhole) {
  for (int i = 0; i < 250; ++i) AddMail(*inbox, (u"message " + Utf16(std::to_string(i))).c_str(), i % 3 != 0);
  OpenedStore& pst = Open();
  settings.ReadUnreadSeparated = true;
  Select({&pst.Folder(u"Inbox")});
  ASSERT_EQ(Run(), ExportResult::Completed);
  // Mails whose number divides by 3 are unread: 0, 3 and so on to 249 make 84, which leaves 166
  // read.
  EXPECT_EQ(CountMboxMessages(Out() / "Read Mails/Read Mails.mbox"), 166);
  EXPECT_EQ(CountMboxMessages(Out() / "Unread Mails/Unread Mails.mbox"), 84);
  // The label counts from 1 while the item is in work, so the last one shows the full count.
  EXPECT_EQ(presenter.currentLabels.back(), "Converting : Inbox [ 250 / 250 ] ");
  EXPECT_DOUBLE_EQ(presenter.currentValues.back(), 100.0);
  EXPECT_DOUBLE_EQ(presenter.overallValues.back(), 100.0);
}

TEST_F(MboxTest, EmptyFolderStillGetsItsFile) {
  OpenedStore& pst = Open();
  Select({&pst.Folder(u"Inbox")});
  ASSERT_EQ(Run(), ExportResult::Completed);
  EXPECT_EQ(FilesBelow(Out()), std::vector<std::string>{"Inbox.mbox"});
  EXPECT_EQ(ReadFile(Out() / "Inbox.mbox"), "");
  // Checked by position: the count has to be the fifth call to the logger, so another log call
  // ahead of it would move this index.
  EXPECT_EQ(logger.calls[4], "Converted Items Count : 0\r\n");
}

TEST_F(MboxTest, CancelFromAnotherThreadFinishesTheCurrentMessageOnly) {
  for (const char16_t* subject : {u"first", u"second", u"third", u"fourth"}) AddMail(*inbox, subject);
  OpenedStore& pst = Open();
  Select({&pst.Folder(u"Inbox")});
  // Made here and not left to the run helper, because the callback below needs the agent to cancel
  // it.
  agent = MailExportAgentFactory::GetMailExportAgent(settings);
  presenter.onMessage = [&](const std::string& message) {
    // Joined at once, so Cancel has returned before the export goes on from the second mail's
    // progress message. That mail still reaches the file and the third does not, hence the count
    // of 2.
    if (message.find("Subject : second") != std::string::npos) std::thread([&] { agent->Cancel(); }).join();
  };
  ASSERT_EQ(agent->DoExport(&presenter, nullptr, &logger, std::nullopt), ExportResult::Canceled);
  EXPECT_EQ(CountMboxMessages(Out() / "Inbox.mbox"), 2);
  EXPECT_NE(Log().find("Converted Items Count : 2\r\n"), std::string::npos);
  // A cancelled run is not a failed one, so the log must not carry the failure text.
  EXPECT_EQ(Log().find(kFailMessage), std::string::npos);
}

TEST_F(MboxTest, EntouragePackageHoldsTheDescriptionsAndACompanionPerFileAndNeverSplits) {
  AddMail(*inbox, u"one").Set(PR_MESSAGE_SIZE, 5000000u);
  AddMail(*inbox, u"two").Set(PR_MESSAGE_SIZE, 5000000u);
  AddMail(inbox->AddFolder(u"Sub", u"IPF.Note"), u"three", false);
  store->Root().AddFolder(u"Tasks", u"IPF.Task");
  OpenedStore& pst = Open();
  settings.ExportPacking = ExportPackingType::kMSEntourageArchive;
  settings.PreserveFolderHierarchy = true;
  // With this limit a mail of 5,000,000 stored bytes would start a new part, but a package is
  // written without a limit and keeps both mails in one file.
  settings.MaxMBOXSizeInMB = 1;
  Select({&pst.Folder(u"Inbox"), &pst.Folder(u"Inbox\\Sub"), &pst.Folder(u"Tasks")});
  ASSERT_EQ(Run(), ExportResult::Completed);
  const std::string inboxDir = "Mail/archive.pst/Personal Folders/Inbox/";
  // Each MBOX file has a companion beside it with "._" in front of its name. The task folder was
  // selected too and leaves no file.
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"Archive.xml", "Contents/Info.plist", "Contents/PkgInfo",
                                                         inboxDir + "._Inbox.mbox", inboxDir + "Inbox.mbox",
                                                         inboxDir + "Sub/._Sub.mbox", inboxDir + "Sub/Sub.mbox"}));
  EXPECT_EQ(ReadFile(Out() / "Archive.xml"), PartBytes(Resources::PackagePart::kArchiveXml));
  EXPECT_EQ(ReadFile(Out() / "Contents/Info.plist"), PartBytes(Resources::PackagePart::kInfoPlist));
  EXPECT_EQ(ReadFile(Out() / "Contents/PkgInfo"), "rge OPIM");
  EXPECT_EQ(ReadFile(Out() / (inboxDir + "._Inbox.mbox")), PartBytes(Resources::PackagePart::kMboxCompanion));
  EXPECT_EQ(ReadFile(Out() / (inboxDir + "Sub/._Sub.mbox")), PartBytes(Resources::PackagePart::kMboxCompanion));
  EXPECT_EQ(CountMboxMessages(Out() / (inboxDir + "Inbox.mbox")), 2);

  // A second run overwrites the package files; a package with only a task folder still has them.
  WriteFile(Out() / "Archive.xml", "stale and longer than the part it replaces .................................");
  settings.ExportItems->clear();
  Select({&pst.Folder(u"Tasks")});
  ASSERT_EQ(Run(), ExportResult::Completed);
  // The whole file is compared, so nothing of the stale text may remain behind the new bytes.
  EXPECT_EQ(ReadFile(Out() / "Archive.xml"), PartBytes(Resources::PackagePart::kArchiveXml));
}

TEST_F(MboxTest, PackageTurnsMergingOffInTheHostsSettings) {
  store->Root().AddFolder(u"Contacts", u"IPF.Contact");
  store->Root().AddFolder(u"Calendar", u"IPF.Appointment");
  OpenedStore& pst = Open();
  settings.MergeContacts = true;
  settings.MergeCalendarEvents = true;
  Select({&pst.Folder(u"Contacts"), &pst.Folder(u"Calendar")});
  ASSERT_EQ(Run(), ExportResult::Completed);
  // The same flags after a run with the packing the fixture starts with: that run leaves them on.
  EXPECT_TRUE(settings.MergeContacts);
  EXPECT_TRUE(settings.MergeCalendarEvents);
  settings.ExportPacking = ExportPackingType::kMSEntourageArchive;
  ASSERT_EQ(Run(), ExportResult::Completed);
  // The run changes the settings object it was given, so a host that wants merging in a later
  // export has to turn both flags on again.
  EXPECT_FALSE(settings.MergeContacts);
  EXPECT_FALSE(settings.MergeCalendarEvents);
}

TEST_F(MboxTest, ReadAndUnreadFilesInThePackageHaveTheirCompanions) {
  AddMail(*inbox, u"seen", true);
  AddMail(*inbox, u"new", false);
  OpenedStore& pst = Open();
  settings.ExportPacking = ExportPackingType::kMSEntourageArchive;
  settings.ReadUnreadSeparated = true;
  Select({&pst.Folder(u"Inbox")});
  ASSERT_EQ(Run(), ExportResult::Completed);
  // Listed from the Mail directory down, so the package's own description files stay out of the
  // comparison.
  EXPECT_EQ(FilesBelow(Out() / "Mail"),
            (std::vector<std::string>{"Read Mails/._Read Mails.mbox", "Read Mails/Read Mails.mbox",
                                      "Unread Mails/._Unread Mails.mbox", "Unread Mails/Unread Mails.mbox"}));
}

TEST_F(MboxTest, FileThatCannotGrowFailsTheRunAndKeepsWhatWasWritten) {
  AddMail(*inbox, u"small");
  auto& big = store->Root().AddFolder(u"Big", u"IPF.Note");
  // 300,000 bytes cannot fit under the limit of 65,536 set below, so this mail fails partway while
  // the small one before it fits.
  AddMail(big, u"huge").AddAttachment(u"blob.bin", Bytes(300000, 0x41));
  AddMail(big, u"after");
  OpenedStore& pst = Open();
  Select({&pst.Folder(u"Inbox"), &pst.Folder(u"Big")});
  const int code = InChildWithFileSizeLimit(64 * 1024, [&] {
    const ExportResult result = Run();
    const std::string log = Log();
    // Several checks come back in one number, a bit for each: 1 for the result, 2 for the count
    // and 4 for the end of the log. A code of 5 would mean a wrong result and a wrong last line.
    int failures = 0;
    if (result != ExportResult::Failed) failures |= 1;
    // The 0 is the second folder's, whose first mail is the one that does not fit.
    if (log.find("Converted Items Count : 0\r\n") == std::string::npos) failures |= 2;
    // The size is tested first, since the subtraction would wrap around on a log shorter than the
    // failure text.
    if (log.size() < kFailMessage.size() || log.substr(log.size() - kFailMessage.size()) != kFailMessage) failures |= 4;
    return failures;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(CountMboxMessages(Out() / "Inbox.mbox"), 1);
  // What the failed write left of "huge" is cut off: the file splits into whole messages.
  EXPECT_EQ(ReadFile(Out() / "Big.mbox"), "");
#ifdef TESSALY_HAVE_GMIME
  EXPECT_EQ(GMimeSubjects(Out() / "Inbox.mbox", true), std::vector<std::string>{"small"});
#endif
}

// Messages are collected before they reach the file: the limit that cuts a folder short must
// still fail the message that does not fit, with the count of those before it, which the file
// holds whole; in separate read and unread files too, and when the message that does not fit
// is larger than all that is collected at once.
TEST_F(MboxTest, FileThatFillsUpHoldsExactlyTheMessagesTheLogCounts) {
  struct Case {
    const char* name;
    bool separated;
    int bigAt;  // the message with a large attachment, or -1
    std::uint64_t limit;
    int expected;  // the messages before the big one, or -1 when the limit decides
  };
  // Forty bodies of 3000 characters come to 120,000, past 64 KiB in one file. Separated, the 26
  // read mails alone still come to 78,000, so the limit cuts that case short as well.
  const Case cases[] = {
      {"one file", false, -1, 64 * 1024, -1},
      {"read and unread files", true, -1, 64 * 1024, -1},
      {"a message larger than the buffer", false, 5, 512 * 1024, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Out());
    fs::create_directories(Out());
    settings.ExportItems->clear();
    // Files, selection and store all start anew, so that neither the counts nor the file names of
    // one case reach the next.
    items.clear();
    opened.reset();
    store = memory::Store::Create(u"Personal Folders");
    inbox = &store->Root().AddFolder(u"Inbox", u"IPF.Note");
    for (int i = 0; i < 40; ++i) {
      auto& mail = AddMail(*inbox, (u"note " + std::u16string(1, static_cast<char16_t>(u'A' + i))).c_str(), i % 3 != 0)
                       .Set(PR_BODY_W, std::u16string(3000, u'x').c_str());
      // 3 MiB is past the 512 KiB limit by itself. Mails 0 to 4 come before it, which makes the
      // expected count 5; a `bigAt` of -1 matches no mail.
      if (i == c.bigAt) mail.AddAttachment(u"blob.bin", Bytes(3 << 20, 0x41));
    }
    OpenedStore& pst = Open();
    settings.ReadUnreadSeparated = c.separated;
    Select({&pst.Folder(u"Inbox")});
    // The count comes back as 10 more than itself, which leaves 1 for a run that did not fail and
    // 2 for a log without a count: five converted mails give 15.
    const int code = InChildWithFileSizeLimit(c.limit, [&] {
      if (Run() != ExportResult::Failed) return 1;
      const std::string log = Log();
      const std::size_t folder = log.find("Inbox [40]");
      // Searched from the folder's heading on, so the count read is the one logged after it.
      const std::size_t at = folder == std::string::npos ? folder : log.find("Converted Items Count : ", folder);
      // 24 is the length of the text searched for, so the number is read from right behind it.
      return at == std::string::npos ? 2 : 10 + std::atoi(log.c_str() + at + 24);
    });
    // A count of 0 gives 10 and fails too, as the limits leave room for some mails ahead of the
    // failure.
    ASSERT_GT(code, 10) << "the run did not fail, or logged no count";
    const int converted = code - 10;
    if (c.expected >= 0) {
      EXPECT_EQ(converted, c.expected);
    }
    int held = 0;
    for (const std::string& name : FilesBelow(Out())) {
      if (!name.ends_with(".mbox")) continue;
      SCOPED_TRACE(name);
      held += CountMboxMessages(Out() / name);
      const std::string text = ReadFile(Out() / name);
      EXPECT_LE(text.size(), c.limit);
      // Whole messages: each file ends with the closing delimiter's blank lines.
      if (!text.empty()) {
        EXPECT_EQ(text.substr(text.size() - 3), "\n\n\n");
      }
    }
    // Summed over the files, so the read and the unread one together must hold what the log
    // counted.
    EXPECT_EQ(held, converted);
  }
}

// A message the writer cannot read leaves nothing in the file, not even its separator line;
// it is not counted, and the log and the report name it.
TEST_F(MboxTest, UnreadableMessageIsToldAndTheRestWrittenWhole) {
  AddMail(*inbox, u"before");
  // The fault is set on this one message, so its neighbours show whether the folder goes on after
  // it.
  AddMail(*inbox, u"broken").Faults().FailCall("GetProps", MAPI_E_CALL_FAILED);
  AddMail(*inbox, u"after");
  OpenedStore& pst = Open();
  Select({&pst.Folder(u"Inbox")});
  const fs::path report = Out() / "report.txt";
  ASSERT_EQ(Run(Utf16(report.string())), ExportResult::Completed);
  EXPECT_EQ(CountMboxMessages(Out() / "Inbox.mbox"), 2);
#ifdef TESSALY_HAVE_GMIME
  EXPECT_EQ(GMimeSubjects(Out() / "Inbox.mbox", true), (std::vector<std::string>{"before", "after"}));
#endif
  EXPECT_NE(Log().find("Converted Items Count : 2\r\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("Items not converted (could not be read) : 1\r\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("Not converted, the message could not be read : From : Ann Subject : broken\r\n"),
            std::string::npos)
      << Log();
  // One search for both pieces: the notice has to follow directly on the subject line of the
  // message's own entry.
  EXPECT_NE(ReadFile(report).find("Subject : broken\r\nNot converted: the message could not be read."),
            std::string::npos);
  EXPECT_NE(ReadFile(report).find("Total number of items converted : 2\r\n"), std::string::npos);
}

// A damaged stretch of a store can hold more messages that will not open than one batch of
// the contents table: the walk goes on past it, writes the messages after it, and counts the
// ones that did not open as lost.
TEST_F(MboxTest, MessagesAfterABatchThatWillNotOpenAreStillWritten) {
  AddMail(*inbox, u"first");
  for (int i = 0; i < 250; ++i) AddMail(*inbox, u"damaged");
  for (int i = 0; i < 3; ++i) AddMail(*inbox, u"after");
  // Of 254 mails the first opens, the 250 after it do not and the last three do, which leaves 4 to
  // be written.
  inbox->Faults().FailCall("OpenEntry", MAPI_E_CORRUPT_DATA, 250, 1);
  OpenedStore& pst = Open();
  Select({&pst.Folder(u"Inbox")});
  const fs::path report = Out() / "report.txt";
  ASSERT_EQ(Run(Utf16(report.string())), ExportResult::Completed);
  EXPECT_EQ(CountMboxMessages(Out() / "Inbox.mbox"), 4);
  EXPECT_NE(ReadFile(report).find("Items of this folder that could not be read : 250"), std::string::npos)
      << ReadFile(report);
  EXPECT_NE(ReadFile(report).find("Total number of items converted : 4\r\n"), std::string::npos);
}

}  // namespace
}  // namespace Morwick::testing
