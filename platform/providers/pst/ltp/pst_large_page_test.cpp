// The 4 KiB-page variant of Outlook 2013 and later on hand-built bytes: its B-tree pages, its
// blocks (larger than 8 KiB, DEFLATE-compressed or not) and whole small files, sound and
// damaged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

#include "platform/providers/pst/ltp/pst_bth.h"
#include "platform/providers/pst/ltp/pst_heap.h"
#include "platform/providers/pst/ltp/pst_property_context.h"
#include "platform/providers/pst/ndb/pst_block.h"
#include "platform/providers/pst/ndb/pst_crc.h"
#include "platform/providers/pst/ndb/pst_large_page_testutil.h"
#include "platform/providers/pst/ndb/pst_node.h"
#include "platform/providers/pst/ndb/pst_node_database.h"
#include "platform/providers/pst/ndb/pst_page.h"

namespace Morwick::platform::pst {
namespace {

using namespace large_page;

Header LargePageHeader(CryptMethod crypt = CryptMethod::kNone) {
  Header h;
  h.format = FileFormat::kUnicode4k;
  h.version = 36;
  h.crypt = crypt;
  return h;
}

Bytes Pattern(std::size_t size, unsigned seed = 1) {
  Bytes b(size);
  // Repetitive enough to compress, varied enough that a wrong offset shows.
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>((i / 7 + seed * (i % 13)) & 0xFF);
  return b;
}

void Recrc(Bytes& page) { Put32(page, 4076, ComputeCrc(0, std::span(page).first(4072))); }

// A leaf of the block tree holding the most entries of 24 bytes a 4 KiB page takes.
Bytes FullBlockLeaf() {
  std::vector<Bytes> entries;
  for (std::uint64_t i = 0; i < 4056 / 24; ++i) entries.push_back(BlockEntryBytes(4 * (i + 1), 0x10000 + 512 * i, 100, 300));
  return PageBytes(kBbt, 0, entries, 24, 0x8000);
}

TEST(PstLargePage, BTreePageChecks) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    int expectedLevel;
    bool sound;
  };
  const std::vector<Case> cases = {
      {"sound", [](Bytes&) {}, 0, true},
      {"any level asked", [](Bytes&) {}, -1, true},
      {"an entry byte changed", [](Bytes& p) { p[100] ^= 0x40; }, 0, false},
      {"a count byte changed", [](Bytes& p) { p[4056] ^= 0x01; }, 0, false},
      {"a checksum bit changed", [](Bytes& p) { p[4076] ^= 0x01; }, 0, false},
      {"the wrong type", [](Bytes& p) { p[4072] = p[4073] = kNbt; Recrc(p); }, 0, false},
      {"the type not repeated", [](Bytes& p) { p[4073] = 0x84; Recrc(p); }, 0, false},
      {"not the level asked", [](Bytes&) {}, 1, false},
      {"more entries than fit", [](Bytes& p) { Put16(p, 4056, 4056 / 24 + 1); Recrc(p); }, 0, false},
      {"entries too small", [](Bytes& p) { p[4060] = 16; Recrc(p); }, 0, false},
  };
  const Header header = LargePageHeader();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes page = FullBlockLeaf();
    c.damage(page);
    if (!c.sound) {
      EXPECT_THROW(CheckBTreePage(page, header, kBbt, c.expectedLevel), CorruptData);
      continue;
    }
    const BTreePage info = CheckBTreePage(page, header, kBbt, c.expectedLevel);
    // 169 entries: a one-byte count would still hold it, but a one-byte layout would read
    // cEntMax's low byte as the entry size.
    EXPECT_EQ(info.entryCount, 169u);
    EXPECT_EQ(info.entrySize, 24u);
    EXPECT_EQ(info.level, 0);
    EXPECT_TRUE(LooksLikeLeaf(page, PageLayoutOf(header)));
  }
}

