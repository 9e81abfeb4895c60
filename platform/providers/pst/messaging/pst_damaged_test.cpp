// Cut and bit-flipped copies of the samples: the reader must neither crash nor hang, and must
// still serve what it can reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_service.h"
#include "platform/providers/pst/messaging/pst_store_walk_testutil.h"
#include "platform/providers/pst/ndb/pst_node_database.h"
#include "platform/providers/pst/ndb/pst_testutil.h"

namespace tessaly::platform::pst {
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
    auto at = std::search(data.begin(), data.end(), std::begin(subject), std::end(subject));
    if (at == data.end() || data.end() - at < 8) return false;
    // An allocation the heap does not have.
    at[4] = 0xE0;
    at[5] = 0xFF;
    at[6] = 0x00;
    at[7] = 0x00;
    return true;
  }));
  PropertyBag settings;
  const std::string s = copy.string();
  settings.Set(PR_PST_PATH_W, std::u16string(s.begin(), s.end()));
  std::vector<ProviderStore> stores;
  ASSERT_EQ(LogonFile(settings, 0, 0, stores), S_OK);
  Bytes id(24, 0);
  {
    SPropTagArray keyTag{1, {PR_RECORD_KEY}};
    ULONG count = 0;
    LPSPropValue key = nullptr;
    ASSERT_EQ(stores[0].store->GetProps(&keyTag, 0, &count, &key), S_OK);
    std::copy(key->Value.bin.lpb, key->Value.bin.lpb + 16, id.begin() + 4);
    MAPIFreeBuffer(key);
    for (int i = 0; i < 4; ++i) id[20 + i] = static_cast<BYTE>(mail >> (8 * i));
  }
  ULONG type = 0;
  ComPtr<IUnknown> message;
  ASSERT_EQ(stores[0].store->OpenEntry(24, reinterpret_cast<LPENTRYID>(id.data()), nullptr, 0, &type, message.put()),
            S_OK);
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

}  // namespace
}  // namespace tessaly::platform::pst
