// Cut and bit-flipped copies of the samples: the reader must neither crash nor hang, and must
// still serve what it can reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/ltp/pst_property_context.h"
#include "platform/providers/pst/messaging/pst_service.h"
#include "platform/providers/pst/messaging/pst_store_walk_testutil.h"
#include "platform/providers/pst/ndb/pst_block.h"
#include "platform/providers/pst/ndb/pst_node_database.h"
#include "platform/providers/pst/ndb/pst_page.h"
#include "platform/providers/pst/ndb/pst_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"

namespace Morwick::platform::pst {
namespace {

std::vector<char> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::filesystem::path& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads everything reachable, taking no failure for an error; the count of objects opened.
std::size_t OpenAndVisit(const std::filesystem::path& path) { return WalkStore(path).opened; }

class PstDamaged : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = SamplePstFiles();
    if (files_.empty()) TESSALY_SKIP_OR_FAIL() << "no sample stores";
    scratch_ = std::filesystem::temp_directory_path() / ("tessaly-pst-damaged-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(scratch_, ec);
  }
  // Each sample that opens without a password, with its node database.
  std::vector<std::pair<std::filesystem::path, std::shared_ptr<const NodeDatabase>>> OpenSamples() const {
    std::vector<std::pair<std::filesystem::path, std::shared_ptr<const NodeDatabase>>> opened;
    for (const auto& path : files_) {
      std::shared_ptr<const NodeDatabase> db;
      if (path.filename() != "password-protected.pst" && NodeDatabase::Open(path, db) == OpenVerdict::kOk)
        opened.emplace_back(path, std::move(db));
    }
    return opened;
  }
  std::vector<std::filesystem::path> files_;
  std::filesystem::path scratch_;
};

TEST_F(PstDamaged, CutCopiesOpenWithWhatRemains) {
  for (const auto& path : files_) {
    if (path.filename() == "password-protected.pst") continue;
    SCOPED_TRACE(path.filename().string());
    const auto bytes = ReadAll(path);
    const std::size_t whole = OpenAndVisit(path);
    ASSERT_GT(whole, 1u);
    for (int percent : {0, 1, 10, 50, 90, 99}) {
      std::vector<char> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * percent / 100));
      const auto copy = scratch_ / path.filename();
      WriteAll(copy, cut);
      const std::size_t reached = OpenAndVisit(copy);
      EXPECT_LE(reached, whole) << percent << "%";
      // The B-tree roots sit near the end of the samples; past a cut the reader finds the
      // leaf pages that remain by scanning, so a file cut near its end still opens.
      if (percent >= 90) {
        EXPECT_GT(reached, 0u) << percent << "%";
      }
    }
  }
}

TEST_F(PstDamaged, BitFlippedCopiesNeverCrash) {
  std::mt19937 random(20261222);
  for (const auto& path : files_) {
    if (path.filename() == "password-protected.pst") continue;
    SCOPED_TRACE(path.filename().string());
    const auto bytes = ReadAll(path);
    for (int round = 0; round < 12; ++round) {
      std::vector<char> flipped = bytes;
      std::uniform_int_distribution<std::size_t> offset(0, bytes.size() - 1);
      for (int flip = 0; flip < 64; ++flip) flipped[offset(random)] ^= static_cast<char>(1 << (random() % 8));
      const auto copy = scratch_ / path.filename();
      WriteAll(copy, flipped);
      OpenAndVisit(copy);
    }
  }
}

