#include "encoding/content_lines.h"

#include <gtest/gtest.h>

#include <sstream>

#include "encoding/byte_stream_testutil.h"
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

// Pieces of one unit part every surrogate pair; a lone surrogate at the end stays one U+FFFD.
TEST(ContentLineWriter, TextArrivesInPiecesAsOneLine) {
  const std::u16string text = Repeat(u"\u00E9t\u00E9 \U0001F600 ", 80) + u'\xD83D';
  for (const UINT codePage : {CP_UTF8, kUtf16BECodePage}) {
    std::ostringstream whole;
    {
      ContentLineWriter lines(whole, codePage);
      lines.Append(text);
      lines.EndLine();
    }
    for (const std::size_t piece : {7, 3, 1}) {
      std::ostringstream pieces;
      {
        ContentLineWriter lines(pieces, codePage);
        for (std::size_t at = 0; at < text.size(); at += piece)
          lines.Append(std::u16string_view(text).substr(at, piece));
        lines.EndLine();
      }
      EXPECT_EQ(pieces.str(), whole.str()) << codePage << " in pieces of " << piece;
    }
  }
  EXPECT_EQ(Written(CP_UTF8, u"\U0001F600\xD83D"), "X:\xF0\x9F\x98\x80\xEF\xBF\xBD\r\n");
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

// The calendar writer's way: UTF-8 text, each line's break in front of it, so that the last
// line is still open when the writer is done.
std::string WrittenUtf8(UINT codePage, std::initializer_list<std::string_view> lines) {
  std::ostringstream out;
  {
    ContentLineWriter writer(out, codePage);
    for (const std::string_view line : lines) {
      writer.EndLine();
      writer.AppendUtf8(line);
    }
  }
  return out.str();
}

// UTF-8 text folds in front of the character that would pass the limit, never inside one, and
// a UTF-8 file keeps its octets as they came, even those that are no UTF-8.
TEST(ContentLineWriter, Utf8TextFoldsBetweenCharactersAndKeepsItsOctets) {
  struct Case {
    std::string text;
    std::string written;
  };
  const std::string a73(73, 'a');
  const Case cases[] = {
      {"D:" + a73, "\r\nD:" + a73},
      {"D:" + a73 + "\xC3\xA9", "\r\nD:" + a73 + "\r\n \xC3\xA9"},
      {"D:" + std::string(72, 'a') + "\xE6\x97\xA5", "\r\nD:" + std::string(72, 'a') + "\r\n \xE6\x97\xA5"},
      {"D:" + std::string(70, 'a') + "\xF0\x9F\x98\x80", "\r\nD:" + std::string(70, 'a') + "\r\n \xF0\x9F\x98\x80"},
      {"D:" + std::string(147, 'b'), "\r\nD:" + std::string(73, 'b') + "\r\n " + std::string(74, 'b')},
      // A third party's Latin-1 identifier: the bytes stay, a fold never parts what looks like
      // one character.
      {"UID:caf\xE9-\xFF", "\r\nUID:caf\xE9-\xFF"},
      {"UID:" + std::string(70, 'u') + "\xE9xy", "\r\nUID:" + std::string(70, 'u') + "\r\n \xE9xy"},
  };
  for (const Case& c : cases) EXPECT_EQ(WrittenUtf8(CP_UTF8, {c.text}), c.written) << c.text.substr(0, 12);

  std::string longLine = "DESCRIPTION:";
  for (int i = 0; i < 100; ++i) longLine += "\xE6\x97\xA5\xC3\xA9x";
  const std::string folded = WrittenUtf8(CP_UTF8, {"BEGIN:VEVENT", longLine, "END:VEVENT"}) + "\r\n";
  std::vector<std::string> lines = Lines(folded.substr(2), "\r\n");
  std::string unfolded;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), kContentLineOctets);
    EXPECT_TRUE(encoding_test::IsWholeUtf8(line)) << line;
    unfolded += line[0] == ' ' ? line.substr(1) : "\n" + line;
  }
  EXPECT_EQ(unfolded, "\nBEGIN:VEVENT\n" + longLine + "\nEND:VEVENT");
  EXPECT_EQ(FromUtf8(longLine).size(), 12u + 300u);
}

// In any other encoding UTF-8 text is the text it spells: converted, folded and line-ended
// exactly as the same text given as UTF-16.
TEST(ContentLineWriter, Utf8TextInOtherEncodingsIsConverted) {
  const std::u16string text = Repeat(u"\u65E5\u672C\u8A9E caf\u00E9 ", 12);
  for (const UINT codePage : {932u, 50220u, 1252u, kUtf16BECodePage}) {
    std::ostringstream out;
    {
      ContentLineWriter lines(out, codePage);
      lines.AppendUtf8("X:");
      lines.AppendUtf8(encoding_test::Utf8(text));
      lines.EndLine();
    }
    EXPECT_EQ(out.str(), Written(codePage, text)) << codePage;
  }
}

// A line not ended still reaches the file, and text after it goes on counting from where the
// line stood, whichever way the text came.
TEST(ContentLineWriter, AnOpenLineIsWrittenAndGoesOn) {
  std::ostringstream out;
  {
    ContentLineWriter lines(out, CP_UTF8);
    lines.Append(u"X:" + std::u16string(70, u'a'));
    lines.Flush();
    EXPECT_EQ(out.str(), "X:" + std::string(70, 'a'));
    lines.AppendUtf8("b");
    lines.Append(u"\u00E9\u00E9\u00E9");
  }
  EXPECT_EQ(out.str(), "X:" + std::string(70, 'a') + "b\xC3\xA9\r\n \xC3\xA9\xC3\xA9");
  std::ostringstream unended;
  ContentLineWriter(unended, 932).Append(u"N:\u65E5\u672C");
  EXPECT_EQ(DecodeCodePage(unended.str(), 932), u"N:\u65E5\u672C");
}

}  // namespace
}  // namespace Morwick