TEST(PstLargePage, EntryCountsTakeTwoBytes) {
  // No page of these entry sizes holds more than 255, so the high byte of cEnt shows only
  // when it is damaged: then the page must fail, not be read with a count of its low byte.
  std::vector<Bytes> entries;
  for (std::uint64_t i = 0; i < 150; ++i) entries.push_back(BranchEntryBytes(i * 32, 0x10000 + 4096 * i));
  Bytes page = PageBytes(kNbt, 2, entries, 24, 0x9000);
  const BTreePage info = CheckBTreePage(page, LargePageHeader(), kNbt, 2);
  EXPECT_EQ(info.entryCount, 150u);
  EXPECT_EQ(info.level, 2);
  EXPECT_FALSE(LooksLikeLeaf(page, PageLayoutOf(LargePageHeader())));
  Put16(page, 4056, 0x0100 | 150);
  Recrc(page);
  EXPECT_THROW(CheckBTreePage(page, LargePageHeader(), kNbt, 2), CorruptData) << "256 + 150 entries do not fit";
}

struct BlockCase {
  const char* name;
  Bytes stored;
  std::uint16_t cbInflated;
  std::function<void(Bytes&)> damage;  // on the block as read from the file
  Bytes expected;                      // empty when the block is damaged
};

TEST(PstLargePage, BlocksAreCheckedThenInflated) {
  const Bytes text = Pattern(20000);
  const Bytes packed = Deflate(text);
  ASSERT_LT(packed.size(), text.size());
  Bytes corruptStream = packed;
  corruptStream[corruptStream.size() / 2] ^= 0x55;  // checksum matches, the stream does not
  Bytes wrongAdler = packed;
  wrongAdler.back() ^= 0x01;  // the deflate data is whole; the stream's own checksum fails
  Bytes trailing = packed;
  trailing.push_back(0x00);  // after the stream's end, as a writer may pad
  const Bytes shortText = Pattern(120, 3);
  const Bytes packedShort = Deflate(shortText);
  const std::size_t t = BlockBytes(packed, 0x40, 0x20000, 20000).size() - 24;
  // 64 KiB with the trailer: the most the variant's blocks hold.
  const Bytes largest = Pattern(65536 - 24, 9);

  const std::vector<BlockCase> cases = {
      {"stored as it is, larger than 8 KiB", Pattern(30000), 30000, [](Bytes&) {}, Pattern(30000)},
      {"compressed", packed, 20000, [](Bytes&) {}, text},
      {"compressed, inflating to the most a block holds", Deflate(largest), 65512, [](Bytes&) {}, largest},
      {"stored as it is, the most a block holds", largest, 65512, [](Bytes&) {}, largest},
      {"stored past the most a block holds", Pattern(65513), 65513, [](Bytes&) {}, {}},
      {"a compressed stream that is damaged", corruptStream, 20000, [](Bytes&) {}, {}},
      {"a compressed stream whose own checksum fails", wrongAdler, 20000, [](Bytes&) {}, {}},
      {"a compressed stream followed by a byte more", trailing, 20000, [](Bytes&) {}, text},
      {"inflating to fewer bytes than its index says", packedShort, 121, [](Bytes&) {}, {}},
      {"inflating to more bytes than its index says", packedShort, 119, [](Bytes&) {}, {}},
      {"stored larger than it inflates to", Pattern(300), 200, [](Bytes&) {}, {}},
      {"a data byte changed", packed, 20000, [](Bytes& b) { b[10] ^= 1; }, {}},
      {"its trailer naming another inflated size", packed, 20000, [t](Bytes& b) { Put16(b, t + 18, 20001); }, {}},
      {"its trailer naming another block", packed, 20000, [t](Bytes& b) { Put64(b, t + 8, 0x44); }, {}},
      {"its signature wrong", packed, 20000, [t](Bytes& b) { b[t + 2] ^= 1; }, {}},
  };
  const Header header = LargePageHeader();
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    pst::BlockEntry entry{0x40, 0x20000, static_cast<std::uint16_t>(c.stored.size()), c.cbInflated};
    Bytes raw = BlockBytes(c.stored, entry.bid, entry.ib, c.cbInflated);
    ASSERT_EQ(raw.size(), BlockSpan(entry, header));
    EXPECT_EQ(raw.size() % 512, 0u);
    c.damage(raw);
    if (c.expected.empty()) {
      EXPECT_THROW(BlockContent(CheckedStoredData(raw, entry, header), entry, CryptMethod::kNone), CorruptData);
    } else {
      EXPECT_EQ(BlockContent(CheckedStoredData(raw, entry, header), entry, CryptMethod::kNone), c.expected);
    }
  }
}

