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

// Each key in turn, through the database's own search or a binary search of the array.
template <class Entry, class Key, class Search>
void Run(benchmark::State& state, const std::vector<Key>& keys, const std::vector<Entry>& sorted, Key Entry::*field,
         bool paged, Search search) {
  std::size_t i = 0;
  for (auto _ : state) {
    const Key key = keys[i++ % keys.size()];
    if (paged) {
      benchmark::DoNotOptimize(search(key));
    } else {
      auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                                 [field](const Entry& e, Key k) { return e.*field < k; });
      benchmark::DoNotOptimize(it);
    }
  }
}

void Lookups(benchmark::State& state, bool paged, bool blocks, bool shuffled) {
  const Store& s = TheStore();
  if (!s.db) {
    state.SkipWithError("set TESSALY_INDEX_STORE to a store file");
    return;
  }
  if (blocks)
    Run(state, Ordered(s.bids, shuffled), s.whole.blocks, &BlockEntry::bid, paged,
        [&](std::uint64_t bid) { return s.db->FindBlock(bid); });
  else
    Run(state, Ordered(s.nids, shuffled), s.whole.nodes, &NodeEntry::nid, paged,
        [&](std::uint32_t nid) { return s.db->FindNode(nid); });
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
