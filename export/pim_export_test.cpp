// Tasks, journal entries and sticky notes through the export agent: where their files go, and
// that no file of an earlier run is ever written into.
#include <gtest/gtest.h>

#include "export/export_testutil.h"

namespace Morwick::testing {
namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class PimExportTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    store = memory::Store::Create(u"Personal Folders");
    auto& tasks = store->Root().AddFolder(u"Tasks", u"IPF.Task");
    tasks.AddMessage().Set(PR_MESSAGE_CLASS_W, u"IPM.Task").Set(PR_SUBJECT_W, u"Pay rent");
    tasks.AddMessage().Set(PR_MESSAGE_CLASS_W, u"IPM.Task").Set(PR_SUBJECT_W, u"Pay rent");
    tasks.AddMessage().Set(PR_MESSAGE_CLASS_W, u"IPM.Task").Set(PR_SUBJECT_W, u"a/b: c?");
    store->Root()
        .AddFolder(u"Journal", u"IPF.Journal")
        .AddMessage()
        .Set(PR_MESSAGE_CLASS_W, u"IPM.Activity")
        .Set(PR_SUBJECT_W, u"Call");
    auto& notes = store->Root().AddFolder(u"Notes", u"IPF.StickyNote");
    notes.AddMessage().Set(PR_MESSAGE_CLASS_W, u"IPM.StickyNote").Set(PR_SUBJECT_W, u"Milk").Set(PR_BODY_W, u"Milk\r\nand eggs");
    notes.AddMessage().Set(PR_MESSAGE_CLASS_W, u"IPM.StickyNote").Set(PR_SUBJECT_W, u"Milk").Set(PR_BODY_W, u"Milk\r\nagain");
    notes.AddMessage().Set(PR_MESSAGE_CLASS_W, u"IPM.StickyNote").Set(PR_BODY_W, u"");
    notes.AddMessage().Set(PR_MESSAGE_CLASS_W, u"IPM.StickyNote").Set(PR_BODY_W, u"Call Ann\r\nabout the lease");
  }
  void TearDown() override {
    opened.reset();
    ExportTest::TearDown();
  }
  void SelectAll() {
    if (!opened) opened = OpenedStore::ThroughPST(u"C:\\Data\\archive.pst", store);
    Select({&opened->Folder(u"Tasks"), &opened->Folder(u"Journal"), &opened->Folder(u"Notes")});
  }

  std::shared_ptr<memory::Store> store;
  std::unique_ptr<OpenedStore> opened;
};

TEST_F(PimExportTest, EachItemIsAFileOfItsOwnNamedAfterItsSubject) {
  SelectAll();
  ASSERT_EQ(Run(), ExportResult::Completed) << Log();
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"Call Ann.txt", "Call.ics", "Milk (1).txt", "Milk.txt",
                                                         "Pay rent (1).ics", "Pay rent.ics", "Untitled.txt",
                                                         "a_b_ c_.ics"}));
  EXPECT_EQ(ReadFile(Out() / "Call Ann.txt"), "Call Ann\r\nabout the lease");
  EXPECT_EQ(ReadFile(Out() / "Milk.txt"), "Milk\r\nand eggs");
  EXPECT_EQ(ReadFile(Out() / "Milk (1).txt"), "Milk\r\nagain");
  EXPECT_EQ(Count(ReadFile(Out() / "Pay rent.ics"), "BEGIN:VTODO"), 1);
  EXPECT_EQ(Count(ReadFile(Out() / "Call.ics"), "BEGIN:VJOURNAL"), 1);
  EXPECT_EQ(presenter.itemLabels.back(), "Overall : Items [ 8 / 8 ]");
}

