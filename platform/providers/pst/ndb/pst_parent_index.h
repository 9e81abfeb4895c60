// Which nodes name which parent, packed: a folder's messages are found without holding every
// node of the store in memory.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Morwick::platform::pst {

class ParentIndex {
  struct Children;

 public:
  // The nodes naming one parent, one at a time, in the order they were added: a folder of a
  // million messages is read through without a list of them all.
  class Cursor {
   public:
    // The next child; false past the last.
    bool Next(std::uint32_t& nid);

   private:
    friend class ParentIndex;
    const Children* children_ = nullptr;
    std::size_t at_ = 0;  // in `runs`
    std::uint32_t step_ = 0;
    std::uint32_t left_ = 0;  // repeats of `step_` still to give
    std::uint32_t nid_ = 0;
    bool tail_ = false;  // the run not yet in `runs` was begun
  };

  // Children of one parent come in rising nid order, as a walk of the node tree meets them.
  void Add(std::uint32_t parent, std::uint32_t nid);
  // The nodes naming `parent`, in nid order.
  std::vector<std::uint32_t> ChildrenOf(std::uint32_t parent) const;
  Cursor CursorOf(std::uint32_t parent) const;
  // Gives back what the lists reserved while they grew.
  void Seal();

 private:
  // Runs of equal steps between nids, each stored as the step and how often it repeats, in
  // variable-length bytes: a folder whose messages were written one after another takes a few
  // bytes whatever their number, and one whose messages were written among others' about a
  // byte or two a message.
  struct Children {
    std::uint32_t last = 0;
    std::uint32_t step = 0;
    std::uint32_t repeats = 0;  // of `step`, not yet in `runs`
    std::vector<std::uint8_t> runs;
  };
  std::unordered_map<std::uint32_t, Children> byParent_;
};

}  // namespace Morwick::platform::pst
