#include "export/parallel_folders.h"

#include <gtest/gtest.h>

namespace Morwick::detail {
namespace {

TEST(ParallelFolders, TheMinimumOfItemsForAWorkerIsAWholeNumberOrTheDefault) {
  struct Case {
    const char* setting;
    std::size_t minimum;
  };
  const Case cases[] = {
      {nullptr, kDefaultMinimumWorkerItems},
      {"", kDefaultMinimumWorkerItems},
      {"0", 0},
      {"1", 1},
      {"250000", 250000},
      // Anything else is a mistake, which must not turn threads off or on by surprise.
      {"-1", kDefaultMinimumWorkerItems},
      {"+5", kDefaultMinimumWorkerItems},
      {" 5", kDefaultMinimumWorkerItems},
      {"5 ", kDefaultMinimumWorkerItems},
      {"5k", kDefaultMinimumWorkerItems},
      {"0x10", kDefaultMinimumWorkerItems},
      {"99999999999999999999999", kDefaultMinimumWorkerItems},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MinimumWorkerItems(c.setting), c.minimum) << (c.setting ? c.setting : "(unset)");
}

}  // namespace
}  // namespace Morwick::detail