// A later run into the same folder leaves the earlier run's files as they were.
TEST_F(PimExportTest, ALaterRunWritesNoFileOfAnEarlierOne) {
  settings.MergeCalendarEvents = true;
  SelectAll();
  ASSERT_EQ(Run(), ExportResult::Completed) << Log();
  const std::string tasks = ReadFile(Out() / "Tasks.ics");
  const std::string milk = ReadFile(Out() / "Milk.txt");
  EXPECT_EQ(Count(tasks, "BEGIN:VTODO"), 3);
  EXPECT_EQ(Count(ReadFile(Out() / "Journal.ics"), "BEGIN:VJOURNAL"), 1);
  EXPECT_EQ(tasks.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
  EXPECT_EQ(tasks.substr(tasks.size() - 17), "\r\nEND:VCALENDAR\r\n");

  ASSERT_EQ(Run(), ExportResult::Completed) << Log();
  EXPECT_EQ(ReadFile(Out() / "Tasks.ics"), tasks);
  EXPECT_EQ(ReadFile(Out() / "Milk.txt"), milk);
  EXPECT_EQ(Count(ReadFile(Out() / "Tasks (1).ics"), "BEGIN:VTODO"), 3);
  EXPECT_EQ(ReadFile(Out() / "Milk (2).txt"), "Milk\r\nand eggs");
}

// The package keeps one file per item in a folder of its kind, as it keeps its events.
TEST_F(PimExportTest, APackageKeepsThemInFoldersOfTheirKind) {
  settings.ExportPacking = ExportPackingType::kMSEntourageArchive;
  settings.MergeCalendarEvents = true;
  SelectAll();
  ASSERT_EQ(Run(), ExportResult::Completed) << Log();
  const std::vector<std::string> files = FilesBelow(Out());
  for (const char* file : {"Tasks/Pay rent.ics", "Tasks/Pay rent (1).ics", "Tasks/a_b_ c_.ics", "Journal/Call.ics",
                           "Notes/Milk.txt", "Notes/Milk (1).txt", "Notes/Untitled.txt"})
    EXPECT_NE(std::find(files.begin(), files.end(), file), files.end()) << file;
}

// A folder whose file cannot be made fails, and says so, rather than counting items unwritten.
TEST_F(PimExportTest, AFileThatCannotBeMadeFailsTheFolder) {
  SelectAll();
  fs::create_directories(Out() / "Pay rent.ics");
  fs::create_directories(Out() / "Untitled.ics");
  EXPECT_EQ(Run(), ExportResult::Failed);
  EXPECT_NE(Log().find("Converted Items Count : 0"), std::string::npos) << Log();
}

// A task whose values cannot be read stays in the store, and the log says so; the others go.
// It is told as a task, by its subject: not as a mail, which it is not.
TEST_F(PimExportTest, ATaskThatCannotBeReadIsToldNotHidden) {
  store->Root().AddFolder(u"Broken", u"IPF.Task").AddMessage().Set(PR_SUBJECT_W, u"lost").Faults().FailCall(
      "GetProps", MAPI_E_CALL_FAILED);
  if (!opened) opened = OpenedStore::ThroughPST(u"C:\\Data\\archive.pst", store);
  Select({&opened->Folder(u"Broken"), &opened->Folder(u"Tasks")});
  const fs::path report = Out() / "report.txt";
  ASSERT_EQ(Run(Utf16(report.string())), ExportResult::Completed) << Log();
  EXPECT_NE(Log().find("Not converted, its values could not be read : lost\r\n"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("the message could not be read"), std::string::npos) << Log();
  EXPECT_NE(ReadFile(report).find("\r\nTask :\r\nSubject : lost"), std::string::npos);
  // The report tells the loss in the words of a task, not of a mail, and counts it for the run.
  EXPECT_EQ(ReadFile(report).find("the message could not be read"), std::string::npos);
  EXPECT_NE(ReadFile(report).find("\r\nConversion completed, but 1 item could not be read."), std::string::npos);
  EXPECT_NE(Log().find("Items Not Converted : 1\r\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("Items of Personal Folders\\Broken that could not be read : 1\r\n"), std::string::npos) << Log();
  EXPECT_EQ(presenter.itemLabels.back(), "Overall : Items [ 3 / 4 ]");
  EXPECT_FALSE(fs::exists(Out() / "lost.ics"));
}

}  // namespace
}  // namespace Morwick::testing
