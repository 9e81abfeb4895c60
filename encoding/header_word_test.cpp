#include "encoding/header_word.h"

#include <gtest/gtest.h>

#include "encoding/text_checkers_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"

namespace Morwick {
namespace {

struct HeaderWordCase {
  const char16_t* text;
  bool quote;
  const char* expected;
};

class EncodeHeaderWordTest : public ::testing::TestWithParam<HeaderWordCase> {};

TEST_P(EncodeHeaderWordTest, AppendsTheExpectedBytes) {
  const HeaderWordCase& c = GetParam();
  std::string out = "To: ";
  EncodeHeaderWord(c.text, c.quote, out);
  EXPECT_EQ(out, std::string("To: ") + c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeHeaderWordTest,
    ::testing::Values(
        // Non-ASCII text: one encoded word, never quoted.
        HeaderWordCase{u"Jürgen", true, "=?utf-8?B?SsO8cmdlbg==?="},
        HeaderWordCase{u"Jürgen", false, "=?utf-8?B?SsO8cmdlbg==?="},
        HeaderWordCase{u"\U0001F600", false, "=?utf-8?B?8J+YgA==?="},
        HeaderWordCase{u"\"Jürgen\"", true, "=?utf-8?B?IkrDvHJnZW4i?="},
        // ASCII text: as it is, or as one quoted string.
        HeaderWordCase{u"Ann Lee", true, "\"Ann Lee\""},
        HeaderWordCase{u"Ann Lee", false, "Ann Lee"},
        HeaderWordCase{u"Ann \"Nan\" Lee", true, "\"Ann \\\"Nan\\\" Lee\""},
        HeaderWordCase{u"Ann \"Nan\" Lee", false, "Ann \"Nan\" Lee"},
        HeaderWordCase{u"C:\\Mail", true, "\"C:\\\\Mail\""},
        HeaderWordCase{u"C:\\Mail", false, "C:\\Mail"},
        // U+007F is the last character that goes as it is.
        HeaderWordCase{u"del\x7F", false, "del\x7F"},
        HeaderWordCase{u"nbsp\x80", false, "=?utf-8?B?bmJzcMKA?="},
        HeaderWordCase{u"\"\\\"", true, "\"\\\"\\\\\\\"\""},
        HeaderWordCase{u"", true, "\"\""},
        HeaderWordCase{u"", false, ""}));

TEST(EncodeHeaderWord, NullTextEmptiesTheString) {
  std::string out = "Subject: kept?";
  EncodeHeaderWord(nullptr, true, out);
  EXPECT_EQ(out, "");
}

// Beyond the 1023 UTF-8 bytes of a fixed conversion buffer the whole text still goes through.
TEST(EncodeHeaderWord, LongTextsAreEncodedWhole) {
  std::u16string ascii(3000, u'x');
  std::string plain;
  EncodeHeaderWord(ascii.c_str(), false, plain);
  EXPECT_EQ(plain, std::string(3000, 'x'));

  std::u16string accented;
  for (int i = 0; i < 1500; ++i) accented += (i % 2 ? u"é" : u"a");
  std::string word;
  EncodeHeaderWord(accented.c_str(), true, word);
  ASSERT_EQ(word.rfind("=?utf-8?B?", 0), 0u);
  ASSERT_EQ(word.substr(word.size() - 2), "?=");
  EXPECT_EQ(word.size(), 10 + (2250 + 2) / 3 * 4 + 2);
  const auto decoded = encoding_test::GMimeDecodeBase64(word.substr(10, word.size() - 12));
  if (decoded) {
    EXPECT_EQ(*decoded, encoding_test::Utf8(accented));
  }
}

TEST(EncodeHeaderWord, GMimeReadsTheTextBack) {
  const std::u16string texts[] = {u"Jürgen Groß", u"日本語の件名", u"Ünïcödé \U0001F600 and ASCII, too"};
  for (const auto& text : texts) {
    std::string header;
    EncodeHeaderWord(text.c_str(), false, header);
    const auto decoded = encoding_test::GMimeDecodeHeader(header);
    if (!decoded) TESSALY_SKIP_OR_FAIL() << "GMime is not installed";
    EXPECT_EQ(*decoded, encoding_test::Utf8(text));
  }
}

}  // namespace
}  // namespace Morwick
