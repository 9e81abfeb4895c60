#include "export/file_names.h"

#include <gtest/gtest.h>

#include <array>

#include "encoding/utf8_text.h"
#include "export/utf_text.h"

namespace Morwick::Utilities {
namespace {

std::u16string BufferForm(std::u16string_view name, std::int32_t maxLength) {
  std::array<char16_t, 256> buffer{};
  std::copy(name.begin(), name.end(), buffer.begin());
  SanitizeFileName(buffer.data(), maxLength);
  return std::u16string(buffer.data());
}

TEST(SanitizeFileNameTest, CutsLongNamesAndReplacesForbiddenCharactersInBothForms) {
  const std::u16string seventy(70, u'x');
  const std::u16string sixty(60, u'y');
  // A pair that the 60th unit would split is kept whole by cutting before it.
  const std::u16string pairAtCut = std::u16string(59, u'z') + u"\U0001F600" + u"tail";
  struct Case {
    std::u16string input;
    std::u16string expected;
  };
  const Case cases[] = {
      {seventy, std::u16string(60, u'x') + u"..."},
      {sixty, sixty},
      {u"a/b:c", u"a_b_c"},
      {u"\"<>|:*?\\/", u"_________"},
      {u"tab\there\x01\x1F end", u"tab_here__ end"},
      {u"del\x7F\x1B[31m", u"del__[31m"},
      {u"", u""},
      {u"Ünïcödé ok", u"Ünïcödé ok"},
      {pairAtCut, std::u16string(59, u'z') + u"..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SanitizeFileName(c.input, 60), c.expected) << Utf8FromUtf16(c.input);
    EXPECT_EQ(BufferForm(c.input, 60), c.expected) << Utf8FromUtf16(c.input);
  }
}

TEST(EntourageItemNameTest, NumbersBecomeLettersOverTheTemplatesEnd) {
  EXPECT_EQ(EntourageItemName(kContactItemTemplate, 0), u"OUTLOOKEXPORTEDADR0000000A");
  EXPECT_EQ(EntourageItemName(kContactItemTemplate, 12), u"OUTLOOKEXPORTEDADR000000BC");
  EXPECT_EQ(EntourageItemName(kCalendarItemTemplate, 9876543), u"OUTLOOKEXPORTEDCAL0JIHGFED");
  for (std::uint32_t n : {0u, 5u, 99999u, 9999999u}) EXPECT_EQ(EntourageItemName(kCalendarItemTemplate, n).size(), 26u);
  char16_t digits[] = u"0123456789";
  SanitizeEntourageItemSuffix(digits);
  EXPECT_EQ(std::u16string(digits), u"ABCDEFGHIJ");
}

TEST(DirectoryComponentTest, DotNamesCannotClimbAndLongNamesFitTheFileSystem) {
  EXPECT_EQ(DirectoryComponent(u".", 0), u"_");
  EXPECT_EQ(DirectoryComponent(u"..", 0), u"__");
  EXPECT_EQ(DirectoryComponent(u".....", 0), u"_____");
  EXPECT_EQ(DirectoryComponent(u"", 0), u"_");
  EXPECT_EQ(DirectoryComponent(u"..a", 0), u"..a");
  EXPECT_EQ(DirectoryComponent(u"Inbox", 14), u"Inbox");

  // 100 three-byte characters are 300 bytes: cut to 85 (255 bytes), or 80 with 14 reserved.
  const std::u16string wide(100, u'\u20AC');
  EXPECT_EQ(DirectoryComponent(wide, 0), std::u16string(85, u'\u20AC'));
  EXPECT_EQ(DirectoryComponent(wide, 14), std::u16string(80, u'\u20AC'));
  // At the limit and one past it, in one-byte and three-byte characters.
  EXPECT_EQ(FitComponent(std::u16string(255, u'a'), 0).size(), 255u);
  EXPECT_EQ(FitComponent(std::u16string(256, u'a'), 0).size(), 255u);
  EXPECT_EQ(FitComponent(std::u16string(85, u'\u20AC'), 0).size(), 85u);
  EXPECT_EQ(FitComponent(std::u16string(86, u'\u20AC'), 0).size(), 85u);
  EXPECT_EQ(FitComponent(std::u16string(86, u'\u20AC'), 300), u"");
  // Four-byte characters are never cut in half.
  std::u16string faces;
  for (int i = 0; i < 70; ++i) faces += u"\U0001F600";
  const std::u16string fitted = FitComponent(faces, 0);
  EXPECT_EQ(fitted.size(), 2u * 63);
  EXPECT_EQ(Utf8Size(fitted), 252u);
}

TEST(Utf8TextTest, LoneSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(Utf8FromUtf16(u"a\xD800z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(Utf16FromUtf8("a\xC3\xA9\xFFz"), u"a\u00E9\uFFFDz");
  EXPECT_EQ(Utf16FromUtf8(Utf8FromUtf16(u"\U0001F600 ok")), u"\U0001F600 ok");
  // A name another program left in Latin-1 still reads, its odd byte marked.
  EXPECT_EQ(ExportText::PathText("/in/caf\xE9.eml"), u"/in/caf\uFFFD.eml");
  // A name that starts with a separator stays below the directory.
  EXPECT_EQ(ExportText::JoinName("/out", u"/etc").native(), "/out//etc");
}

}  // namespace
}  // namespace Morwick::Utilities
