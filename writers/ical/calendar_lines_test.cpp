#include "writers/ical/calendar_lines.h"

#include <gtest/gtest.h>

#include <sstream>

#include "mapi/mapi_ref.h"
#include "writers/ical/calendar_testutil.h"
#include "writers/mime/mime_fixture_testutil.h"

namespace Morwick::ical_detail {
namespace {

// Each physical line of `text` (after its leading CR LF), checked on its own as readers decode
// them: at most 75 octets, and no UTF-8 sequence cut at either end.
void ExpectFoldedWell(const std::string& text) {
  ASSERT_EQ(text.rfind("\r\n", 0), 0u);
  std::size_t start = 2;
  while (start <= text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    EXPECT_LE(line.size(), kContentLineOctets) << line;
    const std::size_t first = line.rfind(' ', 0) == 0 ? 1 : 0;
    if (line.size() > first) {
      EXPECT_NE(static_cast<unsigned char>(line[first]) & 0xC0, 0x80) << "starts inside a character: " << line;
    }
    // The last character of the line is whole: the octets after its lead byte are all there.
    std::size_t lead = line.size();
    while (lead > 0 && (static_cast<unsigned char>(line[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead > 0) {
      const auto octet = static_cast<unsigned char>(line[lead - 1]);
      const std::size_t length = octet >= 0xF0 ? 4 : octet >= 0xE0 ? 3 : octet >= 0xC0 ? 2 : 1;
      EXPECT_EQ(line.size() - (lead - 1), length) << "ends inside a character: " << line;
    }
    start = end + 2;
  }
}

std::string Unfolded(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.compare(at, 3, "\r\n ") == 0) {
      at += 2;
      continue;
    }
    out += text[at];
  }
  return out;
}

TEST(CalendarLines, FoldBeforeSeventySixOctetsAndNeverInsideACharacter) {
  const std::string cases[] = {
      "SUMMARY:" + std::string(200, 'a'),
      "SUMMARY:" + ical_test::Repeated("é", 100),
      "SUMMARY:" + ical_test::Repeated("漢字", 60),
      "SUMMARY:" + ical_test::Repeated("😀", 40),
      "DESCRIPTION:" + ical_test::Repeated("aé漢😀\\n", 30),
      "SUMMARY:" + std::string(67, 'x'),  // exactly 75 octets: no fold
  };
  for (const std::string& line : cases) {
    std::ostringstream out;
    CalendarLines(out).Line(line);
    SCOPED_TRACE(line.substr(0, 20));
    ExpectFoldedWell(out.str());
    EXPECT_EQ(Unfolded(out.str()), "\r\n" + line);
  }
  std::ostringstream exact;
  CalendarLines(exact).Line("SUMMARY:" + std::string(67, 'x'));
  EXPECT_EQ(exact.str().find("\r\n "), std::string::npos);
}

TEST(CalendarLines, ALineInPartsFoldsAsOne) {
  std::ostringstream whole;
  std::ostringstream parts;
  const std::string text = "DESCRIPTION:" + ical_test::Repeated("ab漢", 40);
  CalendarLines(whole).Line(text);
  {
    CalendarLines lines(parts);
    lines.Start(text.substr(0, 13));
    for (std::size_t at = 13; at < text.size(); at += 7) lines.Append(text.substr(at, 7));
  }
  EXPECT_EQ(parts.str(), whole.str());
}

TEST(CalendarLines, TextOfLinesIsRefoldedWithoutEmptyLines) {
  std::ostringstream out;
  CalendarLines(out).Lines("\r\nRRULE:FREQ=DAILY;\r\n COUNT=2\r\n\r\nEXDATE:" + std::string(100, '1'));
  EXPECT_EQ(Unfolded(out.str()), "\r\nRRULE:FREQ=DAILY;COUNT=2\r\nEXDATE:" + std::string(100, '1'));
  ExpectFoldedWell(out.str());
}

// The body stream is read in pieces of 256 units; a line break or a surrogate pair split
// between two pieces is still one line break and one character.
TEST(CalendarLines, StreamedTextIsOneEscapedValueAcrossPieces) {
  struct Case {
    std::u16string body;
    std::string value;
  };
  const std::u16string pad(255, u'a');
  const Case cases[] = {
      {pad + u"\r\nb", std::string(255, 'a') + "\\nb"},
      {pad + u"\U0001F600b", std::string(255, 'a') + "😀b"},
      {u"x, y; z\\\r\rw\n", "x\\, y\\; z\\\\\\n\\nw\\n"},
  };
  auto store = Morwick::platform::memory::Store::Create(u"Calendar");
  for (const Case& c : cases) {
    auto& item = store->Root().AddMessage();
    mime_test::SetBody(item, c.body);
    auto opened = item.Open();
    mapi_detail::MapiRef<IStream> body;
    ASSERT_EQ(opened->OpenProperty(PR_BODY_W, &IID_IStream, 0, 0, reinterpret_cast<LPUNKNOWN*>(body.Put())), S_OK);
    std::ostringstream out;
    {
      CalendarLines lines(out);
      lines.Start("DESCRIPTION:");
      lines.AppendEscapedStream(body.Get());
    }
    ExpectFoldedWell(out.str());
    EXPECT_EQ(Unfolded(out.str()), "\r\nDESCRIPTION:" + c.value);
  }
}

}  // namespace
}  // namespace Morwick::ical_detail
