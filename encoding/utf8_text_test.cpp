#include "encoding/utf8_text.h"

#include <gtest/gtest.h>

#include "platform/win32/win32_utf8.h"

namespace Morwick {
namespace {

// The library's conversion and the platform's give the same bytes, Windows' bytes.
TEST(Utf8Text, WritesUtf8AsWindowsDoes) {
  struct Case {
    std::u16string_view text;
    std::string_view utf8;
  };
  const Case cases[] = {
      {u"", ""},
      {u"plain", "plain"},
      {u"caf\u00e9 \u65e5\u672c", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},
      {std::u16string_view(u"a\xd800" u"b", 3), "a\xef\xbf\xbd" "b"},  // a lone high surrogate
      {std::u16string_view(u"\xdc00" u"a", 2), "\xef\xbf\xbd" "a"},     // a lone low surrogate
      {std::u16string_view(u"a\xd83d", 2), "a\xef\xbf\xbd"},            // a pair cut at the end
      {std::u16string_view(u"x\0y", 3), std::string_view("x\0y", 3)},    // NUL is text like any other
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8FromUtf16(c.text), c.utf8);
    EXPECT_EQ(Morwick::platform::Utf8FromUtf16(c.text), c.utf8);
  }
  EXPECT_EQ(Utf8FromUtf16(static_cast<const char16_t*>(nullptr)), "");
  EXPECT_EQ(Utf8FromUtf16(u"stops\0here"), "stops");
}

// A text longer than one conversion call takes is converted whole, and a pair that straddles
// the cut between two calls stays one character.
TEST(Utf8Text, ConvertsLongTextsWhole) {
  for (const std::size_t at : {(std::size_t{1} << 24) - 1, std::size_t{1} << 24}) {
    std::u16string text(at, u'a');
    text += u"\U0001F600b";
    const std::string utf8 = Utf8FromUtf16(text);
    ASSERT_EQ(utf8.size(), at + 5);
    EXPECT_EQ(utf8.substr(at), "\xf0\x9f\x98\x80" "b");
  }
}

}  // namespace
}  // namespace Morwick
