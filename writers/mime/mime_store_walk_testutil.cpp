/*
 * Checks the mail writer against real stores by comparing what MAPI gives for each message with
 * what the strict reader finds in the written text. For every mail folder, the expected files and
 * embedded messages are collected first, then each message is written twice: as a text of its own
 * and into one mbox text for the folder. All texts of a folder go to the reader in a single call,
 * and the results are matched to the sources by position, so the lists of inputs and sources must
 * grow in step. Attachments are compared as sorted pairs of depth and bytes, which leaves their
 * order in the mail free. The stream and flag helpers also serve the sample test that reads back
 * with GMime.
 */
#include "writers/mime/mime_store_walk_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <utility>

#include "mapi/mapi_folder.h"
#include "mapi/message.h"
#include "mapi/message_store.h"
#include "mapi/pst_session.h"
#include "mapi/store_file_testutil.h"
#include "writers/mime/mapi_holders.h"
#include "writers/mime/mime_mail_writer.h"
#include "writers/mime/mime_strict_testutil.h"
#include "writers/mime/mime_testutil.h"

namespace Morwick::mime_test {
namespace {

using mime_detail::Held;
using mime_detail::HeldProps;
using mime_detail::HeldRows;

constexpr ULONG kAttachmentFlags = 0x7FFD0003;
// An attachment whose flags have this bit is not expected in the mail, and neither is anything
// inside it.
constexpr LONG kIgnoredFlag = 0x2;

using Attached = std::pair<int, std::string>;  // the depth of its message, its bytes

// What the writer takes into account, as the store gives it: the files by value of the message
// and of every message embedded in it, and how many embedded messages there are.
void CollectSource(IMessage* message, int depth, std::vector<Attached>& files, std::size_t& embedded) {
  // This also cuts off the branch below: an embedded message that denies having attachments adds
  // neither files nor further levels.
  if (!HasAttach(message)) return;
  Held<IMAPITable> table;
  if (message->GetAttachmentTable(MAPI_UNICODE, table.Put()) != S_OK) return;
  // The macro declares a struct with a count and a fixed array, so MAPI gets it through a cast.
  // The order of the tags gives the indexes into v below.
  SizedSPropTagArray(3, columns) = {3, {PR_ATTACH_NUM, PR_ATTACH_METHOD, kAttachmentFlags}};
  table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0);
  for (;;) {
    HeldRows rows;
    if (table->QueryRows(1, 0, rows.Put()) != S_OK || rows.Count() == 0) break;
    const SPropValue* v = rows.Get()->aRow[0].lpProps;
    if (v[2].ulPropTag == kAttachmentFlags && (v[2].Value.l & kIgnoredFlag) != 0) continue;
    // A property that the row lacks comes back with an error-typed tag; its value must not be read
    // as a number or a method.
    if (v[0].ulPropTag != PR_ATTACH_NUM || v[1].ulPropTag != PR_ATTACH_METHOD) continue;
    Held<IAttach> attach;
    if (message->OpenAttach(static_cast<ULONG>(v[0].Value.l), nullptr, 0, attach.Put()) != S_OK) continue;
    IUnknown* opened = nullptr;
    if (v[1].Value.l == static_cast<LONG>(ATTACH_BY_VALUE)) {
      if (attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, &opened) != S_OK || opened == nullptr) {
        // A file whose data does not open is still expected, as an empty attachment at this depth.
        files.emplace_back(depth, "");
        continue;
      }
      Held<IStream> stream(static_cast<IStream*>(opened));
      files.emplace_back(depth, ReadStream(stream.Get()));
    } else if (v[1].Value.l == static_cast<LONG>(ATTACH_EMBEDDED_MSG)) {
      // Unlike a file by value, an embedded message that does not open leaves no trace in the
      // expected result: it is neither counted nor entered.
      if (attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, &opened) != S_OK || opened == nullptr)
        continue;
      Held<IMessage> inner(static_cast<IMessage*>(opened));
      ++embedded;
      // A file of the top message is recorded at depth 0, a file of a message embedded in it at
      // depth 1, and so on; equal bytes in the wrong message therefore do not match.
      CollectSource(inner.Get(), depth + 1, files, embedded);
    }
  }
}

// The expected side of one message. The files must be sorted before CheckMessage sees them, as it
// sorts only what was read.
struct SourceMessage {
  std::string subject;
  std::vector<Attached> files;
  std::size_t embedded = 0;
};

void CheckMessage(const StrictMessage& read, const SourceMessage& source, const std::string& where) {
  for (const std::string& defect : read.defects) ADD_FAILURE() << where << ": " << defect;
  std::vector<Attached> files;
  std::size_t embedded = 0;
  for (std::size_t i = 0; i < read.parts.size(); ++i) {
    const StrictPart& part = read.parts[i];
    // Body texts are leaves too; the disposition is what tells the attachments from them.
    if (part.leaf && part.disposition == "attachment") files.emplace_back(part.depth, part.data);
    if (part.contentType != "message/rfc822") continue;
    ++embedded;
    // The part holds a message of its own, one level down, with its own parts.
    const bool holdsMessage = i + 1 < read.parts.size() && read.parts[i + 1].depth == part.depth + 1 &&
                              read.parts[i + 1].path == part.path + ".1";
    // Relies on the reader listing a contained message's root right after the part that holds it:
    // part 1.2 at depth 0 must be followed by part 1.2.1 at depth 1.
    EXPECT_TRUE(holdsMessage) << where << ": message/rfc822 part " << part.path << " holds no message";
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files.size(), source.files.size()) << where;
  // Depth and bytes are compared together. EXPECT_EQ would print the raw bytes of both lists on
  // failure.
  EXPECT_TRUE(files == source.files) << where << ": attachments differ from the store's data";
  EXPECT_EQ(embedded, source.embedded) << where;
  EXPECT_NE(read.from, "") << where;
  EXPECT_NE(read.date, "") << where;
}

