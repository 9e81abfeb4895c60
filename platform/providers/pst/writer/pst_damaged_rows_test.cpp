// A contents table whose rows span several blocks, one of them damaged: the rows of the other
// blocks still come out, and the folder's own count still says how many there were, so that
// the reader's user can count what did not come as lost.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_service.h"
#include "platform/providers/pst/messaging/pst_store_context.h"
#include "platform/providers/pst/ndb/pst_bytes.h"
#include "platform/providers/pst/ndb/pst_node_database.h"
#include "platform/providers/pst/writer/pst_writer.h"

namespace Morwick::platform::pst {
namespace {

namespace fs = std::filesystem;

constexpr int kMessages = 400;

std::u16string SubjectOf(int n) {
  const std::string text = "Message " + std::to_string(n);
  return std::u16string(text.begin(), text.end());
}

// The folder's messages, each with a subject of its own, in a store of their own.
FolderId WriteStore(const fs::path& path, Bytes& folderEntryId) {
  PstWriter writer(path, PstWriterOptions{});
  const FolderId inbox = writer.AddFolder(writer.IpmSubtree(), u"Inbox", u"IPF.Note");
  for (int n = 0; n < kMessages; ++n) {
    MessageSpec mail;
    mail.props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.Note"));
    mail.props.Set(PR_SUBJECT_W, SubjectOf(n));
    writer.AddMessage(inbox, mail);
  }
  folderEntryId = writer.EntryId(inbox);
  writer.Finish();
  return inbox;
}

// The leaf blocks of the contents table's row matrix, which the table keeps in a subnode when
// its rows pass what one heap item holds.
std::vector<DataBlockRef> RowBlocks(const NodeDatabase& db, FolderId folder) {
  const auto table = db.FindNode(RelatedNid(folder, kNidContentsTable));
  if (table == nullptr || table->bidSub == 0) return {};
  for (const SubnodeEntry& entry : db.SubnodeTree(table->bidSub))
    if (IsInternalBid(entry.bidData)) return db.DataTree(entry.bidData);
  return {};
}

struct TableRead {
  std::set<std::u16string> subjects;
  LONG contentCount = -1;
};

TableRead ReadContents(const fs::path& path, const Bytes& folderEntryId) {
  TableRead read;
  PropertyBag settings;
  const std::string text = path.string();
  settings.Set(PR_PST_PATH_W, std::u16string(text.begin(), text.end()));
  std::vector<ProviderStore> stores;
  EXPECT_EQ(ConfigureFile(settings, 0, SERVICE_UI_ALLOWED), S_OK);
  EXPECT_EQ(LogonFile(settings, 0, 0, stores), S_OK);
  if (stores.size() != 1) return read;
  ULONG type = 0;
  ComPtr<IUnknown> opened;
  Bytes id = folderEntryId;
  EXPECT_EQ(stores[0].store->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()), nullptr,
                                       0, &type, opened.put()),
            S_OK);
  auto* folder = static_cast<IMAPIFolder*>(opened.get());
  if (folder == nullptr) return read;
  SPropTagArray countTag{1, {PR_CONTENT_COUNT}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  if (SUCCEEDED(folder->GetProps(&countTag, 0, &count, &values)) && values != nullptr &&
      values[0].ulPropTag == PR_CONTENT_COUNT)
    read.contentCount = values[0].Value.l;
  MAPIFreeBuffer(values);
  ComPtr<IMAPITable> contents;
  EXPECT_EQ(folder->GetContentsTable(MAPI_UNICODE, contents.put()), S_OK);
  if (!contents) return read;
  SPropTagArray columns{1, {PR_SUBJECT_W}};
  EXPECT_EQ(contents->SetColumns(&columns, 0), S_OK);
  // In batches, as the library reads a folder, until the table gives no more.
  for (int batch = 0; batch < 2 * kMessages; ++batch) {
    LPSRowSet rows = nullptr;
    if (contents->QueryRows(50, 0, &rows) != S_OK || rows == nullptr || rows->cRows == 0) {
      FreeProws(rows);
      break;
    }
    for (ULONG r = 0; r < rows->cRows; ++r) {
      const SPropValue& subject = rows->aRow[r].lpProps[0];
      if (subject.ulPropTag == PR_SUBJECT_W) read.subjects.insert(subject.Value.lpszW);
    }
    FreeProws(rows);
  }
  return read;
}

// The folder's messages in the order they were added, which is the order of their rows.
std::vector<std::uint32_t> MessageNids(const NodeDatabase& db, FolderId folder) {
  std::vector<std::uint32_t> nids;
  for (std::uint32_t nid : db.ChildrenOf(folder))
    if (NidTypeOf(nid) == kNidMessage) nids.push_back(nid);
  return nids;
}

void Flip(std::vector<char>& bytes, const BlockEntry& block, std::uint64_t at) { bytes.at(block.ib + at) ^= 0x5A; }

// The reader finds a folder's messages both through its contents table and through the node
// tree, which names every message's folder: a damaged row block costs only the messages that
// the tree cannot give back either.
TEST(PstDamagedRows, ADamagedRowBlockCostsOnlyMessagesTheNodeTreeCannotGiveBack) {
  const fs::path dir = fs::temp_directory_path() / ("tessaly-damaged-rows-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path whole = dir / "whole.pst";
  Bytes folderEntryId;
  const FolderId folder = WriteStore(whole, folderEntryId);
  std::vector<DataBlockRef> blocks;
  std::vector<BlockEntry> rowBlocks;
  std::vector<BlockEntry> messageBlocks;
  {
    std::shared_ptr<const NodeDatabase> db;
    ASSERT_EQ(NodeDatabase::Open(whole, db), OpenVerdict::kOk);
    blocks = RowBlocks(*db, folder);
    for (const DataBlockRef& block : blocks) rowBlocks.push_back(*db->FindBlock(block.bid));
    for (std::uint32_t nid : MessageNids(*db, folder)) messageBlocks.push_back(*db->FindBlock(db->FindNode(nid)->bidData));
  }
  ASSERT_GE(blocks.size(), 3u) << "the rows must span several blocks";
  ASSERT_EQ(messageBlocks.size(), static_cast<std::size_t>(kMessages));
  std::uint64_t matrixBytes = 0;
  for (const DataBlockRef& block : blocks) matrixBytes += block.size;
  // Rows never straddle blocks, so every block holds whole rows.
  ASSERT_EQ(matrixBytes % kMessages, 0u);
  const std::uint64_t rowSize = matrixBytes / kMessages;

  std::ifstream in(whole, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  struct Case {
    const char* name;
    std::size_t block;
    bool messagesDamaged;  // the messages of the block's rows as well
  };
  const Case cases[] = {
      {"first block", 0, false},
      {"a middle block", blocks.size() / 2, false},
      {"last block", blocks.size() - 1, false},
      {"first block and its messages", 0, true},
      {"a middle block and its messages", blocks.size() / 2, true},
      {"last block and its messages", blocks.size() - 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t firstRow = 0;
    for (std::size_t i = 0; i < c.block; ++i) firstRow += blocks[i].size / rowSize;
    const std::uint64_t blockRows = blocks[c.block].size / rowSize;
    const auto inBlock = [&](int n) {
      return static_cast<std::uint64_t>(n) >= firstRow && static_cast<std::uint64_t>(n) < firstRow + blockRows;
    };
    std::vector<char> damaged = bytes;
    // One byte of each block: its checksum no longer holds.
    Flip(damaged, rowBlocks[c.block], rowSize / 2);
    if (c.messagesDamaged)
      for (int n = 0; n < kMessages; ++n)
        if (inBlock(n)) Flip(damaged, messageBlocks[static_cast<std::size_t>(n)], 4);
    const fs::path copy = dir / "damaged.pst";
    std::ofstream(copy, std::ios::binary | std::ios::trunc).write(damaged.data(), static_cast<std::streamsize>(damaged.size()));

    {
      std::shared_ptr<const NodeDatabase> db;
      ASSERT_EQ(NodeDatabase::Open(copy, db), OpenVerdict::kOk);
      EXPECT_THROW(db->ReadBlock(blocks[c.block].bid), CorruptData) << "the row block is not damaged";
    }
    const TableRead read = ReadContents(copy, folderEntryId);
    std::set<std::u16string> expected;
    for (int n = 0; n < kMessages; ++n)
      if (!c.messagesDamaged || !inBlock(n)) expected.insert(SubjectOf(n));
    EXPECT_EQ(read.subjects.size(), expected.size());
    EXPECT_TRUE(read.subjects == expected) << "not the messages that can be read";
    // The folder still announces every message: what the table did not give is known lost.
    EXPECT_EQ(read.contentCount, kMessages);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace Morwick::platform::pst
