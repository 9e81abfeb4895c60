// --shard K/N: every input in exactly one shard, the same one whatever the order of the list
// and on every machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "cli/host_shard.h"

namespace brackwater {
namespace {

TEST(Shard, OnlyKOfNWithKFromOneToN) {
  struct Case {
    const char* text;
    bool good;
    std::uint32_t index;
    std::uint32_t count;
  };
  for (const Case& c : std::vector<Case>{{"1/4", true, 1, 4},
                                          {"4/4", true, 4, 4},
                                          {"1/1", true, 1, 1},
                                          {"0/4", false, 0, 0},
                                          {"5/4", false, 0, 0},
                                          {"1/0", false, 0, 0},
                                          {"a/b", false, 0, 0},
                                          {"2", false, 0, 0},
                                          {"1/4/2", false, 0, 0},
                                          {"", false, 0, 0},
                                          {"-1/4", false, 0, 0},
                                          {" 1/4", false, 0, 0},
                                          {"99999999999/4", false, 0, 0}}) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<Shard> shard = ParseShard(c.text, error);
    ASSERT_EQ(shard.has_value(), c.good);
    if (!c.good) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(shard->index, c.index);
    EXPECT_EQ(shard->count, c.count);
  }
}

std::vector<std::string> Paths(int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) paths.push_back("/share/dept " + std::to_string(i % 7) + "/user" + std::to_string(i) + ".pst");
  return paths;
}

TEST(Shard, EveryInputFallsInExactlyOneShardWhateverTheOrder) {
  const std::vector<std::string> paths = Paths(400);
  std::vector<std::string> reversed(paths.rbegin(), paths.rend());
  std::multiset<std::string> seen;
  for (std::uint32_t k = 1; k <= 4; ++k) {
    const std::vector<std::string> mine = InputsOfShard(paths, {k, 4});
    std::vector<std::string> mineReversed = InputsOfShard(reversed, {k, 4});
    std::reverse(mineReversed.begin(), mineReversed.end());
    EXPECT_EQ(mine, mineReversed);
    // A hash that splits evenly: no shard idles while another takes half the list.
    EXPECT_GT(mine.size(), 60u);
    EXPECT_LT(mine.size(), 140u);
    seen.insert(mine.begin(), mine.end());
  }
  EXPECT_EQ(seen, std::multiset<std::string>(paths.begin(), paths.end()));
}

TEST(Shard, TheSplitIsFixedAndIgnoresDotFolders) {
  // The hash is FNV-1a, so that runs of other builds and machines agree on the split.
  EXPECT_EQ(ShardOf("archive.pst", 4), ShardOf("./archive.pst", 4));
  EXPECT_EQ(ShardOf("/share//a/archive.pst", 16), ShardOf("/share/a/archive.pst", 16));
  EXPECT_EQ(ShardOf("a", 1000), 0xaf63dc4c8601ec8cULL % 1000 + 1);
  EXPECT_EQ(ShardOf("archive.pst", 1), 1u);
}

}  // namespace
}  // namespace brackwater
