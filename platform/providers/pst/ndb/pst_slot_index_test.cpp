#include "platform/providers/pst/ndb/pst_slot_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace Morwick::platform::pst {
namespace {

// Against a map, through growth, erasures in the middle of chains and slots given to new keys:
// keys that step by 4 (block ids) and by 512 or 4096 (page offsets) share their low bits, which
// a weak hash would pile into a few chains; colliding chains are where an unlink goes wrong.
TEST(PstSlotIndex, AnswersLikeAMapThroughGrowthAndErasure) {
  for (const std::uint64_t step : {1u, 4u, 512u, 4096u}) {
    SlotIndex index;
    std::map<std::uint64_t, std::uint32_t> model;
    std::vector<std::uint32_t> freeSlots;
    std::uint32_t nextSlot = 0;
    std::mt19937 random(static_cast<unsigned>(step));
    for (int op = 0; op < 20000; ++op) {
      const std::uint64_t key = step * (random() % 3000);
      const auto found = model.find(key);
      if (found == model.end()) {
        std::uint32_t slot = nextSlot;
        if (!freeSlots.empty()) {
          slot = freeSlots.back();
          freeSlots.pop_back();
        } else {
          ++nextSlot;
        }
        index.Insert(key, slot);
        model[key] = slot;
      } else if (random() % 2 == 0) {
        index.Erase(key);
        freeSlots.push_back(found->second);
        model.erase(found);
      }
      const std::uint64_t probe = step * (random() % 3000);
      const auto expected = model.find(probe);
      ASSERT_EQ(index.Find(probe), expected == model.end() ? SlotIndex::kNone : expected->second)
          << "step " << step << ", operation " << op;
    }
    EXPECT_EQ(index.Size(), model.size());
    for (const auto& [key, slot] : model) ASSERT_EQ(index.Find(key), slot);
  }
}

TEST(PstSlotIndex, AnEmptyIndexAndAMissingKeyAnswerNone) {
  SlotIndex index;
  EXPECT_EQ(index.Find(0), SlotIndex::kNone);
  index.Erase(8);
  index.Insert(0, 3);
  EXPECT_EQ(index.Find(0), 3u);
  EXPECT_EQ(index.Find(8), SlotIndex::kNone);
  index.Erase(8);
  EXPECT_EQ(index.Size(), 1u);
}

}  // namespace
}  // namespace Morwick::platform::pst