// Whether an encoded file encodes before or after compressing is not published; both read.
TEST(PstLargePage, EncodedCompressedBlocksReadInEitherOrder) {
  const Bytes text = Pattern(5000, 5);
  for (CryptMethod crypt : {CryptMethod::kPermute, CryptMethod::kCyclic}) {
    Bytes encodedFirst = text;
    EncodeBlock(crypt, 0x48, encodedFirst);
    const Bytes packedAfter = Deflate(encodedFirst);
    Bytes packedFirst = Deflate(text);
    EncodeBlock(crypt, 0x48, packedFirst);
    for (const Bytes& stored : {packedAfter, packedFirst}) {
      // Cyclic encoding leaves nothing for DEFLATE to find: such a block is stored as it is.
      if (stored.size() >= text.size()) continue;
      pst::BlockEntry entry{0x48, 0x20000, static_cast<std::uint16_t>(stored.size()), 5000};
      EXPECT_EQ(BlockContent(stored, entry, crypt), text);
    }
  }
}

class PstLargePageFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() / ("tessaly-large-page-" + std::to_string(::getpid()) + ".ost");
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  std::shared_ptr<const NodeDatabase> Open(const Bytes& bytes, OpenVerdict expected = OpenVerdict::kOk) {
    WriteFile(path_, bytes);
    std::shared_ptr<const NodeDatabase> db;
    EXPECT_EQ(NodeDatabase::Open(path_, db), expected);
    return db;
  }
  std::filesystem::path path_;
};

// An XBLOCK over `leaves`, each added compressed as a block of its own from `firstBid` on.
Bytes XBlockOver(StoreBuilder& builder, std::uint64_t firstBid, const std::vector<Bytes>& leaves) {
  Bytes x(8 + 8 * leaves.size());
  x[0] = 0x01;
  x[1] = 0x01;
  Put16(x, 2, static_cast<std::uint16_t>(leaves.size()));
  std::uint32_t total = 0;
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    const std::uint64_t bid = firstBid + 4 * i;
    builder.AddBlock(bid, leaves[i], true);
    Put64(x, 8 + 8 * i, bid);
    total += static_cast<std::uint32_t>(leaves[i].size());
  }
  Put32(x, 4, total);
  return x;
}

// Nodes of every shape a 4 KiB-page file gives: a compressed heap-sized block, a block past
// 8 KiB, and a stream through an XBLOCK whose leaves are compressed and whose sizes count
// inflated bytes.
struct SampleStore {
  StoreBuilder builder;
  Bytes small = Pattern(700, 2);
  Bytes large = Pattern(40000, 4);
  std::vector<Bytes> parts = {Pattern(60000, 6), Pattern(60000, 7), Pattern(1234, 8)};
  StoreBuilder::Placed smallAt{};

  SampleStore() {
    smallAt = builder.AddBlock(0x10, small, true);
    builder.AddBlock(0x14, large, false);
    builder.AddBlock(0x1E, XBlockOver(builder, 0x20, parts), false);  // internal: the second bit of its bid
    builder.AddNode(0x21, 0x10);
    builder.AddNode(0x122, 0x14);
    builder.AddNode(0x200024, 0x1E);
  }
};

Bytes StreamOf(const Node& node) {
  Bytes all(static_cast<std::size_t>(node.Size()));
  EXPECT_EQ(node.Read(0, all), all.size());
  return all;
}

