#include "encoding/content_lines.h"

#include <gtest/gtest.h>

#include <sstream>

#include "encoding/byte_stream_testutil.h"
#include "encoding/folding_stream.h"
#include "encoding/text_checkers_testutil.h"

namespace Morwick {
namespace {

using encoding_test::DecodeCodePage;
using encoding_test::FromUtf8;

std::string Written(UINT codePage, const std::u16string& text, std::string_view start = "X:") {
  std::ostringstream out;
  {
    ContentLineWriter lines(out, codePage);
    lines.AppendAscii(start);
    lines.Append(text);
    lines.EndLine();
  }
  return out.str();
}

std::vector<std::string> Lines(const std::string& bytes, const std::string& lineEnd) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = bytes.find(lineEnd); end != std::string::npos; end = bytes.find(lineEnd, start)) {
    lines.push_back(bytes.substr(start, end - start));
    start = end + lineEnd.size();
  }
  EXPECT_EQ(start, bytes.size()) << "the line ends with its line end";
  return lines;
}

std::u16string Repeat(std::u16string_view piece, int times) {
  std::u16string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Whatever the encoding: no line longer than 75 octets, every continuation line starts with a
// blank, each line decodes on its own to whole characters, and unfolding gives the text back.
TEST(ContentLineWriter, FoldsAt75OctetsOnCharacterBoundariesInEveryEncoding) {
  struct Case {
    UINT codePage;
    std::u16string text;
  };
  const Case cases[] = {
      {CP_UTF8, Repeat(u"a\u00E9", 60)},
      {CP_UTF8, Repeat(u"\U0001F600x", 40)},
      {CP_UTF8, Repeat(u"\u65E5", 100)},
      {932, Repeat(u"\u65E5\u672Ca", 50)},
      {936, Repeat(u"\u4E2D\u6587", 60)},
      {50220, Repeat(u"\u65E5\u672C\u8A9E abc ", 30)},
      {1252, Repeat(u"caf\u00E9 ", 40)},
  };
  for (const Case& c : cases) {
    const std::string bytes = Written(c.codePage, c.text);
    std::u16string unfolded;
    const std::vector<std::string> lines = Lines(bytes, "\r\n");
    ASSERT_GT(lines.size(), 1u) << c.codePage;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), kContentLineOctets) << c.codePage << " line " << i;
      if (i > 0) {
        EXPECT_EQ(lines[i][0], ' ');
      }
      const std::u16string decoded = DecodeCodePage(i > 0 ? lines[i].substr(1) : lines[i], c.codePage);
      EXPECT_EQ(decoded.find(u'\uFFFD'), std::u16string::npos) << c.codePage << " line " << i;
      unfolded += decoded;
    }
    EXPECT_EQ(unfolded, u"X:" + c.text) << c.codePage;
  }
}

// A line fills up to the 75th octet; the blank of a continuation line counts.
TEST(ContentLineWriter, LineLengthsInOctets) {
  EXPECT_EQ(Written(CP_UTF8, std::u16string(73, u'a')), "X:" + std::string(73, 'a') + "\r\n");
  EXPECT_EQ(Written(CP_UTF8, std::u16string(74, u'a')),
            "X:" + std::string(73, 'a') + "\r\n a\r\n");
  EXPECT_EQ(Written(CP_UTF8, std::u16string(72, u'a') + u"\u00E9"),
            "X:" + std::string(72, 'a') + "\r\n \xC3\xA9\r\n");
  EXPECT_EQ(Written(CP_UTF8, std::u16string(73 + 74 + 1, u'b')),
            "X:" + std::string(73, 'b') + "\r\n " + std::string(74, 'b') + "\r\n b\r\n");
}

// UTF-16BE: two octets a unit, CR LF and the blank as units, a surrogate pair never parted.
TEST(ContentLineWriter, Utf16BigEndianLines) {
  const std::string bytes = Written(kUtf16BECodePage, std::u16string(35, u'z') + u"\U0001F600", "X:");
  EXPECT_EQ(bytes, encoding_test::Utf16BE(u"X:" + std::u16string(35, u'z') + u"\r\n \U0001F600\r\n"));
  EXPECT_EQ(Written(kUtf16BECodePage, std::u16string(35, u'z')),
            encoding_test::Utf16BE(u"X:" + std::u16string(35, u'z') + u"\r\n"));
}

TEST(ContentLineWriter, TextArrivesInPiecesAsOneLine) {
  std::ostringstream whole;
  std::ostringstream pieces;
  const std::u16string text = Repeat(u"\u00E9t\u00E9 \U0001F600 ", 80);
  {
    ContentLineWriter lines(whole, CP_UTF8);
    lines.Append(text);
    lines.EndLine();
  }
  {
    ContentLineWriter lines(pieces, CP_UTF8);
    for (std::size_t at = 0; at < text.size(); at += 7) lines.Append(std::u16string_view(text).substr(at, 7));
    lines.EndLine();
  }
  EXPECT_EQ(pieces.str(), whole.str());
}

TEST(RepresentableIn, TellsWhetherTheCodePageHoldsTheText) {
  EXPECT_TRUE(RepresentableIn(1252, u"M\u00FCller, caf\u00E9"));
  EXPECT_FALSE(RepresentableIn(1252, u"\u0141\u00F3d\u017A"));
  EXPECT_TRUE(RepresentableIn(1250, u"\u0141\u00F3d\u017A"));
  EXPECT_TRUE(RepresentableIn(50220, u"\u65E5\u672C"));
  EXPECT_FALSE(RepresentableIn(50220, u"\u00E9\u65E5"));
  EXPECT_TRUE(RepresentableIn(CP_UTF8, u"\U0001F600"));
  EXPECT_TRUE(RepresentableIn(1252, u""));
}

std::string ThroughFoldingStream(const std::string& text) {
  std::ostringstream out;
  FoldingStream folding(out);
  folding << text;
  folding.flush();
  return out.str();
}

// For writers that put their lines out piece by piece: long lines fold in front of the
// character that would pass the limit, lines already short enough (folds included) pass.
TEST(FoldingStream, FoldsLongUtf8LinesBetweenCharacters) {
  const std::string shortLines = "BEGIN:VEVENT\r\nSUMMARY:" + std::string(67, 's') + "\r\n " + std::string(10, 't') +
                                 "\r\nEND:VEVENT\r\n";
  EXPECT_EQ(ThroughFoldingStream(shortLines), shortLines);
  EXPECT_EQ(ThroughFoldingStream("D:" + std::string(73, 'a') + "\xC3\xA9\r\n"),
            "D:" + std::string(73, 'a') + "\r\n \xC3\xA9\r\n");
  std::string longLine = "DESCRIPTION:";
  for (int i = 0; i < 100; ++i) longLine += "\xE6\x97\xA5\xC3\xA9x";
  const std::string folded = ThroughFoldingStream(longLine + "\r\n");
  std::string unfolded;
  std::size_t start = 0;
  for (std::size_t end = folded.find("\r\n"); end != std::string::npos; end = folded.find("\r\n", start)) {
    const std::string line = folded.substr(start, end - start);
    EXPECT_LE(line.size(), kContentLineOctets);
    EXPECT_TRUE(encoding_test::IsWholeUtf8(line)) << line;
    unfolded += start == 0 ? line : line.substr(1);
    start = end + 2;
  }
  EXPECT_EQ(unfolded, longLine);
  EXPECT_EQ(FromUtf8(unfolded).size(), 12u + 300u);
}

}  // namespace
}  // namespace Morwick
