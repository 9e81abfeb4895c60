#include "encoding/quoted_printable.h"

#include <gtest/gtest.h>

#include <sstream>

#include "encoding/byte_stream_testutil.h"
#include "encoding/text_checkers_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"

namespace Morwick {
namespace {

using encoding_test::ByteStream;

std::string QpString(std::string_view text) {
  std::ostringstream out;
  WriteQuotedPrintableString(text, out);
  return out.str();
}

std::string QpStream(IStream* stream, UINT codePage) {
  std::ostringstream out;
  WriteQuotedPrintableStream(stream, codePage, out);
  return out.str();
}

std::string QpText(std::u16string_view text, UINT codePage) { return QpStream(ByteStream::MakeUtf16(text).get(), codePage); }

const std::string k75(75, 'a');

struct StringCase {
  std::string text;
  std::string expected;
};

TEST(WriteQuotedPrintableString, EncodesTheEdgeCases) {
  const StringCase cases[] = {
      {"a=b", "a=3Db"},
      {"a,b;c\\d", "a\\,b\\;c\\\\d"},
      {"caf\xE9", "caf=E9"},
      {"x\r\ny", "x=0D=0Ay"},
      {"tab\tand space ", "tab\tand space "},
      {std::string("\x00\x7F~!", 4), "=00=7F~!"},
      {std::string(100, 'a'), k75 + "=\r\n" + std::string(25, 'a')},
      // The soft break comes before the byte that finds the line full, encoded or not...
      {std::string(74, 'a') + "\xE9\xE9", std::string(74, 'a') + "=E9=\r\n=E9"},
      // ...and never after the last byte.
      {std::string(73, 'a') + "\xE9", std::string(73, 'a') + "=E9"},
      // Escape backslashes are not counted.
      {std::string(80, ','), [] {
         std::string s;
         for (int i = 0; i < 75; ++i) s += "\\,";
         s += "=\r\n";
         for (int i = 0; i < 5; ++i) s += "\\,";
         return s;
       }()},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QpString(c.text), c.expected) << c.text;
}

struct StreamCase {
  std::u16string text;
  UINT codePage;
  std::string expected;
};

TEST(WriteQuotedPrintableStream, EncodesTheEdgeCases) {
  const StreamCase cases[] = {
      {u"a=b", 65001, "a=3Db=0D=0A"},
      {u"a,b;c\\d", 65001, "a\\,b\\;c\\\\d=0D=0A"},
      {u"caf\u00E9", 1252, "caf=E9=0D=0A"},
      {u"caf\u00E9", 65001, "caf=C3=A9=0D=0A"},
      {u"x\r\ny", 1252, "x=0D=0Ay=0D=0A"},
      {std::u16string(100, u'a'), 1252, k75 + "=\r\n" + std::string(25, 'a') + "=0D=0A"},
      // An encoded byte that fills the line is followed by its soft break at once.
      {std::u16string(73, u'a') + u"\u00E9", 1252, std::string(73, 'a') + "=E9=\r\n=0D=0A"},
      {u"", 1252, "=0D=0A"},
      // Shift_JIS: the second bytes of \u30BD and \u8868 are 0x5C and stay bare; the comma is escaped.
      {u"\u30BD,\u8868", 932, "=83\\\\,=95\\=0D=0A"},
  };
  for (const auto& c : cases) EXPECT_EQ(QpText(c.text, c.codePage), c.expected) << c.codePage;
}

TEST(WriteQuotedPrintableStream, FailuresOfTheSource) {
  const std::u16string text(600, u'b');
  auto noSeek = ByteStream::MakeUtf16(text);
  noSeek->FailSeek();
  EXPECT_EQ(QpStream(noSeek.get(), 1252), "");

  auto failsFirst = ByteStream::MakeUtf16(text);
  failsFirst->FailReadsAfter(0);
  EXPECT_EQ(QpStream(failsFirst.get(), 1252), "=0D=0A");

  auto failsLater = ByteStream::MakeUtf16(text);
  failsLater->FailReadsAfter(1);
  EXPECT_EQ(QpStream(failsLater.get(), 1252), QpText(std::u16string(256, u'b'), 1252));
  EXPECT_EQ(failsLater->ReadSizes()[0], 512u);
}

// Odd read sizes and a surrogate pair across the 512-byte pieces give the text of one piece.
TEST(WriteQuotedPrintableStream, PieceBoundariesDoNotChangeTheText) {
  std::u16string text(255, u'x');
  text += u"\U0001F600 and more, after the pair";
  const std::string whole = QpText(text, 65001);
  EXPECT_NE(whole.find("=F0=9F=98=80"), std::string::npos) << whole;
  auto oddReads = ByteStream::MakeUtf16(text);
  oddReads->LimitReadsTo(3);
  EXPECT_EQ(QpStream(oddReads.get(), 65001), whole);
}

// Decoding the quoted-printable (GMime), then the code page (the platform), then the vCard
// escapes gives the text back: the escapes must sit on characters, not on bytes inside them.
TEST(WriteQuotedPrintableStream, JapaneseAndWesternTextsReadBack) {
  const StreamCase cases[] = {
      {u"Caf\u00E9 cr\u00E8me, br\u00FBl\u00E9e; \\ fin", 1252, ""},
      {u"\u30BD\u30D5\u30C8,\u8868\u793A;\u80FD\u529B\\ \u65E5\u672C\u8A9E", 932, ""},
      {u"\u65E5\u672C\u8A9E\u3001\u30C6\u30B9\u30C8,ok;\u672C\\\u672C", 50220, ""},
      {u"\u00C4rger, \u65E5\u672C \U0001F600;", 65001, ""},
  };
  for (const auto& c : cases) {
    std::u16string text;
    for (int i = 0; i < 40; ++i) text += c.text + u"\r\n";  // several pieces of 256 units
    std::string qp = QpText(text, c.codePage);
    ASSERT_EQ(qp.substr(qp.size() - 6), "=0D=0A");
    const auto bytes = encoding_test::GMimeDecodeQuotedPrintable(qp);
    if (!bytes) TESSALY_SKIP_OR_FAIL() << "GMime is not installed";
    EXPECT_EQ(encoding_test::Unescape(encoding_test::DecodeCodePage(*bytes, c.codePage)), text + u"\r\n")
        << c.codePage;
  }
}

}  // namespace
}  // namespace Morwick
