// How many messages a folder known only from its parent's row is taken to have held.
#include <gtest/gtest.h>

#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_folder_row.h"

namespace Morwick::platform::pst {
namespace {

TEST(PstFolderRow, TheParentsCountMakesUpTheMessagesNothingElseFinds) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> counted;
    std::optional<ChildRows> found;
    std::size_t rows;
    std::size_t unreadable;
  };
  const Case cases[] = {
      {"nothing found", 3, std::nullopt, 3, 3},
      {"some found", 3, ChildRows{0, {}, {0x24, 0x44}, 0}, 3, 1},
      {"more found than counted", 1, ChildRows{0, {}, {0x24, 0x44}, 0}, 2, 0},
      {"unreadable children beyond the count", 1, ChildRows{0, {}, {}, 2}, 2, 2},
      {"no count", std::nullopt, ChildRows{0, {}, {0x24}, 0}, 1, 0},
      {"a count of zero", 0, std::nullopt, 0, 0},
      {"a negative count", -5, std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PropertyBag row;
    if (c.counted) row.Set(PR_CONTENT_COUNT, *c.counted);
    const std::optional<ChildRows> plan = AtLeastCounted(c.found, row, PR_CONTENT_COUNT);
    const std::size_t rows = plan ? plan->ReadableCount() + plan->unlisted.size() + plan->unreadable : 0;
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(plan ? plan->unreadable : 0, c.unreadable);
  }
}

}  // namespace
}  // namespace Morwick::platform::pst
