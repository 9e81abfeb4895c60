// Real store files through a PST session: every mail written in both styles and read back by
// GMime and by the strict reader, with every attachment byte for byte as the store gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "mapi/mapi_folder.h"
#include "mapi/mapi_init.h"
#include "mapi/mapi_testutil.h"
#include "mapi/message.h"
#include "mapi/message_store.h"
#include "mapi/profile.h"
#include "mapi/pst_session.h"
#include "mapi/store_file_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "writers/mime/mapi_holders.h"
#include "writers/mime/mime_mail_writer.h"
#include "writers/mime/mime_store_walk_testutil.h"
#include "writers/mime/mime_strict_testutil.h"
#include "writers/mime/mime_testutil.h"

namespace Morwick::mime_test {
namespace {

using mime_detail::Held;
using mime_detail::HeldProps;
using mime_detail::HeldRows;

// Exchange cache files have a sample folder of their own.
std::filesystem::path SamplePath(const char* name) {
  // "a.ost" resolves to the ost folder and "a.pst" to the pst folder; the comparison is
  // case-sensitive, so ".OST" would be looked for under pst.
  const bool ost = std::filesystem::path(name).extension() == ".ost";
  return std::filesystem::path(TESSALY_TESTDATA_DIR) / (ost ? "ost" : "pst") / name;
}

// The data of every attachment by value that the writer takes into account, as the store
// gives it, sorted so that it compares with what GMime decodes whatever the part order.
std::vector<std::string> SourceAttachments(IMessage* message) {
  std::vector<std::string> data;
  Held<IMAPITable> table;
  if (message->GetAttachmentTable(MAPI_UNICODE, table.Put()) != S_OK) return data;
  // Laid out like an SPropTagArray, a count followed by the tags, because SetColumns gets it
  // through a cast. The order of the tags fixes the indexes used below: v[0] is the number, v[1]
  // the method, v[2] the flags.
  struct {
    ULONG cValues = 3;
    ULONG aulPropTag[3] = {PR_ATTACH_NUM, PR_ATTACH_METHOD, 0x7FFD0003};
  } columns;
  table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0);
  for (;;) {
    HeldRows rows;
    // One row per call: the table's cursor moves on with each read, so every continue below goes
    // to the next attachment. No row, or a failing call, ends the loop.
    if (table->QueryRows(1, 0, rows.Put()) != S_OK || rows.Count() == 0) break;
    const SPropValue* v = rows.Get()->aRow[0].lpProps;
    // MAPI returns an error-typed tag in the column of a property that a row lacks, so the tag is
    // compared before the value is read.
    if (v[1].ulPropTag != PR_ATTACH_METHOD || v[1].Value.l != static_cast<LONG>(ATTACH_BY_VALUE)) continue;
    // A row without this column is kept; only a value that is there and has bit 0x2 set drops the
    // attachment.
    if (v[2].ulPropTag == 0x7FFD0003 && (v[2].Value.l & 0x2) != 0) continue;
    Held<IAttach> attach;
    if (message->OpenAttach(static_cast<ULONG>(v[0].Value.l), nullptr, 0, attach.Put()) != S_OK) continue;
    IUnknown* opened = nullptr;
    if (attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, &opened) != S_OK) {
      // Data that cannot be opened still counts, as an empty string: the comparison then expects
      // an empty attachment in the mail, not a missing one.
      data.emplace_back();
      continue;
    }
    // The cast holds because OpenProperty was asked for IID_IStream, although it hands the pointer
    // back as IUnknown.
    Held<IStream> stream(static_cast<IStream*>(opened));
    data.push_back(ReadStream(stream.Get()));
  }
  std::sort(data.begin(), data.end());
  return data;
}

// Base64 parts of this message, not of the messages embedded in it.
void CollectDecoded(const MimePart& part, std::vector<std::string>& data) {
  // The recursion follows children but not embedded, so files inside a forwarded message stay out,
  // just as SourceAttachments passes by attachments that are not by value.
  if (part.disposition == "attachment" && part.children.empty() && part.embedded.empty()) data.push_back(part.content);
  for (const MimePart& child : part.children) CollectDecoded(child, data);
}

// One instance runs through all the samples and is passed by reference, so its totals show at the
// end how much was really compared.
struct Counts {
  std::size_t messages = 0;
  std::size_t withAttachments = 0;
  std::size_t attachments = 0;
};

class PstSampleReadBack : public testing::MapiTest {
 protected:
  // A failing ASSERT leaves this method only: the message is then not counted, and the walk goes
  // on with the next one.
  void CheckMessage(IMessage* message, Counts& counts) {
    // Attachments are written only for a message that says it has some.
    const bool hasAttach = HasAttach(message);
    // For a message that denies having attachments the expected list is empty, so any attachment
    // in the written mail fails the size check.
    const std::vector<std::string> source = hasAttach ? SourceAttachments(message) : std::vector<std::string>();
    for (bool mbox : {false, true}) {
      const Written written = WriteWithWriter(message, mbox);
      ASSERT_EQ(written.hr, S_OK);
      // An mbox text that GMime rejects becomes an empty list and fails the size check. A rejected
      // EML text becomes one default message, which passes that check and is left to the checks on
      // its body.
      const auto parsed = mbox ? GMimeParseMbox(written.text).value_or(std::vector<ParsedMessage>())
                               : std::vector<ParsedMessage>{GMimeParseMessage(written.text).value_or(ParsedMessage())};
      ASSERT_EQ(parsed.size(), 1u) << (mbox ? "mbox" : "eml");
      EXPECT_TRUE(parsed[0].body.mimeType.starts_with("multipart/")) << parsed[0].body.mimeType;
      std::vector<std::string> decoded;
      CollectDecoded(parsed[0].body, decoded);
      std::sort(decoded.begin(), decoded.end());
      EXPECT_EQ(decoded.size(), source.size());
      // EXPECT_EQ would print both lists on failure, raw attachment bytes included.
      EXPECT_TRUE(decoded == source) << "attachments differ from the store's data";
    }
    ++counts.messages;
    counts.withAttachments += hasAttach;
    counts.attachments += source.size();
  }

