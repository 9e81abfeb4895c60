/*
 * Checks that skips and failures are counted per call name, and that a dropped property is matched
 * by its ID alone.
 */
#include "platform/mapi/faults.h"

#include <gtest/gtest.h>

#include "platform/mapi/mapi.h"

namespace Morwick::platform {
namespace {

TEST(FaultPlan, FailsAfterSkipForTheGivenNumberOfCalls) {
  FaultPlan plan;
  plan.FailCall("Read", STG_E_READFAULT, 2, 1);
  EXPECT_EQ(plan.Check("Read"), S_OK);
  // "Seek" matches no entry, so it uses up neither the skip nor one of the two failures.
  EXPECT_EQ(plan.Check("Seek"), S_OK);
  EXPECT_EQ(plan.Check("Read"), STG_E_READFAULT);
  EXPECT_EQ(plan.Check("Read"), STG_E_READFAULT);
  EXPECT_EQ(plan.Check("Read"), S_OK);
}

TEST(FaultPlan, DropsPropertiesByIdWhateverTheirType) {
  FaultPlan plan;
  plan.DropProperty(PR_SUBJECT_W);
  EXPECT_TRUE(plan.Dropped(CHANGE_PROP_TYPE(PR_SUBJECT_W, PT_STRING8)));
  EXPECT_FALSE(plan.Dropped(PR_BODY_W));
  plan.Clear();
  EXPECT_FALSE(plan.Dropped(PR_SUBJECT_W));
}

}  // namespace
}  // namespace Morwick::platform