void WriteFolder(MAPIFolder& folder, const std::string& storeName, StoreWalkCounts& counts) {
  if (folder.DefaultItemType() == ContainerClass::Note) {
    const std::string where = storeName + ": " + Utf8(folder.FullFolderPath());
    std::ostringstream mbox;
    MIMEMailWriter folderWriter(true, true);
    // Slot 0 is kept for the mbox text, which is complete only after the loop. The single messages
    // follow, so source i belongs to input i + 1.
    std::vector<StrictInput> inputs(1);
    std::vector<SourceMessage> sources;
    folder.ConfigureColumns();
    for (auto batch = folder.QueryContent(100, 0); !batch.empty(); batch = folder.QueryContent(100, 0)) {
      for (auto& message : batch) {
        IMessage* mapiMessage = message->GetIMessage();
        SourceMessage source;
        source.subject = Utf8(message->Subject());
        // Everything needed from the store is gathered before Dispose below, as the comparison
        // runs only after the whole folder is written.
        CollectSource(mapiMessage, 0, source.files, source.embedded);
        std::sort(source.files.begin(), source.files.end());
        const Written eml = WriteWithWriter(mapiMessage, false);
        EXPECT_EQ(eml.hr, S_OK) << where << ": " << source.subject;
        EXPECT_EQ(folderWriter.WriteMail(mbox, mapiMessage), S_OK) << where << ": " << source.subject;
        // Added even when the write failed, so that inputs and sources keep the same positions.
        inputs.push_back({false, eml.text});
        sources.push_back(std::move(source));
        message->Dispose();
      }
    }
    folder.ResetQuery();
    inputs[0] = {true, mbox.str()};
    // One run of the reader for the whole folder. It gives one list of messages per input, in the
    // order of the inputs, which makes the index i + 1 below valid.
    const auto read = StrictRead(inputs);
    EXPECT_TRUE(read) << where << ": the strict reader gave up";
    if (read) {
      const std::vector<StrictMessage>& fromMbox = (*read)[0];
      EXPECT_EQ(fromMbox.size(), sources.size()) << where << ": messages found in the mbox file";
      for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::string item = where + " #" + std::to_string(i) + " " + sources[i].subject;
        // The mbox file may hold fewer messages than were written; the size check above reports
        // that, and this guard keeps the index in range.
        if (i < fromMbox.size()) CheckMessage(fromMbox[i], sources[i], item + " (mbox)");
        EXPECT_EQ((*read)[i + 1].size(), 1u) << item << " (eml)";
        if (!(*read)[i + 1].empty()) CheckMessage((*read)[i + 1][0], sources[i], item + " (eml)");
        counts.attachments += sources[i].files.size();
        counts.embedded += sources[i].embedded;
      }
    }
    // A mail folder without messages counts as well; its empty mbox text must then read back as no
    // messages.
    ++counts.folders;
    counts.messages += sources.size();
  }
}

}  // namespace

std::string ReadStream(IStream* stream) {
  std::string bytes;
  LARGE_INTEGER start{};
  // The stream need not stand at its start when it is handed over. If it cannot be moved there,
  // the result is empty.
  if (stream->Seek(start, STREAM_SEEK_SET, nullptr) != S_OK) return bytes;
  char piece[8192];
  // The end of the stream shows as a successful read of no bytes; a failing read ends the loop
  // too, and the bytes read until then are returned.
  for (ULONG got = 0; stream->Read(piece, sizeof piece, &got) == S_OK && got > 0;) bytes.append(piece, got);
  return bytes;
}

bool HasAttach(IMessage* message) {
  SizedSPropTagArray(1, tags) = {1, {PR_HASATTACH}};
  ULONG count = 0;
  HeldProps props;
  message->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &count, props.Put());
  // The result is judged by what came back, not by the return code: a missing property arrives
  // under an error-typed tag and counts as no attachments.
  return props.Get() != nullptr && count == 1 && props.Get()[0].ulPropTag == PR_HASATTACH &&
         props.Get()[0].Value.b != 0;
}

StoreWalk WalkStoreStrictly(const std::filesystem::path& storeFile, StoreWalkCounts& counts) {
  const std::unique_ptr<testing::StoreFile> file = testing::StoreFile::Open(storeFile);
  if (!file) return StoreWalk::kNotOpened;
  const std::string storeName = storeFile.filename().string();
  // The lambda carries the store's name and the shared totals into each folder; the file object
  // stays alive until the walk is over.
  testing::WalkFolders(file->Root(), [&](MAPIFolder& folder) { WriteFolder(folder, storeName, counts); });
  return StoreWalk::kWalked;
}

}  // namespace Morwick::mime_test