// A store whose node B-tree root is destroyed still opens from the leaf pages a scan finds.
TEST_F(PstDamaged, LostTreeRootsAreReplacedByAScan) {
  for (const auto& path : files_) {
    if (path.filename() == "password-protected.pst") continue;
    SCOPED_TRACE(path.filename().string());
    std::shared_ptr<const NodeDatabase> db;
    ASSERT_EQ(NodeDatabase::Open(path, db), OpenVerdict::kOk);
    const std::uint64_t root = db->GetHeader().nbtRoot.ib;
    auto bytes = ReadAll(path);
    const std::size_t pageSize = db->GetHeader().PageSize();
    ASSERT_LE(root + pageSize, bytes.size());
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(root),
              bytes.begin() + static_cast<std::ptrdiff_t>(root + pageSize), '\0');
    const auto copy = scratch_ / path.filename();
    WriteAll(copy, bytes);
    std::shared_ptr<const NodeDatabase> damaged;
    ASSERT_EQ(NodeDatabase::Open(copy, damaged), OpenVerdict::kOk);
    EXPECT_GT(damaged->DamagedPages(), 0u);
    // Every node is found again: the leaves are intact, only the way to them was lost.
    for (const NodeEntry& node : db->Nodes()) EXPECT_NE(damaged->FindNode(node.nid), nullptr) << node.nid;
    EXPECT_GT(OpenAndVisit(copy), 1u);
  }
}

// A subnode leaf block whose checksum fails keeps the entries that pass their own checks.
TEST_F(PstDamaged, AChecksumFailedSubnodeBlockKeepsItsSoundEntries) {
  std::size_t checked = 0;
  for (const auto& path : files_) {
    if (path.filename() == "password-protected.pst") continue;
    std::shared_ptr<const NodeDatabase> db;
    ASSERT_EQ(NodeDatabase::Open(path, db), OpenVerdict::kOk);
    const Header& header = db->GetHeader();
    if (header.IsAnsi()) continue;  // its leaves have no padding to flip
    // A node with a leaf subnode block of a few entries, stored uncompressed.
    std::optional<NodeEntry> owner;
    std::optional<BlockEntry> block;
    const auto bytes = ReadAll(path);
    for (const NodeEntry& node : db->Nodes()) {
      const auto b = node.bidSub != 0 ? db->FindBlock(node.bidSub) : std::nullopt;
      if (!b || b->Compressed() || b->ib + 8 > bytes.size()) continue;
      if (bytes[b->ib] == 0x02 && bytes[b->ib + 1] == 0 && static_cast<std::uint8_t>(bytes[b->ib + 2]) >= 2) {
        owner = node;
        block = b;
        break;
      }
    }
    if (!owner) continue;
    SCOPED_TRACE(path.filename().string());
    const std::vector<SubnodeEntry> whole = db->SubnodeTree(owner->bidSub);
    for (bool spoilEntry : {false, true}) {
      auto damagedBytes = bytes;
      const std::size_t second = block->ib + 8 + 3 * 8;
      if (spoilEntry) {
        for (int i = 0; i < 8; ++i) damagedBytes[second + 8 + i] = static_cast<char>(i == 0 ? 0xF0 : 0x7F);
      } else {
        damagedBytes[block->ib + 5] ^= 0x5A;  // the padding after the entry count
      }
      const auto copy = scratch_ / path.filename();
      WriteAll(copy, damagedBytes);
      std::shared_ptr<const NodeDatabase> damaged;
      ASSERT_EQ(NodeDatabase::Open(copy, damaged), OpenVerdict::kOk);
      const std::vector<SubnodeEntry> kept = damaged->SubnodeTree(owner->bidSub);
      ASSERT_EQ(kept.size(), whole.size() - (spoilEntry ? 1 : 0)) << spoilEntry;
      for (const SubnodeEntry& entry : kept) {
        auto same = std::find_if(whole.begin(), whole.end(), [&](const SubnodeEntry& e) {
          return e.nid == entry.nid && e.bidData == entry.bidData && e.bidSub == entry.bidSub;
        });
        EXPECT_NE(same, whole.end()) << entry.nid;
      }
      ++checked;
    }
  }
  if (checked == 0 && !files_.empty()) TESSALY_SKIP_OR_FAIL() << "no sample has a subnode leaf block";
}