  void WriteFolder(MAPIFolder& folder, Counts& counts) {
    if (folder.DefaultItemType() == ContainerClass::Note) {
      std::ostringstream mbox;
      // One writer and one stream serve the whole folder, so this also covers messages following
      // each other in a file; CheckMessage writes each message by itself.
      MIMEMailWriter writer(true, true);
      std::size_t written = 0;
      folder.ConfigureColumns();
      // The query is repeated until it gives an empty batch; ConfigureColumns comes before the
      // first query and ResetQuery after the last.
      for (auto batch = folder.QueryContent(100, 0); !batch.empty(); batch = folder.QueryContent(100, 0)) {
        for (auto& message : batch) {
          CheckMessage(message->GetIMessage(), counts);
          // Only messages the writer reports as written are counted, so the mbox file is held to
          // what the writer claims to have put into it.
          written += writer.WriteMail(mbox, message->GetIMessage()) == S_OK;
          // Disposed last, since both CheckMessage and WriteMail use the message's interface.
          message->Dispose();
        }
      }
      folder.ResetQuery();
      const auto messages = GMimeParseMbox(mbox.str());
      ASSERT_TRUE(messages);
      EXPECT_EQ(messages->size(), written) << std::string(folder.FolderName.begin(), folder.FolderName.end());
    }
  }
};

TEST_F(PstSampleReadBack, EveryMailOfTheSamplesReadsBack) {
  if (!HaveGMime()) TESSALY_SKIP_OR_FAIL() << "GMime is not installed";
  const char* samples[] = {"outlook-mixed.pst", "mixed-contacts-calendar.pst", "single-mail.pst",
                           "embedded-messages.pst", "exchange-cache-small.ost"};
  Counts counts;
  for (const char* sample : samples) {
    SCOPED_TRACE(sample);
    if (!std::filesystem::exists(SamplePath(sample))) TESSALY_SKIP_OR_FAIL() << "no sample " << SamplePath(sample);
    std::string why;
    const std::unique_ptr<testing::StoreFile> file = testing::StoreFile::Open(SamplePath(sample), &why);
    // A sample that exists but does not open is a failure, and the assertion ends the test, as the
    // walk needs the store.
    ASSERT_NE(file, nullptr) << why;
    testing::WalkFolders(file->Root(), [&](MAPIFolder& folder) { WriteFolder(folder, counts); });
  }
  // Without a lower bound the test would pass even if the walk found no mail folder at all.
  EXPECT_GE(counts.messages, 40u);
  // RecordProperty puts the totals into gtest's XML report.
  RecordProperty("messages", static_cast<int>(counts.messages));
  RecordProperty("messages_with_attachments", static_cast<int>(counts.withAttachments));
  RecordProperty("attachments_compared", static_cast<int>(counts.attachments));
}

// WalkStoreStrictly needs MAPI to be started, hence the same base as the other fixture.
class StrictSampleReadBack : public testing::MapiTest {};

// Every mail folder of every sample store with mail, the cached Exchange store included.
TEST_F(StrictSampleReadBack, EveryMailOfTheSamplesHasNoDefect) {
  if (!HaveStrictReader()) TESSALY_SKIP_OR_FAIL() << "Debian's python3 is not installed";
  const char* samples[] = {"outlook-mixed.pst",         "mixed-contacts-calendar.pst",  "single-mail.pst",
                           "embedded-messages.pst",     "ansi-japanese-contact.pst",    "unicode-japanese-contact.pst",
                           "exchange-cache-small.ost"};
  StoreWalkCounts counts;
  for (const char* name : samples) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = SamplePath(name);
    if (!std::filesystem::exists(path)) TESSALY_SKIP_OR_FAIL() << "no sample store " << path;
    // EXPECT, not ASSERT: the stores after one that does not open are still walked.
    EXPECT_EQ(WalkStoreStrictly(path, counts), StoreWalk::kWalked) << name << " did not open";
  }
  // The three levels of embedded-messages.pst and the other samples' embedded mails.
  EXPECT_GE(counts.messages, 40u);
  // These are counted on the store's side, so the bound shows that the samples really hold
  // embedded mails to compare.
  EXPECT_GE(counts.embedded, 3u);
  RecordProperty("folders", static_cast<int>(counts.folders));
  RecordProperty("messages", static_cast<int>(counts.messages));
  RecordProperty("attachments_compared", static_cast<int>(counts.attachments));
  RecordProperty("embedded_messages", static_cast<int>(counts.embedded));
}

}  // namespace
}  // namespace Morwick::mime_test
