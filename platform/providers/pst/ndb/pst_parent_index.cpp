/*
 * Packs each parent's children into runs of equal nid steps. Add holds the current run in the
 * entry's own fields and writes it to the packed bytes only when the step changes. A Cursor
 * decodes the written runs and then the pending one, so reading needs no closing call, but it
 * points into the index and must not outlive it.
 */
#include "platform/providers/pst/ndb/pst_parent_index.h"

namespace Morwick::platform::pst {
namespace {

void PutVarint(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // The low seven bits go first, with the top bit marking that more follow: 300 becomes 0xAC 0x02.
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

std::uint32_t GetVarint(const std::vector<std::uint8_t>& in, std::size_t& at) {
  std::uint32_t value = 0;
  // Five bytes are enough for 32 bits, so reading stops at shift 35 even if the top bit is still
  // set.
  for (int shift = 0; at < in.size() && shift < 35; shift += 7) {
    const std::uint8_t byte = in[at++];
    value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return value;
}

}  // namespace

void ParentIndex::Add(std::uint32_t parent, std::uint32_t nid) {
  Children& c = byParent_[parent];
  // The first child's step is its nid, taken from zero.
  const std::uint32_t step = nid - c.last;
  c.last = nid;
  // Children 0x24, 0x44 and 0x64 make a run of one step of 0x24, written out when 0x44 arrives,
  // then a pending run of 0x20 twice.
  if (c.repeats > 0 && step == c.step) {
    ++c.repeats;
    return;
  }
  if (c.repeats > 0) {
    PutVarint(c.runs, c.step);
    PutVarint(c.runs, c.repeats);
  }
  c.step = step;
  c.repeats = 1;
}

std::vector<std::uint32_t> ParentIndex::ChildrenOf(std::uint32_t parent) const {
  std::vector<std::uint32_t> out;
  Cursor cursor = CursorOf(parent);
  for (std::uint32_t nid = 0; cursor.Next(nid);) out.push_back(nid);
  return out;
}

ParentIndex::Cursor ParentIndex::CursorOf(std::uint32_t parent) const {
  Cursor cursor;
  auto it = byParent_.find(parent);
  if (it != byParent_.end()) cursor.children_ = &it->second;
  return cursor;
}

bool ParentIndex::Cursor::Next(std::uint32_t& nid) {
  while (left_ == 0) {
    if (children_ == nullptr) return false;
    if (at_ < children_->runs.size()) {
      step_ = GetVarint(children_->runs, at_);
      left_ = GetVarint(children_->runs, at_);
    } else if (!tail_) {
      tail_ = true;
      step_ = children_->step;
      left_ = children_->repeats;
    } else {
      return false;
    }
  }
  --left_;
  // Unsigned addition undoes the subtraction in Add, even where the step wrapped.
  nid = nid_ += step_;
  return true;
}

void ParentIndex::Seal() {
  for (auto& [parent, children] : byParent_) children.runs.shrink_to_fit();
}

}  // namespace Morwick::platform::pst