// The first leaf page of a tree, found from its root through the first entry of each branch.
std::uint64_t FirstLeafOf(const std::vector<char>& bytes, const Header& header, std::uint64_t root, std::uint8_t ptype,
                          BTreePage& leaf) {
  std::uint64_t at = root;
  for (int depth = 0; depth < 8 && at + header.PageSize() <= bytes.size(); ++depth) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data()) + at;
    const ByteSpan page(first, header.PageSize());
    leaf = CheckBTreePage(page, header, ptype, -1);
    if (leaf.level == 0) return at;
    at = header.IsAnsi() ? Le32(page, 2 * header.IdSize()) : Le64(page, 2 * header.IdSize());
  }
  return 0;
}

// A leaf page whose checksum fails keeps every entry that passes its own checks: a flipped
// byte where no entry is loses nothing, a flipped entry loses only itself.
TEST_F(PstDamaged, AChecksumFailedLeafPageKeepsItsSoundEntries) {
  struct Case {
    const char* name;
    std::uint8_t ptype;
    bool spoilEntry;  // otherwise a byte past the last entry
  };
  const Case cases[] = {{"node page, unused byte", kPageNbt, false},
                        {"node page, entry of no node type", kPageNbt, true},
                        {"block page, unused byte", kPageBbt, false},
                        {"block page, entry beyond the file", kPageBbt, true}};
  for (const auto& path : files_) {
    if (path.filename() == "password-protected.pst") continue;
    std::shared_ptr<const NodeDatabase> db;
    ASSERT_EQ(NodeDatabase::Open(path, db), OpenVerdict::kOk);
    const Header& header = db->GetHeader();
    for (const Case& c : cases) {
      SCOPED_TRACE(path.filename().string() + ": " + c.name);
      auto bytes = ReadAll(path);
      BTreePage leaf;
      const std::uint64_t at = FirstLeafOf(bytes, header, c.ptype == kPageNbt ? header.nbtRoot.ib : header.bbtRoot.ib,
                                           c.ptype, leaf);
      ASSERT_NE(at, 0u);
      ASSERT_GT(leaf.entryCount, 1u);
      const std::size_t unused = leaf.entryCount * leaf.entrySize;
      if (!c.spoilEntry && unused >= PageLayoutOf(header).countsAt) continue;  // a full page
      std::uint64_t lostKey = 0;
      const std::size_t entry = at + leaf.entrySize;  // the second entry
      if (!c.spoilEntry) {
        bytes[at + unused] ^= 0x5A;
      } else if (c.ptype == kPageNbt) {
        lostKey = Le32(ByteSpan(reinterpret_cast<const std::uint8_t*>(bytes.data()) + entry, 4), 0);
        bytes[entry] = static_cast<char>((bytes[entry] & ~0x1F) | 0x09);
      } else {
        lostKey = header.IsAnsi() ? Le32(ByteSpan(reinterpret_cast<const std::uint8_t*>(bytes.data()) + entry, 4), 0)
                                  : Le64(ByteSpan(reinterpret_cast<const std::uint8_t*>(bytes.data()) + entry, 8), 0);
        bytes[entry + header.IdSize() + header.IdSize() - 1] = static_cast<char>(0x7F);  // the offset's top byte
      }
      const auto copy = scratch_ / path.filename();
      WriteAll(copy, bytes);
      std::shared_ptr<const NodeDatabase> damaged;
      ASSERT_EQ(NodeDatabase::Open(copy, damaged), OpenVerdict::kOk);
      EXPECT_GT(damaged->DamagedPages(), 0u);
      if (c.ptype == kPageNbt) {
        for (const NodeEntry& node : db->Nodes()) {
          if (node.nid == lostKey) continue;
          const auto found = damaged->FindNode(node.nid);
          ASSERT_NE(found, nullptr) << node.nid << " data " << node.bidData << " sub " << node.bidSub << " parent " << node.nidParent;
          EXPECT_EQ(found->bidData, node.bidData) << node.nid;
        }
        if (lostKey != 0) {
          const auto spoilt = damaged->FindNode((lostKey & ~0x1Fu) | 0x09);
          EXPECT_EQ(spoilt, nullptr);
        }
      } else {
        for (const BlockEntry& block : db->Blocks()) {
          const auto found = damaged->FindBlock(block.bid);
          if (BlockKey(block.bid) == BlockKey(lostKey)) {
            if (found != nullptr) {
              EXPECT_EQ(found->ib, block.ib) << "a scanned copy, never the spoilt entry";
            }
            continue;
          }
          ASSERT_NE(found, nullptr) << block.bid;
          EXPECT_EQ(found->ib, block.ib) << block.bid;
        }
      }
      EXPECT_GT(OpenAndVisit(copy), 1u);
    }
  }
}

