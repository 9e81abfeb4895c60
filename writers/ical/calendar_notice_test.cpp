// The calendar writer's one notice, "Error in some tags.", goes to the host's notice callback
// and only for an event that loses a time it needs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/win32_hooks.h"
#include "writers/ical/calendar_testutil.h"

namespace Morwick::ical_test {
namespace {

class CalendarNotices : public ::testing::Test {
 protected:
  void SetUp() override {
    Morwick::platform::SetNoticeCallback([this](const std::u16string& text) { notices.push_back(text); });
  }
  void TearDown() override { Morwick::platform::SetNoticeCallback(nullptr); }

  std::shared_ptr<memory::Store> store = memory::Store::Create(u"Calendar");
  std::vector<std::u16string> notices;
};

// A store that never used the optional names answers MAPI_W_ERRORS_RETURNED for them.
TEST_F(CalendarNotices, HealthyEventWithoutOptionalNamesSaysNothing) {
  auto& item = store->Root()
                   .AddMessage()
                   .Set(PR_SUBJECT_W, u"Review")
                   .SetNamed(PSETID_Appointment, 0x820D, PT_SYSTIME, FileTimeOf(2026, 2, 10, 14, 0))
                   .SetNamed(PSETID_Appointment, 0x820E, PT_SYSTIME, FileTimeOf(2026, 2, 10, 15, 0));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(WriteOneEvent(item.Open().get()).result, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(notices.empty());
}

TEST_F(CalendarNotices, EventWhoseTimesHaveNoNameIsToldToTheHost) {
  auto& item = store->Root().AddMessage().Set(PR_SUBJECT_W, u"Review");
  ::testing::internal::CaptureStdout();
  WriteOneEvent(item.Open().get());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(notices, (std::vector<std::u16string>{u"Error in some tags."}));
}

}  // namespace
}  // namespace Morwick::ical_test
