#include "platform/providers/pst/ndb/pst_parent_index.h"

namespace Morwick::platform::pst {
namespace {

void PutVarint(std::vector<std::uint8_t>& out, std::uint32_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

std::uint32_t GetVarint(const std::vector<std::uint8_t>& in, std::size_t& at) {
  std::uint32_t value = 0;
  for (int shift = 0; at < in.size() && shift < 35; shift += 7) {
    const std::uint8_t byte = in[at++];
    value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return value;
}

void Emit(std::vector<std::uint32_t>& out, std::uint32_t& nid, std::uint32_t step, std::uint32_t repeats) {
  for (std::uint32_t i = 0; i < repeats; ++i) out.push_back(nid += step);
}

}  // namespace

void ParentIndex::Add(std::uint32_t parent, std::uint32_t nid) {
  Children& c = byParent_[parent];
  // The first child's step is its nid, taken from zero.
  const std::uint32_t step = nid - c.last;
  c.last = nid;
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
  auto it = byParent_.find(parent);
  if (it == byParent_.end()) return out;
  const Children& c = it->second;
  // Counted first: a folder of a million messages would otherwise grow its list to twice that
  // on its way, once for each thread that opens one.
  std::size_t count = c.repeats;
  for (std::size_t at = 0; at < c.runs.size();) {
    GetVarint(c.runs, at);
    count += GetVarint(c.runs, at);
  }
  out.reserve(count);
  std::uint32_t nid = 0;
  for (std::size_t at = 0; at < c.runs.size();) {
    const std::uint32_t step = GetVarint(c.runs, at);
    Emit(out, nid, step, GetVarint(c.runs, at));
  }
  Emit(out, nid, c.step, c.repeats);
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
  nid = nid_ += step_;
  return true;
}

void ParentIndex::Seal() {
  for (auto& [parent, children] : byParent_) children.runs.shrink_to_fit();
}

}  // namespace Morwick::platform::pst