// Logs on to `path` and opens the object of node `nid`, answering how the open went.
void TryOpenNodeOf(const std::filesystem::path& path, std::uint32_t nid, std::vector<ProviderStore>& stores,
                   ComPtr<IUnknown>& object, HRESULT* opened) {
  PropertyBag settings;
  const std::string s = path.string();
  settings.Set(PR_PST_PATH_W, std::u16string(s.begin(), s.end()));
  ASSERT_EQ(LogonFile(settings, 0, 0, stores), S_OK);
  Bytes id(24, 0);
  SPropTagArray keyTag{1, {PR_RECORD_KEY}};
  ULONG count = 0;
  LPSPropValue key = nullptr;
  ASSERT_EQ(stores[0].store->GetProps(&keyTag, 0, &count, &key), S_OK);
  std::copy(key->Value.bin.lpb, key->Value.bin.lpb + 16, id.begin() + 4);
  MAPIFreeBuffer(key);
  for (int i = 0; i < 4; ++i) id[20 + i] = static_cast<BYTE>(nid >> (8 * i));
  ULONG type = 0;
  *opened = stores[0].store->OpenEntry(24, reinterpret_cast<LPENTRYID>(id.data()), nullptr, 0, &type, object.put());
}

void OpenNodeOf(const std::filesystem::path& path, std::uint32_t nid, std::vector<ProviderStore>& stores,
                ComPtr<IUnknown>& object) {
  HRESULT opened = E_FAIL;
  ASSERT_NO_FATAL_FAILURE(TryOpenNodeOf(path, nid, stores, object, &opened));
  ASSERT_EQ(opened, S_OK);
}

// An edit that leaves a node's first block no longer a heap.
bool NoLongerAHeap(std::vector<std::uint8_t>& data) {
  if (data.size() < 4) return false;
  data[2] = 0;
  return true;
}

// The last mail of the store and the folder it names as its parent; zeros without one.
std::pair<std::uint32_t, std::uint32_t> LastMailAndFolder(const NodeDatabase& db) {
  std::pair<std::uint32_t, std::uint32_t> found{0, 0};
  for (const NodeEntry& e : db.Nodes())
    if ((e.nid & 0x1F) == 0x04) found = {e.nid, e.nidParent};
  return found;
}

