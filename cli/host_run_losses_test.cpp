// A run over stores whose folders announce items that do not come out: every such item is
// counted, named by folder in the log, said in the report and the summary, and the run ends
// with a status of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/host_exit_codes.h"
#include "cli/host_options.h"
#include "cli/host_run.h"
#include "cli/output_files_testutil.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/memory/memory_registration.h"
#include "platform/providers/memory/memory_store.h"

namespace brackwater {
namespace {

namespace fs = std::filesystem;
namespace memory = Morwick::platform::memory;
using testing::Holds;
using testing::ReadAll;

struct HostRun {
  int status = 0;
  std::string log;
  std::string report;
  std::string err;
};

// A run over `store`, as the host exports a file, into `dir`, which starts empty.
HostRun RunOver(std::shared_ptr<memory::Store> store, const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string input = (dir / "store.pst").string();
  memory::ScopedPathStore registration(std::u16string(input.begin(), input.end()), std::move(store));
  HostOptions options;
  options.inputs = {input};
  options.outputDir = (dir / "out").string();
  options.logPath = (dir / "log.txt").string();
  options.reportPath = (dir / "report.txt").string();
  std::ostringstream out;
  std::ostringstream err;
  HostRun run;
  run.status = RunOptions(options, out, err, false, {});
  run.log = ReadAll(dir / "log.txt");
  run.report = ReadAll(dir / "report.txt");
  run.err = err.str();
  return run;
}

struct LossCase {
  const char* name;
  std::function<void(memory::Folder& inbox)> damage;
  int status;
  std::string logLine;  // empty: none expected
  std::string summary;
  std::string reportEnd;
};

TEST(HostRunLosses, EveryAnnouncedItemThatIsNotWrittenIsCountedAndSaid) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("brackwater_losses_" + std::to_string(::getpid()));
  const std::vector<LossCase> cases = {
      {"whole", [](memory::Folder&) {}, kExitCompleted, "", "", "\r\nConversion completed successfully."},
      // The folder's count says six; its contents table holds two.
      {"count above the table", [](memory::Folder& inbox) { inbox.Set(PR_CONTENT_COUNT, 6); }, kExitLosses,
       "Items of Store\\Inbox that could not be read : 4\n", "; 4 items could not be read",
       "\r\nConversion completed, but 4 items could not be read."},
      {"a message that does not open",
       [](memory::Folder& inbox) { inbox.MessageAt(0).Faults().FailCall("GetProps", MAPI_E_CALL_FAILED); }, kExitLosses,
       "Items of Store\\Inbox that could not be read : 1\n", "; 1 item could not be read",
       "\r\nConversion completed, but 1 item could not be read."},
      // A hierarchy row that opens no folder: what that folder held is not known, only that the
      // folder itself is lost.
      {"a subfolder that does not open",
       [](memory::Folder& inbox) { inbox.AddFolder(u"Gone", u"IPF.Note").Set(PR_ENTRYID, Morwick::platform::Bytes{1, 2}); },
       kExitLosses, "Subfolders of Store\\Inbox that could not be read : 1\n",
       ": 1 subfolder of Store\\Inbox could not be read; their items are not exported\n",
       "\r\nConversion completed, but 1 item could not be read."},
      // The mail is written; the message nested below the writer's limit of 32 is what is lost.
      {"embedded messages nested 40 deep",
       [](memory::Folder& inbox) {
         memory::Message* level = &inbox.MessageAt(0);
         for (int i = 0; i < 40; ++i) level = &level->AddAttachment().Embedded();
       },
       kExitLosses, "Embedded message left out: nested deeper than 32 levels\n", "; 1 item could not be read",
       "\r\nConversion completed, but 1 item could not be read."},
      // The mails are written without what could not be read; each part is an item lost.
      {"two attachments that do not open",
       [](memory::Folder& inbox) {
         memory::Message& message = inbox.MessageAt(1);
         for (const char16_t* name : {u"a.txt", u"b.txt", u"c.txt"}) message.AddAttachment(name, {1, 2, 3});
         message.Faults().FailCall("OpenAttach", MAPI_E_CORRUPT_DATA, 2, 1);
       },
       kExitLosses, "Converted without 2 attachments that could not be read : From :  Subject : two\n",
       "; 2 items could not be read", "\r\nSubject : two\r\nConverted without 2 attachments that could not be read."},
      {"an attachment table that does not read",
       [](memory::Folder& inbox) {
         memory::Message& message = inbox.MessageAt(0);
         message.AddAttachment(u"a.txt", {1});
         message.Faults().FailCall("GetAttachmentTable", MAPI_E_CORRUPT_DATA);
       },
       kExitLosses, "Converted without 1 attachment that could not be read : From :  Subject : one\n",
       "; 1 item could not be read", "\r\nConversion completed, but 1 item could not be read."},
      {"a recipient table that does not read",
       [](memory::Folder& inbox) { inbox.MessageAt(0).Faults().FailCall("GetRecipientTable", MAPI_E_CORRUPT_DATA); },
       kExitLosses, "Converted without its recipients, which could not be read : From :  Subject : one\n",
       "; 1 item could not be read", "\r\nSubject : one\r\nConverted without its recipients, which could not be read."},
  };
  for (const LossCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = memory::Store::Create(u"Store");
    auto& inbox = store->Root().AddFolder(u"Inbox", u"IPF.Note");
    inbox.AddMessage().Set(PR_SUBJECT_W, u"one").Set(PR_MESSAGE_CLASS_W, u"IPM.Note");
    inbox.AddMessage().Set(PR_SUBJECT_W, u"two").Set(PR_MESSAGE_CLASS_W, u"IPM.Note");
    c.damage(inbox);
    const HostRun run = RunOver(store, dir);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.logLine.empty()) {
      EXPECT_FALSE(Holds(run.log, "could not be read")) << run.log;
    } else {
      EXPECT_TRUE(Holds(run.log, c.logLine)) << run.log;
    }
    EXPECT_TRUE(Holds(run.err, "brackwater: exported ")) << run.err;
    EXPECT_EQ(Holds(run.err, "could not be read"), !c.summary.empty()) << run.err;
    if (!c.summary.empty()) {
      EXPECT_TRUE(Holds(run.err, c.summary)) << run.err;
    }
    EXPECT_TRUE(Holds(run.report, c.reportEnd)) << run.report;
  }
  fs::remove_all(dir);
}

