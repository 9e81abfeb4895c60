// The cache files pstgen writes, of both page sizes and with compressed blocks, read back by
// the store reader: through the provider's MAPI objects, folder by folder against pypff's
// counts, and value by value against libpff.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "platform/providers/pst/ltp/pst_libpff_compare_testutil.h"
#include "platform/providers/pst/messaging/pst_store_walk_testutil.h"
#include "platform/providers/pst/ndb/pst_node.h"
#include "platform/providers/pst/ndb/pst_node_database.h"
#include "platform/testing/pypff_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "tools/pstgen/pstgen_testutil.h"

namespace Morwick::pstgen::testing {
namespace {

using platform::pst::NodeDatabase;
using platform::pst::OpenVerdict;

constexpr const char* kPython = Morwick::testing::kDebianPython;

struct Kind {
  const char* name;
  const char* options;
  bool largePages;
  bool compressed;
  // libpff (20180714) inflates the compressed blocks of an encoded file but leaves them
  // encoded; readpst reads them as the reader does, the same as in the unencoded file.
  bool libpffReadsIt = true;
};

constexpr Kind kKinds[] = {
    {"cache.ost", "--ost", false, false},
    {"cache-4k.ost", "--ost --page-size 4096", true, false},
    {"cache-4k-compressed.ost", "--ost --page-size 4096 --compress", true, true},
    // Encoded and compressed: the order of the two is the reader's to find.
    {"cache-4k-compressed-permuted.ost", "--ost --page-size 4096 --compress --permute", true, true, false},
};

using Morwick::testing::HavePypff;

// Messages per folder path below the root, as pypff counts them.
std::map<std::string, std::size_t> PypffCounts(const std::filesystem::path& store, const std::filesystem::path& dir) {
  std::map<std::string, std::size_t> counts;
  const auto out = dir / "pypff.txt";
  const std::string script = std::string(TESSALY_SOURCE_DIR) + "/cli/testdata/pff_folder_counts.py";
  if (RunCommand(std::string(kPython) + " " + Quoted(script) + " " + Quoted(store), out) != 0) {
    ADD_FAILURE() << "pypff cannot read " << store << ": " << ReadAll(out);
    return counts;
  }
  std::istringstream lines(ReadAll(out));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t tab = line.find('\t');
    // The root's own line has an empty path; the walk starts below it.
    if (tab != std::string::npos && tab + 1 < line.size()) counts[line.substr(tab + 1)] = std::stoul(line.substr(0, tab));
  }
  return counts;
}

class PstgenOstRead : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = ScratchFolder("ost_read"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path Write(const Kind& kind) {
    const auto path = dir_ / kind.name;
    EXPECT_EQ(RunCommand(std::string(PSTGEN_PATH) + " sample " + Quoted(path) + " " + kind.options, dir_ / "pstgen.log"),
              0)
        << ReadAll(dir_ / "pstgen.log");
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(PstgenOstRead, EachKindOpensAsWritten) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    std::shared_ptr<const NodeDatabase> db;
    ASSERT_EQ(NodeDatabase::Open(Write(kind), db), OpenVerdict::kOk);
    EXPECT_EQ(db->GetHeader().HasLargePages(), kind.largePages);
    EXPECT_EQ(db->DamagedPages(), 0u);
    std::size_t compressed = 0, large = 0;
    for (const auto& block : db->Blocks()) {
      compressed += block.Compressed();
      large += block.cbInflated > 8192 - 16;
    }
    EXPECT_EQ(compressed > 0, kind.compressed) << compressed << " compressed blocks";
    if (kind.largePages) {
      EXPECT_GT(large, 0u) << "no block past what a 512-byte-page file allows";
    }
  }
}

// Every folder and message the store holds, in all three kinds alike and as pypff sees them.
TEST_F(PstgenOstRead, EveryFolderAndMessageReadsAsPypffCountsThem) {
  if (!HavePypff()) TESSALY_SKIP_OR_FAIL() << "python3-pypff is not installed";
  std::map<std::string, std::size_t> first;
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const auto store = Write(kind);
    const platform::pst::StoreWalk walk = platform::pst::WalkStore(store);
    ASSERT_GT(walk.opened, 1u);
    EXPECT_GT(walk.attachmentBytes, 0u);
    EXPECT_EQ(walk.messagesByFolder, PypffCounts(store, dir_));
    std::size_t messages = 0;
    for (const auto& [path, n] : walk.messagesByFolder) messages += n;
    EXPECT_GT(messages, 10u);
    if (first.empty()) first = walk.messagesByFolder;
    else EXPECT_EQ(walk.messagesByFolder, first) << "differs from " << kKinds[0].name;
  }
}

