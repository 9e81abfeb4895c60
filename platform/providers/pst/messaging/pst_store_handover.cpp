#include "platform/providers/pst/messaging/pst_store_handover.h"

#include <map>
#include <mutex>

#include "platform/win32/win32_utf8.h"

namespace Morwick::platform::pst {
namespace {

// A service configured and never logged on to would keep its file open for the whole process;
// past this many such stores the oldest ones are let go.
constexpr std::size_t kMaxKept = 8;

struct KeptStore {
  FileIdentity stamp;
  OpenedStore opened;
  std::uint64_t order = 0;
};

std::mutex gKeptMutex;
std::uint64_t gNextOrder = 0;

// Never destroyed: a store still kept at exit would otherwise be closed after the caches of
// other files it uses were.
std::map<std::u16string, KeptStore>& Kept() {
  static auto* kept = new std::map<std::u16string, KeptStore>();
  return *kept;
}

// Caller holds gKeptMutex.
void DropOldest(std::map<std::u16string, KeptStore>& kept) {
  auto oldest = kept.begin();
  for (auto it = kept.begin(); it != kept.end(); ++it)
    if (it->second.order < oldest->second.order) oldest = it;
  kept.erase(oldest);
}

}  // namespace

std::optional<FileIdentity> StampOfFile(const std::u16string& path) {
  return IdentityOfFile(std::filesystem::path(Utf8FromUtf16(path)));
}

void KeepOpenedStore(const FileIdentity& stamp, OpenedStore opened) {
  if (!opened.context) return;
  const std::u16string path = opened.context->path;
  std::lock_guard lock(gKeptMutex);
  auto& kept = Kept();
  kept.erase(path);
  if (kept.size() >= kMaxKept) DropOldest(kept);
  kept.emplace(path, KeptStore{stamp, std::move(opened), gNextOrder++});
}

std::optional<OpenedStore> TakeOpenedStore(const std::u16string& path) {
  std::optional<KeptStore> kept;
  {
    std::lock_guard lock(gKeptMutex);
    const auto found = Kept().find(path);
    if (found == Kept().end()) return std::nullopt;
    kept = std::move(found->second);
    Kept().erase(found);
  }
  // The stale store is let go here, outside the lock.
  if (StampOfFile(path) != kept->stamp) return std::nullopt;
  return std::move(kept->opened);
}

}  // namespace Morwick::platform::pst
