// What the host prints and the names it is given pass through these conversions: nothing of a
// line may be lost to one ill-formed sequence.
#include "cli/host_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brackwater {
namespace {

struct Utf8Case {
  std::string_view utf8;
  std::u16string_view utf16;
};

TEST(HostText, Utf8ReadsWithEachIllFormedSequenceReplaced) {
  const Utf8Case cases[] = {
      {"", u""},
      {"plain", u"plain"},
      {"Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC", u"Gr\u00FC\u00DFe \u65E5\u672C"},
      {"\xF0\x9F\x93\xA7 mail", u"\U0001F4E7 mail"},
      {"a\xFF" "b", u"a\uFFFDb"},
      {"cut \xE6\x97", u"cut \uFFFD"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},
  };
  for (const Utf8Case& c : cases) EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16) << c.utf8;
}

TEST(HostText, Utf16WritesALoneSurrogateAsTheReplacementCharacter) {
  EXPECT_EQ(Utf8FromUtf16(u"Gr\u00FC\u00DFe \U0001F4E7"), "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x93\xA7");
  EXPECT_EQ(Utf8FromUtf16(std::u16string(u"a") + char16_t{0xD800} + u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf8FromUtf16(std::u16string(1, char16_t{0xDC00})), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf8FromUtf16(u""), "");
}

TEST(HostText, ControlCharactersOfStoreTextAreShownEscaped) {
  struct Case {
    std::string text;
    std::string line;   // Printable
    std::string lines;  // PrintableLines
  };
  const std::vector<Case> cases = {
      {"Inbox", "Inbox", "Inbox"},
      {"red\x1b[31m bell\x07", "red\\x1b[31m bell\\x07", "red\\x1b[31m bell\\x07"},
      {"over\rwrite", "over\\x0dwrite", "over\\x0dwrite"},
      {"two\nlines", "two\\x0alines", "two\\x0alines"},
      {"end\r\n", "end\\x0d\\x0a", "end\n"},
      {"one\r\ntwo\r\n", "one\\x0d\\x0atwo\\x0d\\x0a", "one\ntwo\n"},
      {"lone\rcr\r", "lone\\x0dcr\\x0d", "lone\\x0dcr\\x0d"},
      {"tab\there", "tab\\x09here", "tab\there"},
      {"del\x7f", "del\\x7f", "del\\x7f"},
      // U+009B, a one-character CSI to some terminals; U+00A0 and U+00E9 stay.
      {"csi\xc2\x9b" "2J \xc2\xa0\xc3\xa9", "csi\\u009b2J \xc2\xa0\xc3\xa9", "csi\\u009b2J \xc2\xa0\xc3\xa9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Printable(c.text), c.line);
    EXPECT_EQ(PrintableLines(c.text), c.lines);
  }
}

}  // namespace
}  // namespace brackwater