platform::pst::ByteVector StreamOf(const platform::pst::Node& node) {
  platform::pst::ByteVector all(static_cast<std::size_t>(node.Size()));
  EXPECT_EQ(node.Read(0, all), all.size());
  return all;
}

// The same store encoded and compressed, and only compressed: every node and subnode reads to
// the same bytes, whichever of the two the file did first.
TEST_F(PstgenOstRead, EncodedCompressedBlocksReadAsInTheUnencodedFile) {
  std::shared_ptr<const NodeDatabase> plain, encoded;
  ASSERT_EQ(NodeDatabase::Open(Write(kKinds[2]), plain), OpenVerdict::kOk);
  ASSERT_EQ(NodeDatabase::Open(Write(kKinds[3]), encoded), OpenVerdict::kOk);
  ASSERT_NE(encoded->GetHeader().crypt, platform::pst::CryptMethod::kNone);
  ASSERT_EQ(plain->Nodes().size(), encoded->Nodes().size());
  std::size_t subnodes = 0;
  for (const auto& entry : plain->Nodes()) {
    const auto ours = platform::pst::Node::Find(plain, entry.nid);
    const auto theirs = platform::pst::Node::Find(encoded, entry.nid);
    ASSERT_TRUE(ours && theirs) << entry.nid;
    EXPECT_EQ(StreamOf(*ours), StreamOf(*theirs)) << "nid " << entry.nid;
    for (const auto& sub : ours->Subnodes()) {
      const auto other = theirs->Subnode(sub.nid);
      ASSERT_TRUE(other) << entry.nid << "/" << sub.nid;
      EXPECT_EQ(StreamOf(*ours->Subnode(sub.nid)), StreamOf(*other)) << "nid " << entry.nid << "/" << sub.nid;
      ++subnodes;
    }
  }
  EXPECT_GT(subnodes, 10u);
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Damage in a 4 KiB-page file with compressed blocks is met as in the others: a lost tree
// root is made up for by the leaf scan, cut and bit-flipped copies open with what remains.
TEST_F(PstgenOstRead, DamagedLargePageCopiesOpenWithWhatRemains) {
  // Enough messages that both trees have leaves below their roots.
  const auto store = dir_ / "scale-4k.ost";
  ASSERT_EQ(RunCommand(std::string(PSTGEN_PATH) + " scale " + Quoted(store) +
                           " --messages 400 --folder-size 200 --attachment-kb 1 --body-bytes 2000 " + kKinds[2].options,
                       dir_ / "pstgen.log"),
            0)
      << ReadAll(dir_ / "pstgen.log");
  const std::string bytes = ReadAll(store);
  const platform::pst::StoreWalk whole = platform::pst::WalkStore(store);
  ASSERT_GT(whole.opened, 10u);
  std::shared_ptr<const NodeDatabase> db;
  ASSERT_EQ(NodeDatabase::Open(store, db), OpenVerdict::kOk);
  const auto copy = dir_ / "damaged.ost";
  for (const bool nodeTree : {true, false}) {
    SCOPED_TRACE(nodeTree ? "node tree root lost" : "block tree root lost");
    std::string damaged = bytes;
    const std::uint64_t root = nodeTree ? db->GetHeader().nbtRoot.ib : db->GetHeader().bbtRoot.ib;
    ASSERT_LE(root + 4096, damaged.size());
    ASSERT_NE(damaged[root + 4061], 0) << "the root is the only leaf (cLevel 0)";
    damaged.replace(root, 4096, std::string(4096, '\0'));
    WriteBytes(copy, damaged);
    std::shared_ptr<const NodeDatabase> scanned;
    ASSERT_EQ(NodeDatabase::Open(copy, scanned), OpenVerdict::kOk);
    EXPECT_GT(scanned->DamagedPages(), 0u);
    for (const auto& node : db->Nodes()) EXPECT_NE(scanned->FindNode(node.nid), nullptr) << node.nid;
    EXPECT_EQ(platform::pst::WalkStore(copy).messagesByFolder, whole.messagesByFolder);
  }
  for (int percent : {10, 50, 90, 99}) {
    WriteBytes(copy, bytes.substr(0, bytes.size() * percent / 100));
    EXPECT_LE(platform::pst::WalkStore(copy).opened, whole.opened) << percent << "%";
  }
  std::mt19937 random(20261224);
  std::uniform_int_distribution<std::size_t> offset(0, bytes.size() - 1);
  for (int round = 0; round < 8; ++round) {
    std::string flipped = bytes;
    for (int flip = 0; flip < 64; ++flip) flipped[offset(random)] ^= static_cast<char>(1 << (random() % 8));
    WriteBytes(copy, flipped);
    platform::pst::WalkStore(copy);
  }
}

// Messages and subfolders name their parent node: when every contents table, or every
// hierarchy table, of a cache of either page size is lost, the walk still finds each folder
// and message where it was.
TEST_F(PstgenOstRead, LostTablesAreMadeUpForByTheParentsOfTheNodes) {
  constexpr std::uint32_t kHierarchyTable = 0x0D, kContentsTable = 0x0E;
  for (const Kind& kind : kKinds) {
    const auto store = Write(kind);
    const platform::pst::StoreWalk whole = platform::pst::WalkStore(store);
    ASSERT_GT(whole.messagesByFolder.size(), 3u) << kind.name;
    std::shared_ptr<const NodeDatabase> db;
    ASSERT_EQ(NodeDatabase::Open(store, db), OpenVerdict::kOk);
    for (const std::uint32_t table : {kContentsTable, kHierarchyTable}) {
      SCOPED_TRACE(std::string(kind.name) + (table == kContentsTable ? ": contents tables" : ": hierarchy tables"));
      std::string damaged = ReadAll(store);
      std::size_t spoilt = 0;
      for (const auto& node : db->Nodes()) {
        const platform::pst::Found<platform::pst::BlockEntry> block = (node.nid & 0x1F) == table ? db->FindBlock(node.bidData) : platform::pst::Found<platform::pst::BlockEntry>{};
        if (block == nullptr || platform::pst::IsInternalBid(block->bid)) continue;
        damaged[block->ib + 2] = static_cast<char>(damaged[block->ib + 2] ^ 0x5A);  // the heap's signature
        ++spoilt;
      }
      ASSERT_GT(spoilt, 3u);
      const auto copy = dir_ / "lost-tables.ost";
      WriteBytes(copy, damaged);
      EXPECT_EQ(platform::pst::WalkStore(copy).messagesByFolder, whole.messagesByFolder);
    }
  }
}

#ifdef TESSALY_HAVE_LIBPFF
// Bodies, attachments, recipients and every other value, as libpff reads them.
TEST_F(PstgenOstRead, EveryValueMatchesLibpff) {
  for (const Kind& kind : kKinds) {
    if (!kind.libpffReadsIt) continue;
    SCOPED_TRACE(kind.name);
    const platform::pst::LibpffTally tally = platform::pst::CompareStoreWithLibpff(Write(kind));
    EXPECT_GT(tally.compared, 200u);
    EXPECT_EQ(tally.mismatches, 0u);
    EXPECT_EQ(tally.libpffUnreadable, 0u);
  }
}
#endif

}  // namespace
}  // namespace Morwick::pstgen::testing
