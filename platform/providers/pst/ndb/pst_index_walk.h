// What the walk of both trees at logon found. It depends only on the file's bytes, so every
// logon to one unchanged file shares one walk: a run that opens the store once for each of its
// threads walks a store of a million messages once, not once a thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/providers/pst/ndb/pst_btree.h"
#include "platform/providers/pst/ndb/pst_file.h"
#include "platform/providers/pst/ndb/pst_header.h"
#include "platform/providers/pst/ndb/pst_parent_index.h"

namespace Morwick::platform::pst {

struct IndexWalk {
  // True when the trees are sound and are searched through their own pages.
  bool paged = false;
  // The trees read whole, for a damaged file only.
  BTreeIndex index;
  ParentIndex parents;
};

// Names one version of one file: the same file (device and inode), of the same size and
// modification time, whose header (which the store's writer changes with every write, and
// which names the trees' roots) is the same. The time alone would not do: two writes within
// one tick of the file system's clock leave it unchanged.
struct StoreFileKey {
  FileIdentity file;
  std::uint32_t headerCrc = 0;
  std::uint64_t nbtRoot = 0;
  std::uint64_t bbtRoot = 0;

  auto operator<=>(const StoreFileKey&) const = default;
};

// The key of the file at `path` that `file` was opened from, `head` its first bytes as parsed
// into `header`; none when the path no longer names a file of that size (it was replaced or
// changed meanwhile), whose walk is then its own.
std::optional<StoreFileKey> KeyOfStoreFile(const std::filesystem::path& path, const PstFile& file, ByteSpan head,
                                           const Header& header);

// Counts the logons open at once on the file of `key` (one, alone, without a key), for as long
// as the handle is held: their caches split one budget.
std::shared_ptr<const std::atomic<std::size_t>> JoinLogons(const std::optional<StoreFileKey>& key);

// The walk of `file`, made now or shared with a database still open on the same key. Walks
// of one key asked for at once wait for a single walk.
std::shared_ptr<const IndexWalk> WalkIndex(const PstFile& file, const Header& header,
                                           const std::optional<StoreFileKey>& key);

}  // namespace Morwick::platform::pst