TEST_F(PstLargePageFile, ReadsEveryNodeWhole) {
  SampleStore store;
  auto db = Open(store.builder.Finish().bytes);
  ASSERT_TRUE(db);
  EXPECT_TRUE(db->GetHeader().HasLargePages());
  EXPECT_EQ(db->DamagedPages(), 0u);
  EXPECT_EQ(db->Nodes().size(), 3u);
  EXPECT_EQ(StreamOf(*Node::Find(db, 0x21)), store.small);
  EXPECT_EQ(StreamOf(*Node::Find(db, 0x122)), store.large);
  const auto big = Node::Find(db, 0x200024);
  ASSERT_TRUE(big);
  ASSERT_EQ(big->BlockCount(), 3u);
  EXPECT_EQ(big->BlockSize(0), 60000u);
  Bytes joined;
  for (const Bytes& p : store.parts) joined.insert(joined.end(), p.begin(), p.end());
  EXPECT_EQ(StreamOf(*big), joined);
  // A read across a block boundary.
  Bytes middle(100);
  ASSERT_EQ(big->Read(59950, middle), 100u);
  EXPECT_TRUE(std::equal(middle.begin(), middle.end(), joined.begin() + 59950));
}

TEST_F(PstLargePageFile, ADamagedCompressedBlockFailsAloneWithoutStoppingTheRest) {
  SampleStore store;
  Bytes bytes = store.builder.Finish().bytes;
  // A stream byte changed and the block's checksum made to match: only inflating can tell.
  const std::uint64_t ib = store.smallAt.ib;
  const std::size_t t = ib + store.smallAt.span - 24;
  const std::uint16_t cb = static_cast<std::uint16_t>(bytes[t] | (bytes[t + 1] << 8));
  bytes[ib + cb / 2] ^= 0x5A;
  Put32(bytes, t + 4, ComputeCrc(0, std::span(bytes).subspan(ib, cb)));
  auto db = Open(bytes);
  ASSERT_TRUE(db);
  const auto damaged = Node::Find(db, 0x21);
  ASSERT_TRUE(damaged);
  EXPECT_THROW(damaged->Block(0), CorruptData);
  EXPECT_EQ(StreamOf(*Node::Find(db, 0x122)), store.large);
}

TEST_F(PstLargePageFile, LostRootsAreReplacedByTheScan) {
  for (const bool nodeTree : {true, false}) {
    SCOPED_TRACE(nodeTree ? "node tree" : "block tree");
    SampleStore store;
    const StoreBuilder::Built built = store.builder.Finish();
    Bytes bytes = built.bytes;
    const std::uint64_t root = nodeTree ? built.nbtRoot : built.bbtRoot;
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(root),
              bytes.begin() + static_cast<std::ptrdiff_t>(root + kPageSize), 0);
    auto db = Open(bytes);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->DamagedPages(), 1u);
    for (std::uint32_t nid : {0x21u, 0x122u, 0x200024u}) EXPECT_NE(db->FindNode(nid), nullptr) << nid;
    EXPECT_EQ(StreamOf(*Node::Find(db, 0x122)), store.large);
    EXPECT_EQ(Node::Find(db, 0x200024)->Size(), 121234u);
  }
}

// One heap page: a header of `headerSize` bytes, then `items`, then the page map.
Bytes HeapPage(std::size_t headerSize, const std::vector<std::string>& items) {
  Bytes page(headerSize);
  std::vector<std::uint16_t> starts;
  for (const std::string& item : items) {
    starts.push_back(static_cast<std::uint16_t>(page.size()));
    page.insert(page.end(), item.begin(), item.end());
  }
  starts.push_back(static_cast<std::uint16_t>(page.size()));
  const std::size_t map = page.size();
  Put16(page, 0, static_cast<std::uint16_t>(map));
  page.resize(map + 4 + 2 * starts.size());
  Put16(page, map, static_cast<std::uint16_t>(items.size()));
  for (std::size_t i = 0; i < starts.size(); ++i) Put16(page, map + 4 + 2 * i, starts[i]);
  return page;
}

