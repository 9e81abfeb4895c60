/*
 * Exercises the store reader from its byte-level helpers up to whole files. Block encoding and the
 * checksum run on bytes made in memory, Open's refusals on a text file and a missing path, and the
 * rest on sample stores. For each sample the test opens the database, looks up two fixed nodes,
 * then walks the node list, building a Node from each entry's block ids and reading its blocks and
 * direct subnodes.
 */
#include "platform/providers/pst/ndb/pst_node_database.h"

#include <gtest/gtest.h>

#include "platform/providers/pst/ndb/pst_crc.h"
#include "platform/providers/pst/ndb/pst_crypt.h"
#include "platform/providers/pst/ndb/pst_node.h"
#include "platform/providers/pst/ndb/pst_testutil.h"

namespace Morwick::platform::pst {
namespace {

TEST(PstCrypt, BothEncodingsRoundTrip) {
  ByteVector original(300);
  // Because 7 is odd, the first 256 positions yield every byte value once, so each one goes
  // through both encodings: position 36 gives 255 and position 37 wraps to 6.
  for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<std::uint8_t>(i * 7 + 3);
  for (CryptMethod method : {CryptMethod::kPermute, CryptMethod::kCyclic}) {
    ByteVector data = original;
    EncodeBlock(method, 0x12345678ABCDull, data);
    // Without this check, an encoder and decoder that both did nothing would pass the round trip.
    EXPECT_NE(data, original);
    DecodeBlock(method, 0x12345678ABCDull, data);
    EXPECT_EQ(data, original);
  }
}

TEST(PstCrc, MatchesTheFormatsCheckValue) {
  // Not the zip CRC: no initial or final inversion.
  const std::string text = "123456789";
  const ByteVector bytes(text.begin(), text.end());
  // Seeding with all ones and inverting the result turns the bare CRC into the zip one, whose
  // well-known check value for these nine digits is 0xCBF43926.
  EXPECT_EQ(ComputeCrc(0xFFFFFFFFu, bytes) ^ 0xFFFFFFFFu, 0xCBF43926u);
  EXPECT_EQ(ComputeCrc(0, ByteSpan()), 0u);
}

TEST(PstNodeDatabase, RefusesWhatIsNotAStore) {
  const auto path = std::filesystem::temp_directory_path() / "tessaly-pst-not-a-store.pst";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("From - this is a mailbox, not a personal store\n", f);
    // Closing flushes the text, so Open below reads the full line and not an empty file.
    std::fclose(f);
  }
  std::shared_ptr<const NodeDatabase> db;
  EXPECT_EQ(NodeDatabase::Open(path, db), OpenVerdict::kNotAStore);
  EXPECT_EQ(NodeDatabase::Open(path.string() + ".missing", db), OpenVerdict::kCannotOpen);
  std::filesystem::remove(path);
}

// Every node of every sample reads: its data tree gives blocks that pass their checks, and its
// subnode tree (with the subnodes' own data) reads as well.
TEST(PstNodeDatabase, EveryNodeOfEverySampleReads) {
  const auto files = SamplePstFiles();
  if (files.empty()) TESSALY_SKIP_OR_FAIL() << "no sample stores";
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    std::shared_ptr<const NodeDatabase> db;
    ASSERT_EQ(NodeDatabase::Open(path, db), OpenVerdict::kOk);
    EXPECT_EQ(db->DamagedPages(), 0u);
    ASSERT_NE(db->FindNode(0x21), nullptr) << "message store node";
    ASSERT_NE(db->FindNode(0x122), nullptr) << "root folder node";
    // Decoded, the store's node is a heap holding a property context.
    auto store = Node::Find(db, 0x21);
    ASSERT_TRUE(store.has_value());
    EXPECT_EQ(store->Block(0)[2], 0xEC);
    EXPECT_EQ(store->Block(0)[3], 0xBC);
    for (const NodeEntry& entry : db->Nodes()) {
      Node node(db, entry.bidData, entry.bidSub);
      std::uint64_t total = 0;
      for (std::size_t i = 0; i < node.BlockCount(); ++i) total += node.Block(i).size();
      // Size must agree with the sum of the block lengths, since callers size their buffers by it,
      // as the subnode read below does.
      EXPECT_EQ(total, node.Size()) << "nid " << entry.nid;
      for (const SubnodeEntry& sub : node.Subnodes()) {
        auto child = node.Subnode(sub.nid);
        ASSERT_TRUE(child.has_value());
        ByteVector all(static_cast<std::size_t>(child->Size()));
        EXPECT_EQ(child->Read(0, all), all.size());
      }
    }
    // A floor on the node count keeps the loop above from passing merely because the list came
    // back almost empty.
    EXPECT_GT(db->Nodes().size(), 20u);
  }
}

}  // namespace
}  // namespace Morwick::platform::pst