// A folder whose contents table cannot be read still lists its messages: their nodes name it
// as their parent.
TEST_F(PstDamaged, AFolderWhoseContentsTableIsLostStillListsItsMessages) {
  const auto path = SamplePstFile("single-mail.pst");
  if (path.empty()) GTEST_SKIP() << "sample absent";
  std::shared_ptr<const NodeDatabase> db;
  ASSERT_EQ(NodeDatabase::Open(path, db), OpenVerdict::kOk);
  const auto [mail, folder] = LastMailAndFolder(*db);
  ASSERT_NE(mail, 0u);
  ASSERT_EQ(folder & 0x1F, 0x02u);
  const auto copy = scratch_ / "lost-contents.pst";
  const std::uint32_t contents = (folder & ~0x1Fu) | 0x0E;
  ASSERT_TRUE(CopyWithEditedNode(path, copy, contents, NoLongerAHeap));
  std::vector<ProviderStore> stores;
  ComPtr<IUnknown> object;
  ASSERT_NO_FATAL_FAILURE(OpenNodeOf(copy, folder, stores, object));
  ComPtr<IMAPITable> table;
  ASSERT_EQ(static_cast<IMAPIFolder*>(object.get())->GetContentsTable(0, table.put()), S_OK);
  SizedSPropTagArray(3, tags) = {3, {PR_ENTRYID, PR_SUBJECT_W, PR_MESSAGE_CLASS_W}};
  ASSERT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&tags), 0), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(table->QueryRows(10, 0, &rows), S_OK);
  ASSERT_EQ(rows->cRows, 1u);
  const SPropValue* cells = rows->aRow[0].lpProps;
  ASSERT_EQ(cells[0].ulPropTag, PR_ENTRYID);
  ASSERT_EQ(cells[0].Value.bin.cb, 24u);
  const BYTE* n = cells[0].Value.bin.lpb + 20;
  EXPECT_EQ(static_cast<std::uint32_t>(n[0] | (n[1] << 8) | (n[2] << 16) | (n[3] << 24)), mail);
  EXPECT_EQ(cells[1].ulPropTag, PR_SUBJECT_W);
  EXPECT_EQ(cells[2].ulPropTag, PR_MESSAGE_CLASS_W);
  FreeProws(rows);
  // The associated table, sound, gains nothing.
  ComPtr<IMAPITable> associated;
  ASSERT_EQ(static_cast<IMAPIFolder*>(object.get())->GetContentsTable(MAPI_ASSOCIATED, associated.put()), S_OK);
  ULONG associatedRows = 0;
  ASSERT_EQ(associated->GetRowCount(0, &associatedRows), S_OK);
  std::size_t associatedNodes = 0;
  for (const NodeEntry& e : db->Nodes()) associatedNodes += e.nidParent == folder && (e.nid & 0x1F) == 0x08;
  EXPECT_EQ(associatedRows, associatedNodes);
}

// Subfolders name their parent too: a lost hierarchy table still lists them.
TEST_F(PstDamaged, AFolderWhoseHierarchyTableIsLostStillListsItsSubfolders) {
  const auto path = SamplePstFile("single-mail.pst");
  if (path.empty()) GTEST_SKIP() << "sample absent";
  std::shared_ptr<const NodeDatabase> db;
  ASSERT_EQ(NodeDatabase::Open(path, db), OpenVerdict::kOk);
  std::uint32_t parent = 0;
  for (const NodeEntry& e : db->Nodes())
    if ((e.nid & 0x1F) == 0x04) parent = db->FindNode(e.nidParent)->nidParent;  // the mail's folder's parent
  ASSERT_EQ(parent & 0x1F, 0x02u);
  std::set<std::uint32_t> subfolders;
  for (const NodeEntry& e : db->Nodes())
    if (e.nidParent == parent && e.nid != parent && ((e.nid & 0x1F) == 0x02 || (e.nid & 0x1F) == 0x03))
      subfolders.insert(e.nid);
  ASSERT_FALSE(subfolders.empty());
  const auto copy = scratch_ / "lost-hierarchy.pst";
  ASSERT_TRUE(CopyWithEditedNode(path, copy, (parent & ~0x1Fu) | 0x0D, NoLongerAHeap));
  std::vector<ProviderStore> stores;
  ComPtr<IUnknown> object;
  ASSERT_NO_FATAL_FAILURE(OpenNodeOf(copy, parent, stores, object));
  ComPtr<IMAPITable> table;
  ASSERT_EQ(static_cast<IMAPIFolder*>(object.get())->GetHierarchyTable(0, table.put()), S_OK);
  SizedSPropTagArray(2, tags) = {2, {PR_ENTRYID, PR_DISPLAY_NAME_W}};
  ASSERT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&tags), 0), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(table->QueryRows(100, 0, &rows), S_OK);
  std::set<std::uint32_t> listed;
  for (ULONG r = 0; r < rows->cRows; ++r) {
    const SPropValue* cells = rows->aRow[r].lpProps;
    ASSERT_EQ(cells[0].Value.bin.cb, 24u);
    const BYTE* n = cells[0].Value.bin.lpb + 20;
    listed.insert(static_cast<std::uint32_t>(n[0] | (n[1] << 8) | (n[2] << 16) | (n[3] << 24)));
    EXPECT_EQ(cells[1].ulPropTag, PR_DISPLAY_NAME_W) << "the folder's own name fills its row";
  }
  FreeProws(rows);
  EXPECT_EQ(listed, subfolders);
}

