#include "platform/providers/pst/ndb/pst_node.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/providers/pst/ndb/pst_large_page_testutil.h"

namespace Morwick::platform::pst {
namespace {

using large_page::Bytes;

constexpr std::uint32_t kNid = 0x200024;
constexpr std::uint64_t kRootBid = 0x1002;  // internal: bit 1 set

// A data tree under an XXBLOCK: each entry of `parts` one child, an XBLOCK of that many leaves,
// or, for -1, a data block standing in the XXBLOCK itself. The leaves differ in size and
// content, so that a block read from the wrong place shows.
struct TreeShape {
  const char* name;
  std::vector<int> parts;
};

class PstPartedNode : public ::testing::TestWithParam<TreeShape> {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("tessaly-parted-node-" + std::to_string(::getpid()) + "-" + GetParam().name + ".ost");
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }

  static Bytes TreeBlock(int level, const std::vector<std::uint64_t>& children, std::uint32_t total) {
    Bytes x(8 + 8 * children.size());
    x[0] = 0x01;
    x[1] = static_cast<std::uint8_t>(level);
    Put16(x.data() + 2, static_cast<std::uint16_t>(children.size()));
    Put32(x.data() + 4, total);
    for (std::size_t i = 0; i < children.size(); ++i) Put64(x.data() + 8 + 8 * i, children[i]);
    return x;
  }

  // The store, and in `leaves` the content of each leaf in stream order. `edit` may change the
  // tree's blocks before they are placed.
  std::shared_ptr<const NodeDatabase> Build(const std::vector<int>& parts, std::vector<Bytes>& leaves,
                                            const std::function<void(std::vector<std::uint64_t>&, int)>& editPart =
                                                nullptr) {
    large_page::StoreBuilder builder;
    std::uint64_t nextLeaf = 0x2000, nextX = 0x3002;
    std::vector<std::uint64_t> top;
    std::uint32_t total = 0;
    auto addLeaf = [&] {
      const std::size_t n = leaves.size();
      Bytes content(300 + 37 * (n % 5), static_cast<std::uint8_t>(n + 1));
      content[0] = static_cast<std::uint8_t>(n);
      builder.AddBlock(nextLeaf, content, false);
      leaves.push_back(content);
      total += static_cast<std::uint32_t>(content.size());
      nextLeaf += 4;
      return nextLeaf - 4;
    };
    for (std::size_t p = 0; p < parts.size(); ++p) {
      if (parts[p] < 0) {
        top.push_back(addLeaf());
        continue;
      }
      const std::uint32_t before = total;
      std::vector<std::uint64_t> children;
      for (int i = 0; i < parts[p]; ++i) children.push_back(addLeaf());
      if (editPart) editPart(children, static_cast<int>(p));
      builder.AddBlock(nextX, TreeBlock(1, children, total - before), false);
      top.push_back(nextX);
      nextX += 4;
    }
    builder.AddBlock(kRootBid, TreeBlock(2, top, total), false);
    builder.AddNode(kNid, kRootBid);
    builder.AddBlock(0x104, Bytes(64, 0), false);
    builder.AddNode(0x21, 0x104);
    large_page::WriteFile(path_, builder.Finish().bytes);
    std::shared_ptr<const NodeDatabase> db;
    EXPECT_EQ(NodeDatabase::Open(path_, db), OpenVerdict::kOk);
    return db;
  }

