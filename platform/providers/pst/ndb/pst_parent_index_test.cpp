/*
 * Checks that a ParentIndex gives back exactly the children it was fed, in the same order. Each
 * case lists children by parent; the test flattens them into one walk, sorts it by nid and adds it
 * pair by pair. The lists are then compared before and after Seal, which must not change what is
 * read.
 */
#include "platform/providers/pst/ndb/pst_parent_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace Morwick::platform::pst {
namespace {

std::vector<std::uint32_t> Evenly(std::uint32_t first, std::uint32_t step, std::size_t count) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(first + static_cast<std::uint32_t>(i) * step);
  return out;
}

// Children given in the order a walk of the node tree meets them: all parents' nids mixed,
// rising.
TEST(PstParentIndex, GivesBackEachParentsChildrenInOrder) {
  struct Case {
    const char* name;
    std::map<std::uint32_t, std::vector<std::uint32_t>> children;
  };
  // In the varint case the steps after 0x24 are 0x7FFFFFC0 and 0x80000000, each needing five
  // bytes. In the two-folder case the nids alternate 32 apart, yet each parent sees a constant
  // step of 64.
  const Case cases[] = {
      {"one folder written at once", {{0x8022, Evenly(0x200024, 32, 5000)}}},
      {"two folders written in turns", {{0x8022, Evenly(0x200024, 64, 300)}, {0x8042, Evenly(0x200044, 64, 300)}}},
      {"steps that change", {{0x8022, {0x24, 0x44, 0x64, 0x1004, 0x1024, 0x1044, 0x200004, 0x200008, 0x20000C}}}},
      {"steps needing every byte of a varint", {{0x8022, {0x24, 0x7FFFFFE4, 0xFFFFFFE4}}}},
      {"a folder that is its own parent", {{0x122, {0x122, 0x8022}}, {0x8022, {0x200024}}}},
      {"a lone child at the top of the range", {{0x8022, {0xFFFFFFFF}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> walk;  // (nid, parent)
    for (const auto& [parent, nids] : c.children)
      for (std::uint32_t nid : nids) walk.emplace_back(nid, parent);
    // The nid stands first in each pair, so sorting mixes the parents as a tree walk would.
    std::sort(walk.begin(), walk.end());
    ParentIndex index;
    for (const auto& [nid, parent] : walk) index.Add(parent, nid);
    for (bool sealed : {false, true}) {
      if (sealed) index.Seal();
      for (const auto& [parent, nids] : c.children) EXPECT_EQ(index.ChildrenOf(parent), nids) << parent;
      // A parent never added yields an empty list through a cursor that has no children to point
      // at.
      EXPECT_TRUE(index.ChildrenOf(0x9999).empty());
    }
  }
}

}  // namespace
}  // namespace Morwick::platform::pst
