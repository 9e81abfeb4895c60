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
    EXPECT_EQ(Utf8Size(c.text), c.utf8.size());
    // Appended text goes after what the string held, also the ASCII it begins with.
    std::string appended = "kept ";
    AppendUtf8(appended, c.text);
    EXPECT_EQ(appended, "kept " + std::string(c.utf8));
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

// UTF-8 read back: what is no UTF-8 becomes U+FFFD one maximal ill-formed part at a time, as
// Unicode recommends and Windows and Python do, so that a cut sequence costs one character and
// the text after it stays whole.
TEST(Utf8Text, ReadsUtf8AndReplacesWhatIsNone) {
  struct Case {
    std::string_view utf8;
    std::u16string_view text;
  };
  const Case cases[] = {
      {"", u""},
      {"caf\xc3\xa9 \xe6\x97\xa5", u"caf\u00e9 \u65e5"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},
      {std::string_view("x\0y", 3), std::u16string_view(u"x\0y", 3)},
      {"a\xffz", u"a\ufffdz"},                           // a byte no UTF-8 has
      {"\x80\xbf", u"\ufffd\ufffd"},                     // continuations without a lead
      {"\xe2\x82z", u"\ufffdz"},                         // a sequence cut short
      {"a\xf0\x9f\x98", u"a\ufffd"},                     // cut at the end
      {"\xc0\xaf", u"\ufffd\ufffd"},                     // overlong
      {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},            // a surrogate spelt in UTF-8
      {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // above U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16FromUtf8(c.utf8), c.text) << c.utf8;
  const std::u16string_view lone(u"a\xd800z", 3);
  EXPECT_EQ(Utf16FromUtf8(Utf8FromUtf16(lone)), u"a\ufffdz");
}

// The cut between two conversion calls never parts a sequence, nor a run of stray bytes
// from what they would be read as in one call.
TEST(Utf8Text, ReadsLongUtf8Whole) {
  const std::size_t piece = std::size_t{1} << 24;
  for (const std::size_t at : {piece - 5, piece - 3, piece - 1, piece}) {
    std::string utf8(at, 'a');
    utf8 += "\xf0\x9f\x98\x80\x80\x80\x80\x80" "b";
    const std::u16string text = Utf16FromUtf8(utf8);
    ASSERT_EQ(text.size(), at + 7);
    EXPECT_EQ(text.substr(at), u"\U0001F600\ufffd\ufffd\ufffd\ufffdb");
  }
}

}  // namespace
}  // namespace Morwick
