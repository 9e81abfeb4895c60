// Lookups in a store's node and block trees: through the file's own pages and a bounded page
// cache (what the reader does with a sound store), against the sorted arrays a damaged store
// is read into, in key order (as an export meets its nodes) and in random order. The store is
// TESSALY_INDEX_STORE, e.g. one that `pstgen scale` wrote; the peak memory of each way is in
// bench/pst_scale.sh's columns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/providers/pst/ndb/pst_btree.h"
#include "platform/providers/pst/ndb/pst_node_database.h"

namespace {

using namespace Morwick::platform::pst;

struct Store {
  std::shared_ptr<const NodeDatabase> db;
  BTreeIndex whole;
  std::vector<std::uint32_t> nids;
  std::vector<std::uint64_t> bids;
};

const Store& TheStore() {
  static const Store store = [] {
    Store s;
    const char* path = std::getenv("TESSALY_INDEX_STORE");
    if (path == nullptr || NodeDatabase::Open(path, s.db) != OpenVerdict::kOk) return s;
    auto file = PstFile::Open(path);
    s.whole = LoadBTrees(*file, s.db->GetHeader());
    for (const NodeEntry& n : s.whole.nodes) s.nids.push_back(n.nid);
    for (const BlockEntry& b : s.whole.blocks) s.bids.push_back(b.bid);
    return s;
  }();
  return store;
}

template <class Key>
std::vector<Key> Ordered(std::vector<Key> keys, bool shuffled) {
  if (shuffled) std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
  return keys;
}

void Lookups(benchmark::State& state, bool paged, bool blocks, bool shuffled) {
  const Store& s = TheStore();
  if (!s.db) {
    state.SkipWithError("set TESSALY_INDEX_STORE to a store file");
    return;
  }
  const auto nids = Ordered(s.nids, shuffled);
  const auto bids = Ordered(s.bids, shuffled);
  std::size_t i = 0;
  for (auto _ : state) {
    if (blocks) {
      const std::uint64_t bid = bids[i++ % bids.size()];
      if (paged) {
        benchmark::DoNotOptimize(s.db->FindBlock(bid));
      } else {
        auto it = std::lower_bound(s.whole.blocks.begin(), s.whole.blocks.end(), bid,
                                   [](const BlockEntry& b, std::uint64_t k) { return b.bid < k; });
        benchmark::DoNotOptimize(it);
      }
    } else {
      const std::uint32_t nid = nids[i++ % nids.size()];
      if (paged) {
        benchmark::DoNotOptimize(s.db->FindNode(nid));
      } else {
        auto it = std::lower_bound(s.whole.nodes.begin(), s.whole.nodes.end(), nid,
                                   [](const NodeEntry& n, std::uint32_t k) { return n.nid < k; });
        benchmark::DoNotOptimize(it);
      }
    }
  }
}

int Register() {
  for (bool paged : {true, false})
    for (bool blocks : {false, true})
      for (bool shuffled : {false, true}) {
        const std::string name = std::string(paged ? "Pages" : "Arrays") + (blocks ? "/Block" : "/Node") +
                                 (shuffled ? "/Random" : "/InOrder");
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
          Lookups(state, paged, blocks, shuffled);
        });
      }
  return 0;
}

const int kRegistered = Register();

}  // namespace
