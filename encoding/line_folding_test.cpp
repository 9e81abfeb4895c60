#include "encoding/line_folding.h"

#include <gtest/gtest.h>

#include <sstream>

#include "encoding/byte_stream_testutil.h"
#include "encoding/text_checkers_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"

namespace Morwick {
namespace {

using encoding_test::ByteStream;
using encoding_test::Utf16BE;

std::string Folded(const std::u16string& text) {
  std::string out;
  AppendFoldedText(text.c_str(), out);
  return out;
}

std::string FoldedA(const std::string& text) {
  std::string out;
  AppendFoldedTextA(text.c_str(), out);
  return out;
}

std::string FoldedStream(IStream* stream) {
  std::ostringstream out;
  WriteFoldedTextStream(stream, out);
  return out.str();
}

std::string FoldedStreamBE(IStream* stream) {
  std::ostringstream out;
  WriteFoldedTextStreamBE(stream, out);
  return out.str();
}

std::string FoldedBE(const std::u16string& text) {
  std::ostringstream out;
  WriteFoldedTextBE(out, text.data(), text.size());
  return out.str();
}

const std::string a75(75, 'a');

std::string Repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

struct FoldCase {
  std::string text;    // UTF-8
  std::string folded;  // from the start of a line
};

// A continuation line starts with its blank, which counts: 74 more octets fit on it.
const FoldCase kFoldCases[] = {
    {"Line1\r\na,b;c", "Line1\\na\\,b\\;c"},
    {"back\\slash", "back\\\\slash"},
    {"lone\nLF and lone\rCR", "lone\\nLF and lone\\nCR"},
    {std::string(160, 'x'), std::string(75, 'x') + "\r\n " + std::string(74, 'x') + "\r\n " + std::string(11, 'x')},
    {a75, a75},
    {a75 + "b", a75 + "\r\n b"},
    // A character that would pass the 75th octet goes whole to the next line...
    {std::string(74, 'a') + "\xC3\xA9", std::string(74, 'a') + "\r\n \xC3\xA9"},
    {std::string(73, 'a') + "\xF0\x9F\x98\x80", std::string(73, 'a') + "\r\n \xF0\x9F\x98\x80"},
    // ...and so does an escaped line break; escapes count.
    {std::string(74, 'a') + "\r\n", std::string(74, 'a') + "\r\n \\n"},
    {std::string(76, ';'), Repeat("\\;", 37) + "\r\n " + Repeat("\\;", 37) + "\r\n " + Repeat("\\;", 2)},
    {"", ""},
};

TEST(AppendFoldedTextA, EscapesAndFolds) {
  for (const auto& c : kFoldCases) EXPECT_EQ(FoldedA(c.text), c.folded) << c.text;
  std::string untouched = "x";
  AppendFoldedTextA(nullptr, untouched);
  EXPECT_EQ(untouched, "x");
}

// What the line already holds counts: after "TZID:" 70 octets of the value fit.
TEST(AppendFoldedTextA, CountsFromTheColumnOfTheLineAppendedTo) {
  std::string line = "TZID:";
  AppendFoldedTextA(a75.c_str(), line);
  EXPECT_EQ(line, "TZID:" + std::string(70, 'a') + "\r\n " + std::string(5, 'a'));
  std::string second = "BEGIN:VEVENT\r\nSUMMARY:";
  AppendFoldedTextA(a75.c_str(), second);
  EXPECT_EQ(second, "BEGIN:VEVENT\r\nSUMMARY:" + std::string(67, 'a') + "\r\n " + std::string(8, 'a'));
}

TEST(AppendFoldedText, FoldsLikeTheNarrowText) {
  for (const auto& c : kFoldCases) EXPECT_EQ(Folded(encoding_test::FromUtf8(c.text)), c.folded) << c.text;
  std::string untouched = "x";
  AppendFoldedText(nullptr, untouched);
  EXPECT_EQ(untouched, "x");
}

// Whatever the text and wherever the line stood: no line passes 75 octets, every line is
// whole UTF-8 on its own, and unfolding gives back the escaped text.
TEST(AppendFoldedText, EveryLineFitsAndHoldsWholeCharacters) {
  const std::u16string pieces[] = {u"a", u"\u00E9", u"\u65E5", u"\U0001F600", u",", u"\r\n", u";", u"\\", u" "};
  std::uint32_t seed = 7;
  for (int round = 0; round < 200; ++round) {
    std::u16string text;
    const int length = 1 + round % 97;
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 16) % std::size(pieces)];
    }
    const std::string prefix(static_cast<std::size_t>(round % 80), 'P');
    std::string out = prefix;
    AppendFoldedText(text.c_str(), out);
    std::string unfolded;
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = out.find("\r\n", start);
      const std::string line = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
      EXPECT_TRUE(line.size() <= 75 || line == prefix) << out;
      EXPECT_TRUE(encoding_test::IsWholeUtf8(line)) << out;
      unfolded += start == 0 ? line : line.substr(1);
      if (end == std::string::npos) break;
      EXPECT_EQ(out[end + 2], ' ');
      start = end + 2;
    }
    std::string escaped = prefix;
    for (const char byte : encoding_test::Utf8(text)) {
      if (byte == '\n') continue;
      if (byte == '\r') {
        escaped += "\\n";
        continue;
      }
      if (byte == ',' || byte == ';' || byte == '\\') escaped += '\\';
      escaped += byte;
    }
    EXPECT_EQ(unfolded, escaped);
  }
}

