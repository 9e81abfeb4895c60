#include "platform/providers/pst/ndb/pst_inline_vector.h"

#include <gtest/gtest.h>

#include <vector>

namespace Morwick::platform::pst {
namespace {

// Lists shorter than, as long as and longer than what fits inline keep their entries in order,
// in copies too, and a cleared list starts over.
TEST(PstInlineVector, KeepsItsEntriesInOrderOnEitherSideOfItsInlineSize) {
  for (const int count : {0, 1, 2, 3, 4, 5, 40}) {
    InlineVector<int, 3> list;
    std::vector<int> model;
    for (int i = 0; i < count; ++i) {
      list.push_back(i * 11);
      model.push_back(i * 11);
    }
    const InlineVector<int, 3> copy = list;
    InlineVector<int, 3> moved = std::move(list);
    for (const InlineVector<int, 3>* each : {&copy, static_cast<const InlineVector<int, 3>*>(&moved)}) {
      ASSERT_EQ(each->size(), model.size()) << count;
      EXPECT_EQ(std::vector<int>(each->begin(), each->end()), model) << count;
      if (count > 0) {
        EXPECT_EQ(each->back(), model.back());
      }
    }
    EXPECT_TRUE(list.empty()) << "a moved-from list must not claim the entries it gave away";
    moved.clear();
    EXPECT_TRUE(moved.empty());
    moved.push_back(7);
    EXPECT_EQ(std::vector<int>(moved.begin(), moved.end()), std::vector<int>{7});
  }
}

}  // namespace
}  // namespace Morwick::platform::pst