// In these files a HID keeps 14 bits for the allocation and 13 for the heap block, not 11
// and 16: read the other way, each of these ids would name another allocation.
TEST_F(PstLargePageFile, HeapIdsCarryFourteenIndexBits) {
  StoreBuilder builder;
  Bytes first = HeapPage(12, {"root", "alpha"});
  first[2] = 0xEC;
  first[3] = 0xBC;
  Put32(first, 4, 1 << 5);
  builder.AddBlock(0x30, first, true);
  builder.AddBlock(0x34, HeapPage(2, {"one", "two", "three"}), true);
  Bytes x(8 + 16);
  x[0] = 0x01;
  x[1] = 0x01;
  Put16(x, 2, 2);
  Put32(x, 4, 0);
  Put64(x, 8, 0x30);
  Put64(x, 16, 0x34);
  builder.AddBlock(0x3A, x, false);
  builder.AddNode(0x21, 0x3A);
  auto db = Open(builder.Finish().bytes);
  ASSERT_TRUE(db);
  const Heap heap(*Node::Find(db, 0x21));
  const auto text = [&heap](std::uint32_t hid) {
    const Bytes item = heap.Item(hid);
    return std::string(item.begin(), item.end());
  };
  EXPECT_EQ(text(heap.UserRoot()), "root");
  EXPECT_EQ(text(2 << 5), "alpha");
  EXPECT_EQ(text((1u << 19) | (3 << 5)), "three");
  EXPECT_EQ(text((1u << 19) | (1 << 5)), "one");
  // Block 1, allocation 1 as a 512-byte-page file has it: here block 0, allocation 2049.
  EXPECT_THROW(heap.Item((1u << 16) | (1 << 5)), CorruptData);
}

// A node of the heap pages given, under an XBLOCK when there is more than one.
void AddHeapNode(StoreBuilder& builder, std::uint32_t nid, const std::vector<Bytes>& pages) {
  if (pages.size() == 1) {
    builder.AddBlock(0x30, pages[0], true);
    builder.AddNode(nid, 0x30);
    return;
  }
  builder.AddBlock(0x3A, XBlockOver(builder, 0x100, pages), false);
  builder.AddNode(nid, 0x3A);
}

Bytes FirstHeapPage(const std::vector<std::string>& items, std::uint8_t client, std::uint32_t userRoot) {
  Bytes first = HeapPage(12, items);
  first[2] = 0xEC;
  first[3] = client;
  Put32(first, 4, userRoot);
  return first;
}

// An item of the first block is read while the heap reads other blocks, more than the node's
// cache and the store's hold: it must still be the bytes of its own block.
TEST_F(PstLargePageFile, AHeapsFirstBlockOutlastsTheBlocksItReadsAfter) {
  constexpr std::size_t kPages = 200;
  constexpr std::size_t kItemSize = 60000;  // 200 of them: more than the store keeps of its blocks
  // Of the others' size, so that a buffer let go of would be taken for one of them.
  std::vector<Bytes> pages{FirstHeapPage({"root", "first block", std::string(kItemSize - 20, 'f')}, 0xBC, 1 << 5)};
  for (std::size_t i = 1; i < kPages; ++i)
    pages.push_back(HeapPage(i % 128 == 8 ? 66 : 2, {std::string(kItemSize, static_cast<char>('a' + i % 26))}));
  StoreBuilder builder;
  AddHeapNode(builder, 0x21, pages);
  auto db = Open(builder.Finish().bytes);
  ASSERT_TRUE(db);
  const Heap heap(*Node::Find(db, 0x21));
  const ByteSpan kept = heap.ItemView(2 << 5);
  ASSERT_EQ(std::string(kept.begin(), kept.end()), "first block");
  for (std::size_t i = 1; i < kPages; ++i) {
    SCOPED_TRACE(i);
    const ByteSpan item = heap.ItemView(static_cast<std::uint32_t>(i << 19 | 1 << 5));
    ASSERT_EQ(item.size(), kItemSize);
    EXPECT_EQ(item[kItemSize / 2], static_cast<std::uint8_t>('a' + i % 26));
  }
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "first block");
  const ByteSpan again = heap.ItemView(1 << 5);
  EXPECT_EQ(std::string(again.begin(), again.end()), "root");
}

