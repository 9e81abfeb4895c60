#include "encoding/stable_uid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace Morwick {
namespace {

using Bytes = std::basic_string<std::uint8_t>;

// The same item gives the same UID on every export; items that differ in any byte, or only in
// where one piece ends and the next begins, get UIDs of their own.
TEST(StableUid, SameBytesSameUidOtherBytesAnother) {
  const Bytes store = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Bytes entry(24, 0);
  std::set<std::string> uids;
  for (int id = 0; id < 300; ++id) {
    entry[20] = static_cast<std::uint8_t>(id);
    entry[21] = static_cast<std::uint8_t>(id >> 8);
    const std::string uid = StableUid({store, entry});
    EXPECT_THAT(uid, ::testing::MatchesRegex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
    EXPECT_EQ(StableUid({store, entry}), uid);
    uids.insert(uid);
    // Neighbouring items differ in most of their groups, not in one digit only.
    uids.insert(uid.substr(0, 8));
  }
  EXPECT_EQ(uids.size(), 600u);
  const Bytes ab = {'a', 'b'};
  const Bytes a = {'a'};
  const Bytes b = {'b'};
  EXPECT_NE(StableUid({ab, {}}), StableUid({a, b}));
  EXPECT_NE(StableUid({{}, ab}), StableUid({ab, {}}));
}

}  // namespace
}  // namespace Morwick