// The log names an item that could not be read by its sender and subject, and its folder by
// its path: a CR LF inside them is shown escaped, so the line stays one line.
TEST(HostRunLosses, AnUnreadItemsNamesStayOnTheirLogLines) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("brackwater_loss_names_" + std::to_string(::getpid()));
  auto store = memory::Store::Create(u"Store");
  auto& inbox = store->Root().AddFolder(u"In\r\nbox", u"IPF.Note");
  inbox.AddMessage()
      .Set(PR_SUBJECT_W, u"one\r\ntwo")
      .Set(PR_SENDER_NAME_W, u"Ann\r\nLee")
      .Set(PR_MESSAGE_CLASS_W, u"IPM.Note")
      .Faults()
      .FailCall("GetProps", MAPI_E_CALL_FAILED);
  const std::string log = RunOver(store, dir).log;
  EXPECT_TRUE(Holds(log, "\nFolder : Store\\In\\x0d\\x0abox [1]\n")) << log;
  EXPECT_TRUE(Holds(log, "\nItems of Store\\In\\x0d\\x0abox that could not be read : 1\n")) << log;
  EXPECT_TRUE(Holds(log, "could not be read : From : Ann\\x0d\\x0aLee Subject : one\\x0d\\x0atwo\n")) << log;
  for (const char* broken : {"\nbox", "\ntwo", "\nLee"}) EXPECT_FALSE(Holds(log, broken)) << log;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace brackwater
