#include "writers/ical/recurrence_overrides.h"

#include <gtest/gtest.h>

#include "writers/ical/blob_builder_testutil.h"

namespace Morwick {
namespace {

using testing::LocalMinutes;

ExceptionInfoStruct Exception(std::uint32_t start, std::uint32_t end, std::uint32_t original, std::uint16_t flags = 0) {
  ExceptionInfoStruct e;
  e.StartDateTime = start;
  e.EndDateTime = end;
  e.OriginalStartDate = original;
  e.OverrideFlags = flags;
  return e;
}

TEST(RecurrenceOverrides, OneOverrideForEachOccurrenceThatNamesItsOriginal) {
  AppointmentRecurrencePatternStruct recurrence;
  const std::uint32_t monday = LocalMinutes(2026, 3, 9, 9);
  recurrence.ExceptionInfo = {
      Exception(LocalMinutes(2026, 3, 10, 11), LocalMinutes(2026, 3, 10, 12), monday, 0x0001 | 0x0010 | 0x0020),
      // No original: only an extra period of the series can say it.
      Exception(LocalMinutes(2026, 3, 12, 9), LocalMinutes(2026, 3, 12, 10), 0),
      // The same occurrence named twice, by a damaged blob.
      Exception(LocalMinutes(2026, 3, 11, 9), LocalMinutes(2026, 3, 11, 10), monday),
      // An end before its start is no occurrence.
      Exception(LocalMinutes(2026, 3, 20, 9), LocalMinutes(2026, 3, 20, 8), LocalMinutes(2026, 3, 16, 9)),
      Exception(LocalMinutes(2026, 3, 24), LocalMinutes(2026, 3, 25), LocalMinutes(2026, 3, 23, 9), 0x0080),
  };
  recurrence.ExceptionInfo[0].Subject = "Caf\xE9";
  recurrence.ExceptionInfo[0].Location = "Room 2";
  recurrence.ExceptionInfo[0].BusyStatus = 0;
  recurrence.ExceptionInfo[4].SubType = 1;
  recurrence.ExtendedException.resize(recurrence.ExceptionInfo.size());
  recurrence.ExtendedException[0].WideCharLocation = u"Raum 2 — Köln";

  const std::vector<OccurrenceOverride> overrides = OverridesOf(recurrence);
  ASSERT_EQ(overrides.size(), 2u);
  EXPECT_EQ(overrides[0].originalDate, LocalMinutes(2026, 3, 9));
  EXPECT_EQ(overrides[0].start, LocalMinutes(2026, 3, 10, 11));
  EXPECT_EQ(overrides[0].subject, std::u16string(u"Café"));
  EXPECT_EQ(overrides[0].location, std::u16string(u"Raum 2 — Köln"));
  EXPECT_EQ(overrides[0].busyStatus, 0u);
  EXPECT_FALSE(overrides[0].allDay.has_value());
  EXPECT_EQ(overrides[1].originalDate, LocalMinutes(2026, 3, 23));
  EXPECT_EQ(overrides[1].allDay, true);
  EXPECT_FALSE(overrides[1].subject.has_value());
  EXPECT_FALSE(CanOverride(recurrence.ExceptionInfo[1]));
}

}  // namespace
}  // namespace Morwick
