#include <gtest/gtest.h>

#include <string>

#include "platform/win32/win32.h"
#include "platform/win32/win32_hooks_testutil.h"

namespace {

const SYSTEMTIME kMorning{2009, 3, 0 /* wrong on purpose */, 3, 10, 5, 7, 0};  // Tuesday
const SYSTEMTIME kEvening{2013, 12, 1, 25, 23, 9, 0, 0};                       // Wednesday
const SYSTEMTIME kMidnight{2000, 2, 2, 29, 0, 0, 4, 0};                        // Tuesday

std::u16string Date(const SYSTEMTIME& st, const char16_t* picture, DWORD flags = 0) {
  char16_t out[260];
  const int n = GetDateFormatW(LOCALE_USER_DEFAULT, flags, &st, picture, out, 260);
  return n > 0 ? std::u16string(out, static_cast<std::size_t>(n - 1)) : u"<error>";
}

std::u16string Time(const SYSTEMTIME& st, const char16_t* picture, DWORD flags = 0) {
  char16_t out[260];
  const int n = GetTimeFormatW(LOCALE_USER_DEFAULT, flags, &st, picture, out, 260);
  return n > 0 ? std::u16string(out, static_cast<std::size_t>(n - 1)) : u"<error>";
}

struct PictureCase {
  const SYSTEMTIME* when;
  const char16_t* picture;
  const char16_t* expected;
};

TEST(GetDateFormatW, WritesThePictureElements) {
  const PictureCase cases[] = {
      {&kMorning, u"ddd',' d MMM yyyy", u"Tue, 3 Mar 2009"},
      {&kEvening, u"ddd',' d MMM yyyy", u"Wed, 25 Dec 2013"},
      {&kMorning, u"d dd ddd dddd", u"3 03 Tue Tuesday"},
      {&kMorning, u"M MM MMM MMMM", u"3 03 Mar March"},
      {&kMorning, u"y yy yyyy yyyyy", u"9 09 2009 2009"},
      {&kEvening, u"ddddd MMMMM", u"Wednesday December"},
      {&kMidnight, u"dddd d MMMM yyyy gg", u"Tuesday 29 February 2000 A.D."},
      {&kMorning, u"'day' d 'of' MMMM", u"day 3 of March"},
      {&kMorning, u"d''MM 'it''s' hh:mm", u"3'03 it's hh:mm"},  // time letters are text here
      {&kMorning, u"'unclosed d", u"unclosed d"},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(std::string(c.picture, c.picture + std::char_traits<char16_t>::length(c.picture)).c_str());
    EXPECT_EQ(Date(*c.when, c.picture), c.expected);
  }
}

TEST(GetTimeFormatW, WritesThePictureElements) {
  const PictureCase cases[] = {
      {&kMorning, u"HH':'mm':'ss", u"10:05:07"},
      {&kEvening, u"HH':'mm':'ss", u"23:09:00"},
      {&kMidnight, u"HH':'mm':'ss", u"00:00:04"},
      {&kMorning, u"h hh H HH m mm s ss", u"10 10 10 10 5 05 7 07"},
      {&kEvening, u"h:mm t tt", u"11:09 P PM"},
      {&kMidnight, u"h:mm tt", u"12:00 AM"},
      {&kMorning, u"'at' HH 'o''clock' dd/MM", u"at 10 o'clock dd/MM"},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(std::string(c.picture, c.picture + std::char_traits<char16_t>::length(c.picture)).c_str());
    EXPECT_EQ(Time(*c.when, c.picture), c.expected);
  }
}

TEST(GetTimeFormatW, FlagsDropElementsWithTheirSeparators) {
  struct Case {
    DWORD flags;
    const char16_t* expected;
  } const cases[] = {
      {TIME_NOSECONDS, u"11:09 PM"},
      {TIME_NOMINUTESORSECONDS, u"11 PM"},
      {TIME_NOTIMEMARKER, u"11:09:00"},
      {TIME_FORCE24HOURFORMAT, u"23:09:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(Time(kEvening, u"h:mm:ss tt", c.flags), c.expected);
  }
}

TEST(DateTimeFormat, DefaultsToTheUnitedStatesShortForms) {
  EXPECT_EQ(Date(kMorning, nullptr), u"3/3/2009");
  EXPECT_EQ(Date(kMorning, nullptr, DATE_LONGDATE), u"Tuesday, March 3, 2009");
  EXPECT_EQ(Time(kEvening, nullptr), u"11:09:00 PM");
  EXPECT_EQ(Date(kMorning, u"d", DATE_SHORTDATE), u"<error>");
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST(DateTimeFormat, KeepsTheBufferSizeContract) {
  // "Tue, 3 Mar 2009" is 15 units, 16 with the terminator.
  EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &kMorning, u"ddd',' d MMM yyyy", nullptr, 0), 16);
  char16_t out[16];
  EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &kMorning, u"ddd',' d MMM yyyy", out, 16), 16);
  EXPECT_EQ(out[15], u'\0');
  SetLastError(0);
  EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &kMorning, u"ddd',' d MMM yyyy", out, 15), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &kMorning, u"HH':'mm':'ss", nullptr, 0), 9);
  SetLastError(0);
  EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &kMorning, u"HH':'mm':'ss", nullptr, 9), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(DateTimeFormat, RefusesInvalidFields) {
  const SYSTEMTIME badDate{2013, 2, 0, 29, 0, 0, 0, 0};
  const SYSTEMTIME badMonth{2013, 13, 0, 1, 0, 0, 0, 0};
  const SYSTEMTIME badHour{2013, 1, 0, 1, 24, 0, 0, 0};
  EXPECT_EQ(Date(badDate, u"d"), u"<error>");
  EXPECT_EQ(Date(badMonth, u"d"), u"<error>");
  EXPECT_EQ(Time(badHour, u"HH"), u"<error>");
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The date alone is checked for a date, the time alone for a time.
  EXPECT_EQ(Date(badHour, u"d"), u"1");
  EXPECT_EQ(Time(badMonth, u"HH"), u"00");
}

TEST(DateTimeFormat, WithoutATimeUsesTheLocalNow) {
  Morwick::platform::testing::ScopedMachineZone zone("Europe/Berlin");
  Morwick::platform::testing::ScopedSystemTime now(2013, 7, 1, 22, 30);
  char16_t out[64];
  ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, 0, nullptr, u"yyyy-MM-dd", out, 64), 0);
  EXPECT_EQ(std::u16string(out), u"2013-07-02");
  ASSERT_GT(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, u"HH:mm", out, 64), 0);
  EXPECT_EQ(std::u16string(out), u"00:30");
}

}  // namespace