// A property whose value cannot be found is answered as an error; its message still opens
// with every other property.
TEST_F(PstDamaged, ADamagedPropertyLeavesItsMessageReadable) {
  const auto path = SamplePstFile("single-mail.pst");
  if (path.empty()) TESSALY_SKIP_OR_FAIL() << "sample absent";
  std::shared_ptr<const NodeDatabase> db;
  ASSERT_EQ(NodeDatabase::Open(path, db), OpenVerdict::kOk);
  std::uint32_t mail = 0;
  for (const NodeEntry& e : db->Nodes())
    if ((e.nid & 0x1F) == 0x04) mail = e.nid;
  ASSERT_NE(mail, 0u);
  const auto copy = scratch_ / "damaged-subject.pst";
  ASSERT_TRUE(CopyWithEditedNode(path, copy, mail, [](std::vector<std::uint8_t>& data) {
    const std::uint8_t subject[] = {0x37, 0x00, 0x1F, 0x00};  // PR_SUBJECT_W's record
    return PointRecordAtMissingAllocation(data, subject);
  }));
  std::vector<ProviderStore> stores;
  ComPtr<IUnknown> message;
  ASSERT_NO_FATAL_FAILURE(OpenNodeOf(copy, mail, stores, message));
  SizedSPropTagArray(2, tags) = {2, {PR_SUBJECT_W, PR_MESSAGE_CLASS_W}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  ASSERT_EQ(static_cast<IMessage*>(message.get())
                ->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &count, &values),
            MAPI_W_ERRORS_RETURNED);
  EXPECT_EQ(values[0].ulPropTag, PROP_TAG(PT_ERROR, 0x0037));
  EXPECT_EQ(values[0].Value.err, MAPI_E_CORRUPT_DATA);
  EXPECT_EQ(values[1].ulPropTag, PR_MESSAGE_CLASS_W);
  MAPIFreeBuffer(values);
}

// The display name of the object of node `nid` and how many properties it has; empty and 0
// when it does not open.
struct Seen {
  std::u16string name;
  ULONG properties = 0;
};

Seen SeenOf(const std::filesystem::path& path, std::uint32_t nid) {
  std::vector<ProviderStore> stores;
  ComPtr<IUnknown> object;
  HRESULT opened = E_FAIL;
  TryOpenNodeOf(path, nid, stores, object, &opened);
  Seen seen;
  if (opened != S_OK) return seen;
  LPSPropValue values = nullptr;
  static_cast<IMAPIProp*>(object.get())->GetProps(nullptr, MAPI_UNICODE, &seen.properties, &values);
  for (ULONG i = 0; i < seen.properties; ++i)
    if (values[i].ulPropTag == PR_DISPLAY_NAME_W) seen.name = values[i].Value.lpszW;
  MAPIFreeBuffer(values);
  return seen;
}

