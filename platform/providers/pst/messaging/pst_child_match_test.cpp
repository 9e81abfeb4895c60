#include "platform/providers/pst/messaging/pst_child_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Morwick::platform::pst {
namespace {

// What the match must find, by the plain reading: every kept child (duplicates too) that no
// row names, in nid order.
std::vector<std::uint32_t> Unlisted(std::vector<std::uint32_t> children, const std::vector<std::uint32_t>& rows,
                                    std::uint32_t keptType) {
  std::erase_if(children, [&](std::uint32_t nid) { return (nid & 0x1F) != keptType; });
  std::sort(children.begin(), children.end());
  std::erase_if(children, [&](std::uint32_t nid) { return std::find(rows.begin(), rows.end(), nid) != rows.end(); });
  return children;
}

// Rows in the children's order are merged, rows out of it fall back to a sorted list part way,
// children added out of order are sorted first; ids of other types, of no child, repeated, or
// beyond the last child change nothing.
TEST(PstChildMatch, FindsTheChildrenNoRowListsWhateverTheirOrder) {
  const struct {
    const char* name;
    std::vector<std::uint32_t> children;  // as the walk adds them
    std::vector<std::uint32_t> rows;
  } cases[] = {
      {"all listed in order", {0x24, 0x44, 0x64}, {0x24, 0x44, 0x64}},
      {"none listed", {0x24, 0x44, 0x64}, {}},
      {"gaps", {0x24, 0x44, 0x64, 0x84, 0xA4}, {0x44, 0xA4}},
      {"rows of no child", {0x24, 0x44}, {0x04, 0x34, 0x44, 0x9004}},
      {"a repeated row", {0x24, 0x44, 0x64}, {0x24, 0x24, 0x64}},
      {"out of order at once", {0x24, 0x44, 0x64, 0x84}, {0x84, 0x24}},
      {"out of order late", {0x24, 0x44, 0x64, 0x84, 0xA4}, {0x24, 0x64, 0x44, 0xA4}},
      {"children added out of order", {0x84, 0x24, 0x64, 0x44}, {0x44, 0x84}},
      {"other types among them", {0x22, 0x24, 0x28, 0x44, 0x48, 0x64}, {0x28, 0x44}},
      {"a child twice", {0x24, 0x44, 0x44, 0x64}, {0x64}},
      {"a child twice, listed", {0x24, 0x44, 0x44, 0x64}, {0x44}},
      {"long steady run", {}, {0x10024, 0x20024}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> children = c.children;
    if (children.empty())
      for (std::uint32_t i = 1; i <= 5000; ++i) children.push_back(i << 5 | 0x04);
    ParentIndex index;
    for (std::uint32_t nid : children) index.Add(0x122, nid);
    ChildMatch match([&] { return index.CursorOf(0x122); }, [](std::uint32_t nid) { return (nid & 0x1F) == 0x04; });
    ASSERT_FALSE(match.Empty());
    for (std::uint32_t row : c.rows) match.List(row);
    std::vector<std::uint32_t> got;
    match.ForEachUnlisted([&](std::uint32_t nid) { got.push_back(nid); });
    EXPECT_EQ(got, Unlisted(children, c.rows, 0x04));
  }
}

TEST(PstChildMatch, AFolderWithoutKeptChildrenIsEmpty) {
  ParentIndex index;
  index.Add(0x122, 0x22);
  auto keepMessages = [](std::uint32_t nid) { return (nid & 0x1F) == 0x04; };
  EXPECT_TRUE(ChildMatch([&] { return index.CursorOf(0x122); }, keepMessages).Empty());
  EXPECT_TRUE(ChildMatch([&] { return index.CursorOf(0x999); }, keepMessages).Empty());
}

}  // namespace
}  // namespace Morwick::platform::pst
