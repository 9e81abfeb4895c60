#include "writers/mime/message_id.h"

#include <gtest/gtest.h>

namespace Morwick::mime_detail {
namespace {

struct IdCase {
  const char* stored;
  const char* written;
};

class MessageIdCases : public ::testing::TestWithParam<IdCase> {};

TEST_P(MessageIdCases, AreWrittenValid) { EXPECT_EQ(ValidMessageId(GetParam().stored), GetParam().written); }

INSTANTIATE_TEST_SUITE_P(
    Ids, MessageIdCases,
    ::testing::Values(IdCase{"<abc.def@example.com>", "<abc.def@example.com>"},
                      IdCase{"  <abc@[10.0.0.1]> ", "<abc@[10.0.0.1]>"},
                      IdCase{"<000001cc306d$76f41d20$64dc5760$@razzaq@xp.local>",
                             "<000001cc306d$76f41d20$64dc5760$@[razzaq@xp.local]>"},
                      IdCase{"abc@example.com", "<abc@example.com>"},
                      IdCase{"<no-at-sign>", "<no-at-sign@[]>"},
                      IdCase{"<a b@c d>", "<a%20b@[c%20d]>"},
                      IdCase{"<.a..b.@x>", "<%2Ea%2E%2Eb%2E@[x]>"},
                      IdCase{"<50%@x y>", "<50%@[x%20y]>"},
                      IdCase{"<50% off@x>", "<50%25%20off@[x]>"},
                      IdCase{"<@x>", "<_@[x]>"},
                      IdCase{"<\"q\"@x>", "<%22q%22@[x]>"}));

TEST(MessageIdList, EveryIdIsMadeValidAndTheRestKept) {
  EXPECT_EQ(ValidMessageIdList("<a@b> <c@d@e>\r\n <f g@h>"), "<a@b> <c@[d@e]>\r\n <f%20g@[h]>");
  EXPECT_EQ(ValidMessageIdList("no ids here"), "no ids here");
  EXPECT_EQ(ValidMessageIdList("<open only"), "<open only");
}

}  // namespace
}  // namespace Morwick::mime_detail
