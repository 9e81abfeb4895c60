#include "mapi/utilities.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>

#include "mapi/mapi_testutil.h"
#include "platform/win32/win32_hooks.h"

namespace Morwick {
namespace {

using testing::FileTimeOf;

TEST(CloneEntryId, CopiesBytesThatOutliveAndIgnoreTheSource) {
  BYTE source[] = {0, 0, 0, 0, 0xAB, 0xCD, 0xEF};
  SBinary* copy = nullptr;
  Utilities::CloneEntryId(SBinary{sizeof(source), source}, &copy);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->cb, sizeof(source));
  EXPECT_NE(copy->lpb, source);
  source[4] = 0;
  EXPECT_EQ(copy->lpb[4], 0xAB);
  EXPECT_EQ(copy->lpb[6], 0xEF);
  Utilities::DeleteEntryId(copy);
}

TEST(CloneEntryId, EmptyRecordGivesEmptyArray) {
  SBinary* copy = nullptr;
  Utilities::CloneEntryId(SBinary{0, nullptr}, &copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->cb, 0u);
  EXPECT_NE(copy->lpb, nullptr);
  Utilities::DeleteEntryId(copy);
  Utilities::DeleteEntryId(nullptr);
}

std::u16string TimeText(const FILETIME* time, const char16_t* suffix, const TIME_ZONE_INFORMATION* zone) {
  std::array<char16_t, 64> text{};
  Utilities::FileTimeToStringLOCALE(time, suffix, text.data(), text.size(), zone);
  return text.data();
}

TEST(FileTimeToStringLOCALE, DatePictureTimePictureAndTrailingBlank) {
  const FILETIME time = FileTimeOf(2009, 3, 3, 10, 5, 7);
  EXPECT_EQ(TimeText(&time, nullptr, nullptr), u"Tue, 3 Mar 2009 10:05:07 ");
  EXPECT_EQ(TimeText(&time, u"GMT", nullptr), u"Tue, 3 Mar 2009 10:05:07 GMT");
}

struct ShownTime {
  FILETIME utc;
  const char16_t* shown;
};

// In the order given: each time after the one before, as a folder's messages come.
void ExpectShown(std::initializer_list<ShownTime> cases, const TIME_ZONE_INFORMATION* zone) {
  for (const ShownTime& c : cases) EXPECT_EQ(TimeText(&c.utc, nullptr, zone), c.shown);
}

// The same day again, then days that share one field with the day before (day of month,
// month), so that no date text of an earlier one is shown.
TEST(FileTimeToStringLOCALE, EachTimeShowsItsOwnDayInARun) {
  ExpectShown({{FileTimeOf(2009, 3, 3, 10, 5, 7), u"Tue, 3 Mar 2009 10:05:07 "},
               {FileTimeOf(2009, 3, 3, 23, 59, 59), u"Tue, 3 Mar 2009 23:59:59 "},
               {FileTimeOf(2009, 4, 3, 0, 0, 0), u"Fri, 3 Apr 2009 00:00:00 "},
               {FileTimeOf(2010, 4, 3, 1, 2, 3), u"Sat, 3 Apr 2010 01:02:03 "},
               {FileTimeOf(2010, 4, 4, 1, 2, 3), u"Sun, 4 Apr 2010 01:02:03 "},
               {FileTimeOf(2009, 3, 3, 10, 5, 7), u"Tue, 3 Mar 2009 10:05:07 "}},
              nullptr);
}

TEST(FileTimeToStringLOCALE, WithoutTimeLeavesTheBufferAlone) {
  std::array<char16_t, 8> text{u'k', u'e', u'e', u'p', 0};
  Utilities::FileTimeToStringLOCALE(nullptr, u"x", text.data(), text.size(), nullptr);
  EXPECT_EQ(std::u16string(text.data()), u"keep");
  // And no buffer at all is no fault.
  const FILETIME time = FileTimeOf(2009, 3, 3, 10, 5, 7);
  Utilities::FileTimeToStringLOCALE(&time, nullptr, nullptr, 0, nullptr);
}

TEST(FileTimeToStringLOCALE, LongTextIsCutAtTheBufferAndTerminated) {
  const FILETIME time = FileTimeOf(2009, 3, 3, 10, 5, 7);
  std::array<char16_t, 12> text;
  text.fill(u'#');
  Utilities::FileTimeToStringLOCALE(&time, u"suffix", text.data(), 10, nullptr);
  EXPECT_EQ(std::u16string(text.data()), u"Tue, 3 Ma");
  EXPECT_EQ(text[10], u'#');
  EXPECT_EQ(text[11], u'#');

  const std::u16string longSuffix(200, u'z');
  std::array<char16_t, 64> full{};
  Utilities::FileTimeToStringLOCALE(&time, longSuffix.c_str(), full.data(), full.size(), nullptr);
  EXPECT_EQ(std::u16string(full.data()).size(), 63u);
}

// Berlin changes to summer time at 01:00 UTC on 29 March 2009 and back at 01:00 UTC on
// 25 October 2009.
TEST(FileTimeToStringLOCALE, DaylightSavingOnBothSidesOfEachChange) {
  TIME_ZONE_INFORMATION berlin{};
  ASSERT_TRUE(Morwick::platform::TimeZoneInformationFor("Europe/Berlin", 2009, berlin));
  ExpectShown({{FileTimeOf(2009, 3, 29, 0, 59, 59), u"Sun, 29 Mar 2009 01:59:59 "},
               {FileTimeOf(2009, 3, 29, 1, 0, 0), u"Sun, 29 Mar 2009 03:00:00 "},
               {FileTimeOf(2009, 10, 25, 0, 59, 59), u"Sun, 25 Oct 2009 02:59:59 "},
               {FileTimeOf(2009, 10, 25, 1, 0, 0), u"Sun, 25 Oct 2009 02:00:00 "},
               {FileTimeOf(2009, 1, 15, 23, 30, 0), u"Fri, 16 Jan 2009 00:30:00 "},
               {FileTimeOf(2009, 7, 1, 22, 0, 0), u"Thu, 2 Jul 2009 00:00:00 "}},
              &berlin);
}

TEST(FileTimeToStringLOCALE, ZoneThatCannotConvertGivesUtc) {
  TIME_ZONE_INFORMATION broken{};
  broken.Bias = -60;
  broken.DaylightBias = -60;
  broken.StandardDate.wMonth = 13;  // no such month: the conversion refuses the zone
  broken.DaylightDate.wMonth = 3;
  broken.DaylightDate.wDay = 5;
  const FILETIME time = FileTimeOf(2009, 3, 3, 10, 5, 7);
  EXPECT_EQ(TimeText(&time, nullptr, &broken), u"Tue, 3 Mar 2009 10:05:07 ");
}

}  // namespace
}  // namespace Morwick