// A bit flipped in a folder's property block fails the block's checksum or its trailer. The
// folder still opens with its own properties when the heap's layout holds or the checksum
// vouches for the data, as readers that never check either find it; a flip in the layout
// itself leaves it with what its parent's row says of it, and still with its messages.
TEST_F(PstDamaged, AFolderWhosePropertyBlockIsDamagedStillOpensWithItsMessages) {
  std::size_t checked = 0;
  for (const auto& [path, db] : OpenSamples()) {
    SCOPED_TRACE(path.filename().string());
    // The folder with the most messages whose properties are one block.
    std::uint32_t folder = 0;
    std::size_t messages = 0;
    for (const NodeEntry& e : db->Nodes()) {
      const auto block = db->FindBlock(e.bidData);
      if ((e.nid & 0x1F) != 0x02 || block == nullptr || IsInternalBid(block->bid) || block->Compressed()) continue;
      const auto children = db->ChildrenOf(e.nid);
      const auto count = static_cast<std::size_t>(
          std::count_if(children.begin(), children.end(), [](std::uint32_t nid) { return (nid & 0x1F) == 0x04; }));
      if (count > messages) {
        folder = e.nid;
        messages = count;
      }
    }
    if (folder == 0) continue;
    const auto block = db->FindBlock(db->FindNode(folder)->bidData);
    const ByteVector decoded = db->ReadBlock(block->bid);
    const std::size_t map = Le16(decoded, 0);
    std::size_t largest = 0, largestAt = 0;
    for (std::size_t i = 0; i < Le16(decoded, map); ++i) {
      const std::size_t begin = Le16(decoded, map + 4 + 2 * i), end = Le16(decoded, map + 6 + 2 * i);
      if (end - begin > largest) {
        largest = end - begin;
        largestAt = begin + largest / 2;
      }
    }
    ASSERT_GT(largest, 0u);
    struct Case {
      const char* name;
      std::size_t at;
      bool ownProperties;  // otherwise only its parent's row
    };
    const BlockLayout& layout = BlockLayoutOf(db->GetHeader());
    const std::size_t trailer = BlockSpan(*block, db->GetHeader()) - layout.trailerSize;
    const Case cases[] = {{"a byte inside its largest allocation", largestAt, true},
                          {"the checksum in its trailer", trailer + layout.crcAt, true},
                          {"the id in its trailer", trailer + layout.bidAt + 1, true},
                          {"the size in its trailer", trailer, true},
                          {"the page map's first offset", map + 4, false}};
    const Seen whole = SeenOf(path, folder);
    ASSERT_FALSE(whole.name.empty());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      auto bytes = ReadAll(path);
      bytes[block->ib + c.at] ^= 0x04;
      const auto copy = scratch_ / path.filename();
      WriteAll(copy, bytes);
      std::vector<ProviderStore> stores;
      ComPtr<IUnknown> object;
      ASSERT_NO_FATAL_FAILURE(OpenNodeOf(copy, folder, stores, object));
      const Seen seen = SeenOf(copy, folder);
      EXPECT_EQ(seen.name, whole.name);
      if (c.ownProperties) {
        EXPECT_EQ(seen.properties, whole.properties);
      }
      ComPtr<IMAPITable> table;
      ASSERT_EQ(static_cast<IMAPIFolder*>(object.get())->GetContentsTable(0, table.put()), S_OK);
      ULONG rows = 0;
      ASSERT_EQ(table->GetRowCount(0, &rows), S_OK);
      EXPECT_EQ(rows, messages);
      ++checked;
    }
  }
  if (checked == 0) TESSALY_SKIP_OR_FAIL() << "no sample has a folder of one property block";
}