// A property context whose B-tree has an index level over two leaves, sound and damaged:
// what it counts, visits and reads, and what it refuses.
TEST_F(PstLargePageFile, HeapBTreesOfTwoLevels) {
  const auto record = [](std::uint16_t id, std::uint32_t value) {
    Bytes r(8);
    Put16(r, 0, id);
    Put16(r, 2, 0x0003);  // a long, held in the record
    Put32(r, 4, value);
    return r;
  };
  const auto join = [](const std::vector<Bytes>& parts) {
    std::string out;
    for (const Bytes& p : parts) out.append(p.begin(), p.end());
    return out;
  };
  const auto indexEntry = [](std::uint16_t key, std::uint32_t hid) {
    Bytes r(6);
    Put16(r, 0, key);
    Put32(r, 2, hid);
    return r;
  };
  const auto bthHeader = [](std::uint8_t levels, std::uint32_t root) {
    Bytes h{0xB5, 2, 6, levels, 0, 0, 0, 0};
    Put32(h, 4, root);
    return h;
  };
  const std::string leafA = join({record(0x0E07, 1), record(0x0E08, 2), record(0x0E17, 3)});
  const std::string leafB = join({record(0x3FDE, 4), record(0x3FF1, 5)});
  const std::string indexPage = join({indexEntry(0x0E07, 3 << 5), indexEntry(0x3FDE, 4 << 5)});
  struct Case {
    const char* name;
    std::string top, index, first, second;  // the tree's header, its index page, its leaves
    std::vector<std::uint16_t> visited;  // empty: refused
  };
  const std::vector<std::uint16_t> inOrder{0x0E07, 0x0E08, 0x0E17, 0x3FDE, 0x3FF1};
  const std::vector<Case> cases = {
      {"sound", join({bthHeader(1, 2 << 5)}), indexPage, leafA, leafB, inOrder},
      {"leaves indexed out of order", join({bthHeader(1, 2 << 5)}),
       join({indexEntry(0x3FDE, 4 << 5), indexEntry(0x0E07, 3 << 5)}), leafA, leafB,
       {0x3FDE, 0x3FF1, 0x0E07, 0x0E08, 0x0E17}},
      {"a leaf cut short", join({bthHeader(1, 2 << 5)}), indexPage, leafA, leafB.substr(0, 15), {}},
      {"an index page of a wrong size", join({bthHeader(1, 2 << 5)}), indexPage + "x", leafA, leafB, {}},
      {"an index naming itself", join({bthHeader(1, 2 << 5)}), join({indexEntry(0x0E07, 2 << 5)}), leafA, leafB, {}},
      {"more index levels than a heap holds", join({bthHeader(9, 2 << 5)}), indexPage, leafA, leafB, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreBuilder builder;
    AddHeapNode(builder, 0x21, {FirstHeapPage({c.top, c.index, c.first, c.second}, 0xBC, 1 << 5)});
    auto db = Open(builder.Finish().bytes);
    ASSERT_TRUE(db);
    const Node node = *Node::Find(db, 0x21);
    const Heap heap(node);
    if (c.visited.empty()) {
      EXPECT_THROW(CountBth(heap, heap.UserRoot()), CorruptData);
      EXPECT_THROW(VisitBth(heap, heap.UserRoot(), [](std::uint32_t, ByteSpan) {}), CorruptData);
      EXPECT_THROW(PropertyContext{node}, CorruptData);
      continue;
    }
    EXPECT_EQ(CountBth(heap, heap.UserRoot()), c.visited.size());
    std::vector<std::uint16_t> visited;
    VisitBth(heap, heap.UserRoot(), [&visited](std::uint32_t key, ByteSpan data) {
      visited.push_back(static_cast<std::uint16_t>(key));
      EXPECT_EQ(data.size(), 6u);
    });
    EXPECT_EQ(visited, c.visited);
    const PropertyContext pc(node);
    std::vector<std::uint16_t> ids;
    for (const PcEntry& e : pc.Entries()) ids.push_back(e.id);
    EXPECT_EQ(ids, inOrder) << "a context's entries are sorted whatever order the tree gives";
    ASSERT_NE(pc.Find(0x3FF1), nullptr);
    EXPECT_EQ(pc.Find(0x3FF1)->hnid, 5u);
  }
}

TEST_F(PstLargePageFile, VersionsNotReadAreRefused) {
  for (std::uint16_t version : {37, 35, 24}) {
    SCOPED_TRACE(version);
    SampleStore store;
    store.builder.SetVersion(version);
    EXPECT_FALSE(Open(store.builder.Finish().bytes, OpenVerdict::kUnsupportedVersion));
  }
}

}  // namespace
}  // namespace Morwick::platform::pst
