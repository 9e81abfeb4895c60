// Which of a folder's children its table lists, found without a list of the children when the
// rows come in the children's order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/providers/pst/ndb/pst_parent_index.h"

namespace Morwick::platform::pst {

class ChildMatch {
 public:
  using Cursors = std::function<ParentIndex::Cursor()>;
  using Keeps = std::function<bool(std::uint32_t nid)>;

  // `cursors` gives a fresh cursor over the folder's children each time it is called; only
  // those `keep` accepts count.
  ChildMatch(Cursors cursors, Keeps keep);

  bool Empty() const { return !any_; }
  // A table row's id: the child of that id, if any, is listed.
  void List(std::uint32_t rowId);
  // Each child no row listed, in nid order.
  void ForEachUnlisted(const std::function<void(std::uint32_t nid)>& take);

 private:
  bool NextKept(ParentIndex::Cursor& cursor, std::uint32_t& nid) const;
  void Advance();
  void ListAll();

  Cursors cursors_;
  Keeps keep_;
  bool any_ = false;
  // Merging: the children are read once, beside rows that rise; `listed_` holds a bit for each
  // child passed. A row lower than the one before turns the children into a sorted list.
  bool merging_ = true;
  ParentIndex::Cursor cursor_;
  bool havePending_ = false;
  std::uint32_t pending_ = 0;
  std::uint32_t lastRow_ = 0;
  std::vector<std::uint32_t> all_;
  std::vector<bool> listed_;
};

}  // namespace Morwick::platform::pst
