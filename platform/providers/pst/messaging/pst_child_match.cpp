#include "platform/providers/pst/messaging/pst_child_match.h"

#include <algorithm>
#include <utility>

namespace Morwick::platform::pst {

ChildMatch::ChildMatch(Cursors cursors, Keeps keep) : cursors_(std::move(cursors)), keep_(std::move(keep)) {
  // One pass without memory: are there any, and do they rise? Children that do not are listed
  // and sorted at once.
  ParentIndex::Cursor check = cursors_();
  std::uint32_t nid = 0;
  std::uint32_t previous = 0;
  while (NextKept(check, nid)) {
    if (any_ && nid < previous) merging_ = false;
    previous = nid;
    any_ = true;
  }
  if (!merging_) {
    ListAll();
    return;
  }
  cursor_ = cursors_();
  Advance();
}

bool ChildMatch::NextKept(ParentIndex::Cursor& cursor, std::uint32_t& nid) const {
  while (cursor.Next(nid))
    if (keep_(nid)) return true;
  return false;
}

void ChildMatch::Advance() { havePending_ = NextKept(cursor_, pending_); }

void ChildMatch::ListAll() {
  all_.clear();
  ParentIndex::Cursor cursor = cursors_();
  std::uint32_t nid = 0;
  while (NextKept(cursor, nid)) all_.push_back(nid);
  // The bits already set stay with their children: a merge runs only over children that rise,
  // so this list is in the order they were passed; children that do not rise are sorted before
  // any row is listed.
  if (!std::is_sorted(all_.begin(), all_.end())) std::sort(all_.begin(), all_.end());
  listed_.resize(all_.size(), false);
  merging_ = false;
}

void ChildMatch::List(std::uint32_t rowId) {
  if (merging_ && rowId < lastRow_) ListAll();
  lastRow_ = rowId;
  if (!merging_) {
    const auto [from, to] = std::equal_range(all_.begin(), all_.end(), rowId);
    for (auto it = from; it != to; ++it) listed_[static_cast<std::size_t>(it - all_.begin())] = true;
    return;
  }
  for (; havePending_ && pending_ < rowId; Advance()) listed_.push_back(false);
  for (; havePending_ && pending_ == rowId; Advance()) listed_.push_back(true);
}

void ChildMatch::ForEachUnlisted(const std::function<void(std::uint32_t nid)>& take) {
  if (!merging_) {
    for (std::size_t i = 0; i < all_.size(); ++i)
      if (!listed_[i]) take(all_[i]);
    return;
  }
  ParentIndex::Cursor cursor = cursors_();
  std::uint32_t nid = 0;
  for (std::size_t i = 0; NextKept(cursor, nid); ++i)
    if (i >= listed_.size() || !listed_[i]) take(nid);
}

}  // namespace Morwick::platform::pst