  std::filesystem::path path_;
};

Bytes Joined(const std::vector<Bytes>& leaves) {
  Bytes all;
  for (const Bytes& leaf : leaves) all.insert(all.end(), leaf.begin(), leaf.end());
  return all;
}

// The node holds one part of its list at a time, and reads as if it held all of it: blocks by
// index in any order, sizes, and byte ranges across the parts' edges.
TEST_P(PstPartedNode, ReadsAsTheWholeList) {
  std::vector<Bytes> leaves;
  const auto db = Build(GetParam().parts, leaves);
  ASSERT_TRUE(db);
  const Bytes all = Joined(leaves);
  const auto node = Node::Find(db, kNid);
  ASSERT_TRUE(node.has_value());
  ASSERT_EQ(node->BlockCount(), leaves.size());
  EXPECT_EQ(node->Size(), all.size());
  EXPECT_EQ(db->DataTree(kRootBid).size(), leaves.size());
  // Backwards, then forwards: every step out of the part in hand reads another.
  for (std::size_t i = leaves.size(); i-- > 0;) {
    EXPECT_EQ(node->BlockSize(i), leaves[i].size()) << i;
    const ByteSpan block = node->Block(i);
    EXPECT_EQ(Bytes(block.begin(), block.end()), leaves[i]) << i;
  }
  const Node copy = *node;
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    const ByteSpan block = copy.Block(i);
    EXPECT_EQ(Bytes(block.begin(), block.end()), leaves[i]) << i;
  }
  EXPECT_THROW(node->Block(leaves.size()), CorruptData);
  // Ranges that start in every block and run over one or more edges, and past the end.
  for (std::size_t length : {std::size_t{1}, std::size_t{350}, std::size_t{1000}, all.size()}) {
    for (std::uint64_t offset = 0; offset < all.size(); offset += 97) {
      Bytes out(length);
      const std::size_t n = node->Read(offset, out);
      const std::size_t expected = std::min<std::size_t>(length, all.size() - offset);
      ASSERT_EQ(n, expected) << offset << "+" << length;
      EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n),
                             all.begin() + static_cast<std::ptrdiff_t>(offset)))
          << offset << "+" << length;
    }
  }
  Bytes whole(all.size());
  EXPECT_EQ(node->Read(0, whole), all.size());
  EXPECT_EQ(whole, all);
}

// A leaf missing from the index is refused at the first look at the node, wherever its part
// lies: not only once a reader reaches it.
TEST_P(PstPartedNode, RefusesADamagedPartAtOnce) {
  const std::vector<int>& parts = GetParam().parts;
  int last = -1;
  for (std::size_t p = 0; p < parts.size(); ++p)
    if (parts[p] > 0) last = static_cast<int>(p);
  std::vector<Bytes> leaves;
  const auto db = Build(parts, leaves, [last](std::vector<std::uint64_t>& children, int part) {
    if (part == last) children.back() = 0x9990;
  });
  ASSERT_TRUE(db);
  const auto node = Node::Find(db, kNid);
  ASSERT_TRUE(node.has_value());
  EXPECT_THROW(node->BlockCount(), CorruptData);
  EXPECT_THROW(node->Size(), CorruptData);
  EXPECT_THROW(node->Block(0), CorruptData);
}

// A part that reads differently from the first reading is refused, not read at offsets that no
// longer hold.
TEST_P(PstPartedNode, RefusesAPartThatChanged) {
  std::vector<Bytes> leaves;
  const auto db = Build(GetParam().parts, leaves);
  ASSERT_TRUE(db);
  DataBlockRefs held;
  DataTreeParts parts;
  db->DataTree(kRootBid, held, parts);
  if (GetParam().parts.size() == 1) {
    // A single part is held whole, as any small tree is.
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(held.size(), leaves.size());
    return;
  }
  ASSERT_GE(parts.size(), 3u);
  EXPECT_EQ(parts.back().firstBlock, leaves.size());
  DataBlockRefs part;
  ASSERT_NO_THROW(db->ReadDataTreePart(parts, 0, part));
  DataTreeParts moved = parts;
  ++moved[1].firstBlock;
  EXPECT_THROW(db->ReadDataTreePart(moved, 0, part), CorruptData);
  moved = parts;
  ++moved[1].start;
  EXPECT_THROW(db->ReadDataTreePart(moved, 0, part), CorruptData);
  EXPECT_THROW(db->ReadDataTreePart(parts, parts.size() - 1, part), CorruptData);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PstPartedNode,
                         ::testing::Values(TreeShape{"ThreeParts", {3, 4, 2}}, TreeShape{"OnePart", {5}},
                                           TreeShape{"LeafBesideAnXblock", {-1, 3, -1}},
                                           TreeShape{"EmptyXblockBetween", {2, 0, 3}},
                                           TreeShape{"OneLeafParts", {1, 1, 1, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Morwick::platform::pst