// A folder's messages name it as their parent, and a folder its parent: what is lost of the
// three (the folder's own properties, its contents table, the message) still leaves the
// message found, or counted as a row that cannot be read.
TEST_F(PstDamaged, AMessageIsFoundOrCountedWhateverOfItsFolderIsLost) {
  const auto path = SamplePstFile("single-mail.pst");
  if (path.empty()) TESSALY_SKIP_OR_FAIL() << "sample absent";
  std::shared_ptr<const NodeDatabase> db;
  ASSERT_EQ(NodeDatabase::Open(path, db), OpenVerdict::kOk);
  const auto [mail, folder] = LastMailAndFolder(*db);
  ASSERT_NE(mail, 0u);
  const std::uint32_t contents = (folder & ~0x1Fu) | 0x0E;
  struct Case {
    const char* name;
    std::vector<std::uint32_t> lost;
    bool messageRead;
  };
  const Case cases[] = {
      {"contents table and message", {contents, mail}, false},
      {"folder's properties and contents table", {folder, contents}, true},
      {"folder's properties, contents table and message", {folder, contents, mail}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto from = path;
    for (std::size_t i = 0; i < c.lost.size(); ++i) {
      const auto copy = scratch_ / ("lost-" + std::to_string(i) + ".pst");
      ASSERT_TRUE(CopyWithEditedNode(from, copy, c.lost[i], NoLongerAHeap));
      from = copy;
    }
    std::vector<ProviderStore> stores;
    ComPtr<IUnknown> object;
    ASSERT_NO_FATAL_FAILURE(OpenNodeOf(from, folder, stores, object));
    ComPtr<IMAPITable> table;
    ASSERT_EQ(static_cast<IMAPIFolder*>(object.get())->GetContentsTable(0, table.put()), S_OK);
    SizedSPropTagArray(1, tags) = {1, {PR_ENTRYID}};
    ASSERT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&tags), 0), S_OK);
    LPSRowSet rows = nullptr;
    ASSERT_EQ(table->QueryRows(10, 0, &rows), S_OK);
    ASSERT_EQ(rows->cRows, 1u);
    EXPECT_EQ(rows->aRow[0].lpProps[0].ulPropTag == PR_ENTRYID, c.messageRead);
    FreeProws(rows);
  }
}

// A value too large for its object's heap lives in a stream of blocks of its own, with no
// layout to check: a flipped bit costs that byte, not the whole body or attachment.
TEST_F(PstDamaged, AFlippedBitInAStreamedValueCostsOnlyThatByte) {
  std::size_t checked = 0;
  for (const auto& [path, db] : OpenSamples()) {
    SCOPED_TRACE(path.filename().string());
    // A message's value in a stream of one uncompressed block.
    std::uint32_t message = 0;
    PcEntry value{};
    Found<BlockEntry> block;
    for (const NodeEntry& e : db->Nodes()) {
      if ((e.nid & 0x1F) != 0x04 || block != nullptr) continue;
      try {
        PropertyContext pc(*Node::Find(db, e.nid));
        for (const PcEntry& entry : pc.Entries()) {
          if (IsInlineType(entry.type) || IsHeapId(entry.hnid)) continue;
          for (const SubnodeEntry& sub : pc.GetNode().Subnodes()) {
            const Found<BlockEntry> b = sub.nid == entry.hnid ? db->FindBlock(sub.bidData) : Found<BlockEntry>{};
            if (b == nullptr || IsInternalBid(b->bid) || b->Compressed() || b->cb < 16) continue;
            message = e.nid;
            value = entry;
            block = b;
          }
          if (block != nullptr) break;
        }
      } catch (const CorruptData&) {
      }
    }
    if (block == nullptr) continue;
    const ByteVector whole = PropertyContext(*Node::Find(db, message)).Value(value);
    auto bytes = ReadAll(path);
    bytes[block->ib + block->cb / 2] ^= 0x20;
    const auto copy = scratch_ / path.filename();
    WriteAll(copy, bytes);
    std::shared_ptr<const NodeDatabase> damaged;
    ASSERT_EQ(NodeDatabase::Open(copy, damaged), OpenVerdict::kOk);
    const ByteVector read = PropertyContext(*Node::Find(damaged, message)).Value(value);
    ASSERT_EQ(read.size(), whole.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < read.size(); ++i) differing += read[i] != whole[i];
    EXPECT_EQ(differing, 1u);
    ++checked;
  }
  if (checked == 0) TESSALY_SKIP_OR_FAIL() << "no sample has a streamed value of one block";
}

}  // namespace
}  // namespace Morwick::platform::pst
