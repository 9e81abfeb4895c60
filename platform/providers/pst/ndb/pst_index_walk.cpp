#include "platform/providers/pst/ndb/pst_index_walk.h"

#include <map>
#include <mutex>

#include "platform/providers/pst/ndb/pst_crc.h"

namespace Morwick::platform::pst {
namespace {

std::shared_ptr<IndexWalk> Walk(const PstFile& file, const Header& header) {
  auto walk = std::make_shared<IndexWalk>();
  walk->paged = CheckBTrees(file, header, walk->parents);
  if (!walk->paged) {
    walk->index = LoadBTrees(file, header);
    walk->parents = ParentIndex();
    for (const NodeEntry& node : walk->index.nodes) walk->parents.Add(node.nidParent, node.nid);
    walk->parents.Seal();
  }
  return walk;
}

// A walk being made or made, and the logons open on its file, for as long as some database
// holds it.
struct SharedWalk {
  std::once_flag once;
  std::shared_ptr<const IndexWalk> walk;
  std::atomic<std::size_t> logons{0};
};

class WalkRegistry {
 public:
  std::shared_ptr<SharedWalk> For(const StoreFileKey& key) {
    std::lock_guard lock(mutex_);
    // Keys of closed files are dropped as they are met, so that the map stays as small as
    // the set of files open at once.
    std::erase_if(walks_, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<SharedWalk>& slot = walks_[key];
    std::shared_ptr<SharedWalk> shared = slot.lock();
    if (!shared) {
      shared = std::make_shared<SharedWalk>();
      slot = shared;
    }
    return shared;
  }

 private:
  std::mutex mutex_;
  std::map<StoreFileKey, std::weak_ptr<SharedWalk>> walks_;
};

WalkRegistry& Registry() {
  static WalkRegistry registry;
  return registry;
}

}  // namespace

std::optional<StoreFileKey> KeyOfStoreFile(const std::filesystem::path& path, const PstFile& file, ByteSpan head,
                                           const Header& header) {
  const std::optional<FileIdentity> identity = IdentityOfFile(path);
  if (!identity || identity->size != file.Size()) return std::nullopt;
  StoreFileKey key;
  key.file = *identity;
  key.headerCrc = ComputeCrc(0, head);
  key.nbtRoot = header.nbtRoot.ib;
  key.bbtRoot = header.bbtRoot.ib;
  return key;
}

std::shared_ptr<const std::atomic<std::size_t>> JoinLogons(const std::optional<StoreFileKey>& key) {
  if (!key) return std::make_shared<const std::atomic<std::size_t>>(1);
  std::shared_ptr<SharedWalk> shared = Registry().For(*key);
  shared->logons.fetch_add(1, std::memory_order_relaxed);
  // The handle keeps the entry, and leaves the count when it is let go.
  return std::shared_ptr<const std::atomic<std::size_t>>(
      &shared->logons, [shared](const std::atomic<std::size_t>*) { shared->logons.fetch_sub(1, std::memory_order_relaxed); });
}

std::shared_ptr<const IndexWalk> WalkIndex(const PstFile& file, const Header& header,
                                           const std::optional<StoreFileKey>& key) {
  if (!key) return Walk(file, header);
  std::shared_ptr<SharedWalk> shared = Registry().For(*key);
  std::call_once(shared->once, [&] { shared->walk = Walk(file, header); });
  // The result keeps its registry entry alive, so that a later logon finds it while this
  // database is open.
  return std::shared_ptr<const IndexWalk>(shared, shared->walk.get());
}

}  // namespace Morwick::platform::pst