// Beyond 1031 converted and 2055 escaped bytes.
TEST(AppendFoldedText, LongTextsGoThroughWhole) {
  std::u16string text;
  for (int i = 0; i < 900; ++i) text += u"\u65E5,";
  const std::string folded = Folded(text);
  EXPECT_EQ(folded, FoldedA(encoding_test::Utf8(text)));
  EXPECT_GT(folded.size(), 4500u);
}

// The stream writer folds as the narrow text does, with the counter going on across its
// 512-byte reads, and with the surrogate pairs that the reads cut in two kept whole.
TEST(WriteFoldedTextStream, FoldsAcrossReads) {
  std::u16string text;
  for (int i = 0; i < 50; ++i) text += u"Notes, \u00E9t\u00E9; \U0001F600 \u65E5\u672C\r\n";
  const std::string expected = FoldedA(encoding_test::Utf8(text));
  EXPECT_EQ(FoldedStream(ByteStream::MakeUtf16(text).get()), expected);
  auto oddReads = ByteStream::MakeUtf16(text);
  oddReads->LimitReadsTo(7);
  EXPECT_EQ(FoldedStream(oddReads.get()), expected);
}

TEST(WriteFoldedTextStream, FailuresOfTheSource) {
  const std::u16string text(600, u'q');
  auto noSeek = ByteStream::MakeUtf16(text);
  noSeek->FailSeek();
  EXPECT_EQ(FoldedStream(noSeek.get()), "");
  auto failsLater = ByteStream::MakeUtf16(text);
  failsLater->FailReadsAfter(1);
  EXPECT_EQ(FoldedStream(failsLater.get()), FoldedA(std::string(256, 'q')));
  EXPECT_EQ(failsLater->ReadSizes()[0], 512u);
  auto noSeekBE = ByteStream::MakeUtf16(text);
  noSeekBE->FailSeek();
  EXPECT_EQ(FoldedStreamBE(noSeekBE.get()), "");
  auto failsLaterBE = ByteStream::MakeUtf16(text);
  failsLaterBE->FailReadsAfter(1);
  EXPECT_EQ(FoldedStreamBE(failsLaterBE.get()), FoldedBE(std::u16string(512, u'q')));
  EXPECT_EQ(failsLaterBE->ReadSizes()[0], 1024u);
}

// libical unfolds and unescapes what we wrote back to the text, line breaks as LF.
TEST(WriteFoldedTextStream, LibicalReadsTheTextBack) {
  std::u16string text;
  for (int i = 0; i < 30; ++i) text += u"Agenda; item " + std::u16string(1, u'A' + i % 26) + u", \u00E9l\u00E8ve \\ \u65E5\u672C\u8A9E\r\n";
  text += u"unix line\nend";
  const auto read = encoding_test::LibicalReadDescription(FoldedStream(ByteStream::MakeUtf16(text).get()));
  if (!read) TESSALY_SKIP_OR_FAIL() << "libical is not installed or did not parse";
  const std::u16string expected = encoding_test::LfLineBreaks(text);
  EXPECT_EQ(encoding_test::FromUtf8(*read), expected);
}

// Two octets a unit: 37 units on the first line, 36 after the blank of a continuation line,
// which starts after CR LF as UTF-16BE units; a surrogate pair stays on one line.
TEST(WriteFoldedTextBE, EscapesAndFoldsInUtf16BE) {
  EXPECT_EQ(FoldedStreamBE(ByteStream::MakeUtf16(u"A\r\n").get()), std::string("\0A\0\\\0n", 6));
  EXPECT_EQ(FoldedBE(u"a,b;c\\"), Utf16BE(u"a\\,b\\;c\\\\"));
  EXPECT_EQ(FoldedBE(u"lone\nLF"), Utf16BE(u"lone\\nLF"));
  EXPECT_EQ(FoldedBE(std::u16string(76, u'\u00E9')),
            Utf16BE(std::u16string(37, u'\u00E9') + u"\r\n " + std::u16string(36, u'\u00E9') + u"\r\n " +
                    std::u16string(3, u'\u00E9')));
  EXPECT_EQ(FoldedBE(std::u16string(37, u'z')), Utf16BE(std::u16string(37, u'z')));
  EXPECT_EQ(FoldedBE(std::u16string(36, u'z') + u"\U0001F600"),
            Utf16BE(std::u16string(36, u'z') + u"\r\n \U0001F600"));
  EXPECT_EQ(FoldedBE(u""), "");
}

TEST(WriteFoldedTextStreamBE, FoldsAcrossReadsAsTheStringWriter) {
  std::u16string text;
  for (int i = 0; i < 40; ++i) text += u"Kontakt, \u00C4rger; \U0001F600\r\n";
  EXPECT_EQ(FoldedStreamBE(ByteStream::MakeUtf16(text).get()), FoldedBE(text));
  auto oddReads = ByteStream::MakeUtf16(text);
  oddReads->LimitReadsTo(5);
  EXPECT_EQ(FoldedStreamBE(oddReads.get()), FoldedBE(text));
}

}  // namespace
}  // namespace Morwick
