// The reader's block path without the layers above: a node's block read again (held by the
// node), a fresh node reading a block the store's cache holds (the pool's slots taken and given
// back), and the store's cache turning over (a block made, added and another dropped for it).
// The store is TESSALY_INDEX_STORE, e.g. one that `pstgen scale` wrote.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/providers/pst/ndb/pst_block_cache.h"
#include "platform/providers/pst/ndb/pst_node.h"

namespace {

using namespace Morwick::platform::pst;

struct Store {
  std::shared_ptr<const NodeDatabase> db;
  // Nodes with data, in nid order, as an export meets its messages.
  std::vector<std::uint32_t> nids;
};

const Store& TheStore() {
  static const Store store = [] {
    Store s;
    const char* path = std::getenv("TESSALY_INDEX_STORE");
    if (path == nullptr || NodeDatabase::Open(path, s.db) != OpenVerdict::kOk) return s;
    for (const NodeEntry& n : s.db->Nodes())
      if (n.bidData != 0 && s.nids.size() < 2000) s.nids.push_back(n.nid);
    return s;
  }();
  return store;
}

void BM_HeldBlockAgain(benchmark::State& state) {
  const Store& s = TheStore();
  if (s.nids.empty()) return state.SkipWithError("set TESSALY_INDEX_STORE to a store");
  const auto node = Node::Find(s.db, s.nids.front());
  for (auto _ : state) benchmark::DoNotOptimize(node->Block(0).data());
}
BENCHMARK(BM_HeldBlockAgain);

void BM_FreshNodeFirstBlock(benchmark::State& state) {
  const Store& s = TheStore();
  if (s.nids.empty()) return state.SkipWithError("set TESSALY_INDEX_STORE to a store");
  // A few hundred nodes: their blocks stay in the store's cache after the first round.
  const std::size_t count = std::min<std::size_t>(s.nids.size(), 256);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto node = Node::Find(s.db, s.nids[i++ % count]);
    if (node && node->BlockCount() > 0) benchmark::DoNotOptimize(node->Block(0).data());
  }
}
BENCHMARK(BM_FreshNodeFirstBlock);

void BM_CacheTurnover(benchmark::State& state) {
  BlockCache cache(std::size_t{4} << 20);
  const auto size = static_cast<std::size_t>(state.range(0));
  std::uint64_t bid = 4;
  for (auto _ : state) {
    SharedBlock block = SharedBlock::Make(size);
    cache.Add(bid, std::move(block));
    benchmark::DoNotOptimize(cache.Find(bid - 4 * 100));
    bid += 4;
  }
}
BENCHMARK(BM_CacheTurnover)->Arg(1024)->Arg(8176);

}  // namespace
