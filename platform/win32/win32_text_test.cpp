#include <gtest/gtest.h>
#include <iconv.h>
#include <unicode/ucnv.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/code_page_table.h"
#include "platform/win32/win32.h"

namespace {

std::string ToBytes(UINT cp, const std::u16string& text, DWORD flags = 0) {
  const int n = WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (n == 0) return "<error " + std::to_string(GetLastError()) + ">";
  std::string out(static_cast<std::size_t>(n), '\0');
  EXPECT_EQ(WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr), n);
  return out;
}

std::u16string ToText(UINT cp, const std::string& bytes, DWORD flags = 0) {
  const int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n == 0) return u"<error>";
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n), n);
  return out;
}

struct RoundTrip {
  UINT codePage;
  std::u16string text;
  std::string bytes;
};

const RoundTrip kRoundTrips[] = {
    {1252, u"Gr\u00FC\u00DFe \u20AC \u201Cquoted\u201D \u0178", "Gr\xFC\xDF" "e \x80 \x93quoted\x94 \x9F"},
    {1252, u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},
    {932, u"\u65E5\u672C\u8A9E abc", "\x93\xFA\x96\x7B\x8C\xEA abc"},
    {932, u"\uFF71\uFF72\u2460", "\xB1\xB2\x87\x40"},  // half-width katakana, NEC circled one
    {65001, u"Gr\u00FC\u00DFe \u20AC \U0001F600", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80"},
    {CP_ACP, u"\u00E9", "\xC3\xA9"},
    {50220, u"\u65E5\u672C abc", "\x1B$BF|K\\\x1B(B abc"},
    {1200, u"A\u20AC", std::string("A\0\xAC\x20", 4)},
    {1201, u"A\u20AC", std::string("\0A\x20\xAC", 4)},
    {12000, u"A\U0001F600", std::string("A\0\0\0\0\xF6\x01\0", 8)},
    {12001, u"A\U0001F600", std::string("\0\0\0A\0\x01\xF6\0", 8)},
    {28591, u"caf\u00E9", "caf\xE9"},
    {1251, u"\u041F\u0440\u0438\u0432\u0435\u0442", "\xCF\xF0\xE8\xE2\xE5\xF2"},
    {65000, u"Hi \u00E9", "Hi +AOk-"},
    {20127, u"plain", "plain"},
};

TEST(CodePageConversion, RoundTripsBothWays) {
  for (const RoundTrip& c : kRoundTrips) {
    SCOPED_TRACE(c.codePage);
    EXPECT_EQ(ToBytes(c.codePage, c.text), c.bytes);
    EXPECT_EQ(ToText(c.codePage, c.bytes), c.text);
  }
}

TEST(CodePageConversion, WritesHalfwidthKatakanaAsEachIso2022PageDoes) {
  const std::u16string text = u"a\uFF76\uFF9E\uFF71\u65E5";  // a, ka + voiced mark, a, sun
  EXPECT_EQ(ToBytes(50220, text), "a\x1B$B%,%\"F|\x1B(B");  // ga and a in full width
  EXPECT_EQ(ToBytes(50221, text), "a\x1B(I\x36\x5E\x31\x1B(B\x1B$BF|\x1B(B");
  EXPECT_EQ(ToBytes(50222, text), "a\x0E\x36\x5E\x31\x0F\x1B$BF|\x1B(B");
  for (const UINT cp : {50220u, 50221u, 50222u}) {
    SCOPED_TRACE(cp);
    EXPECT_EQ(ToText(cp, ToBytes(cp, text)), cp == 50220 ? u"a\u30AC\u30A2\u65E5" : text);
  }
  EXPECT_EQ(ToBytes(50220, u"\uFF9E"), "\x1B$B!+\x1B(B");  // a sound mark alone
}

TEST(CodePageConversion, DecodesIso2022JapaneseEscapes) {
  // 50221 and 50222 read half-width katakana after ESC ( I and between SO and SI.
  EXPECT_EQ(ToText(50221, "\x1B(I\x31\x1B(B"), u"\uFF71");
  EXPECT_EQ(ToText(50222, "\x0E\x31\x0F"), u"\uFF71");
  EXPECT_EQ(ToText(50220, "\x1B$B$\"\x1B(Bx"), u"\u3042x");
}

TEST(CodePageConversion, MinusOneCountsTheTerminator) {
  const char16_t text[] = u"\u00E9t\u00E9";
  char out[16];
  EXPECT_EQ(WideCharToMultiByte(1252, 0, text, -1, nullptr, 0, nullptr, nullptr), 4);
  ASSERT_EQ(WideCharToMultiByte(1252, 0, text, -1, out, sizeof out, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(out, 4), std::string("\xE9t\xE9\0", 4));
  EXPECT_EQ(WideCharToMultiByte(65001, 0, text, -1, nullptr, 0, nullptr, nullptr), 6);

  char16_t wide[16];
  EXPECT_EQ(MultiByteToWideChar(65001, 0, "\xC3\xA9t", -1, nullptr, 0), 3);
  ASSERT_EQ(MultiByteToWideChar(65001, 0, "\xC3\xA9t", -1, wide, 16), 3);
  EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"\u00E9t\0", 3));
  // UTF-16 bytes end at a whole zero unit, not at the first zero byte.
  EXPECT_EQ(MultiByteToWideChar(1200, 0, "A\0B\0\0\0", -1, wide, 16), 3);
}

TEST(CodePageConversion, KeepsTheBufferSizeContract) {
  const std::u16string text = u"\u65E5\u672C";  // four bytes in 932, six in UTF-8
  struct Case {
    UINT cp;
    int needed;
  } const cases[] = {{932, 4}, {65001, 6}, {1252, 2}, {50220, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    char out[32];
    EXPECT_EQ(WideCharToMultiByte(c.cp, 0, text.data(), 2, nullptr, 0, nullptr, nullptr), c.needed);
    EXPECT_EQ(WideCharToMultiByte(c.cp, 0, text.data(), 2, out, c.needed, nullptr, nullptr), c.needed);
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(c.cp, 0, text.data(), 2, out, c.needed - 1, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  }
  char16_t wide[2];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(65001, 0, "abc", 3, wide, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(MultiByteToWideChar(65001, 0, "\xF0\x9F\x98\x80", 4, nullptr, 0), 2);  // a surrogate pair
}

TEST(CodePageConversion, RefusesBadArguments) {
  char out[8];
  char16_t wide[8];
  struct Case {
    const char* what;
    int result;
    DWORD error;
  } const cases[] = {
      {"null input", WideCharToMultiByte(1252, 0, nullptr, 3, out, 8, nullptr, nullptr), ERROR_INVALID_PARAMETER},
      {"zero length", WideCharToMultiByte(1252, 0, u"a", 0, out, 8, nullptr, nullptr), ERROR_INVALID_PARAMETER},
      {"null output", WideCharToMultiByte(1252, 0, u"a", 1, nullptr, 8, nullptr, nullptr), ERROR_INVALID_PARAMETER},
      {"default for UTF-8", WideCharToMultiByte(65001, 0, u"a", 1, out, 8, "?", nullptr), ERROR_INVALID_PARAMETER},
      {"unknown flag", WideCharToMultiByte(1252, 0x200, u"a", 1, out, 8, nullptr, nullptr), ERROR_INVALID_FLAGS},
      {"flag on 50220", WideCharToMultiByte(50220, WC_NO_BEST_FIT_CHARS, u"a", 1, out, 8, nullptr, nullptr), ERROR_INVALID_FLAGS},
      {"composite", MultiByteToWideChar(1252, 2, "a", 1, wide, 8), ERROR_INVALID_FLAGS},
      {"negative size", MultiByteToWideChar(1252, 0, "a", -2, wide, 8), ERROR_INVALID_PARAMETER},
      {"unknown page", MultiByteToWideChar(4242, 0, "a", 1, wide, 8), ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.result, 0);
  }
  // Each call sets its own error; check them one at a time.
  SetLastError(0);
  WideCharToMultiByte(65001, 0, u"a", 1, out, 8, "?", nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  WideCharToMultiByte(50220, WC_NO_BEST_FIT_CHARS, u"a", 1, out, 8, nullptr, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST(CodePageConversion, UnmappableCharactersBecomeTheDefaultChar) {
  struct Case {
    UINT cp;
    std::u16string text;
    const char* defaultChar;
    std::string expected;
  } const cases[] = {
      {1252, u"a\u65E5b", nullptr, "a?b"},
      {1252, u"a\U0001F600b", "#", "a#b"},  // one default for the whole pair
      {932, u"\u20AC1", nullptr, "?1"},
      {932, u"a\u200Bb", nullptr, "a?b"},  // ICU alone would drop it
      {28591, u"\u0100", "*", "*"},
      {50220, u"\u65E5\u20AC", nullptr, "\x1B$BF|\x1B(B?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    char out[32];
    BOOL used = FALSE;
    const int n = WideCharToMultiByte(c.cp, 0, c.text.data(), static_cast<int>(c.text.size()), out, sizeof out,
                                      c.defaultChar, &used);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), c.expected);
    EXPECT_TRUE(used);
  }
  char out[8];
  BOOL used = TRUE;
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"abc", 3, out, 8, nullptr, &used), 3);
  EXPECT_FALSE(used);
}

TEST(CodePageConversion, BestFitUnlessRefused) {
  struct Case {
    UINT cp;
    std::u16string text;
    std::string bestFit;
  } const cases[] = {
      {1252, u"\uFF21\uFF42c", "Abc"},     // full-width letters
      {932, u"\u301C", "\x81\x60"},        // the wave dash of other systems' Shift_JIS
      {932, u"\u2212", "\x81\x7C"},        // minus sign
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    char out[16];
    BOOL used = TRUE;
    int n = WideCharToMultiByte(c.cp, 0, c.text.data(), static_cast<int>(c.text.size()), out, 16, nullptr, &used);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), c.bestFit);
    EXPECT_FALSE(used);
    n = WideCharToMultiByte(c.cp, WC_NO_BEST_FIT_CHARS, c.text.data(), static_cast<int>(c.text.size()), out, 16,
                            nullptr, &used);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)).find('?') != std::string::npos, true);
    EXPECT_TRUE(used);
  }
}

struct Malformed {
  UINT cp;
  std::string bytes;
  std::u16string expected;
};

TEST(CodePageConversion, InvalidInputBecomesReplacementOrFails) {
  const Malformed cases[] = {
      {65001, "\xC3(", u"\uFFFD("},
      {65001, "\xC0\xAF", u"\uFFFD\uFFFD"},          // overlong
      {65001, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {65001, "\xF0\x9F\x98", u"\uFFFD"},            // cut short: one maximal part
      {65001, "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {932, "a\x82", u"a\uFFFD"},
      {932, "\x85\x40", u"\uFFFD"},
      {1201, std::string("\0A\0", 3), u"A\uFFFD"},
  };
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.cp);
    EXPECT_EQ(ToText(c.cp, c.bytes), c.expected);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.cp, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()), nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  }
}

TEST(CodePageConversion, LoneSurrogatesBecomeReplacementInUtf8) {
  const std::u16string lone = u"a\xD800" u"b\xDC00";
  EXPECT_EQ(ToBytes(65001, lone), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(65001, WC_ERR_INVALID_CHARS, lone.data(), 4, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePageConversion, KnowsWhichPagesItCanDo) {
  EXPECT_EQ(GetACP(), 65001u);
  for (const UINT cp : {37u, 437u, 932u, 936u, 949u, 950u, 1200u, 1201u, 1252u, 10000u, 12000u, 20932u, 28605u,
                        50220u, 50221u, 50222u, 50225u, 50227u, 51949u, 52936u, 54936u, 57002u, 65000u, 65001u})
    EXPECT_TRUE(IsValidCodePage(cp)) << cp;
  for (const UINT cp : {1361u, 10001u, 20000u, 20105u, 20261u, 20269u, 20924u, 29001u, 0u, 4242u}) {
    EXPECT_FALSE(IsValidCodePage(cp)) << cp;
    char out[4];
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(cp == 0 ? 4242 : cp, 0, u"a", 1, out, 4, nullptr, nullptr), 0) << cp;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(CodePageConversion, EveryPageWithAConverterRoundTripsText) {
  const std::u16string text = u"Subject: Re: 2013 report (draft)";
  for (const auto& entry : Morwick::platform::text::AllCodePages()) {
    SCOPED_TRACE(entry.codePage);
    EXPECT_EQ(IsValidCodePage(entry.codePage) != FALSE, entry.icuName != nullptr);
    if (entry.icuName == nullptr) continue;
    const std::string bytes = ToBytes(entry.codePage, text);
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(ToText(entry.codePage, bytes), text);
  }
}

// The converters written here must agree with ICU's, which are checked against the vendors'
// tables.
std::u16string IcuDecode(const char* name, const std::string& bytes) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open(name, &status);
  std::u16string out(bytes.size() * 2 + 4, u'\0');
  const int n = ucnv_toUChars(cnv, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                              static_cast<int32_t>(bytes.size()), &status);
  ucnv_close(cnv);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

TEST(CodePageConversion, Windows1252AgreesWithIcu) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(ToText(1252, all), IcuDecode("ibm-5348_P100-1997", all));
  // Every BMP character encodes exactly as ICU encodes it, or to the default where ICU has none.
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open("ibm-5348_P100-1997", &status);
  int mismatches = 0;
  for (char32_t u = 1; u < 0x10000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const char16_t unit = static_cast<char16_t>(u);
    char ours[4], theirs[8];
    BOOL used = FALSE;
    const int n = WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, &unit, 1, ours, 4, nullptr, &used);
    status = U_ZERO_ERROR;
    ucnv_reset(cnv);
    const int m = ucnv_fromUChars(cnv, theirs, 8, &unit, 1, &status);
    // ICU writes SUB for what it lacks, or nothing for default-ignorable characters.
    const bool icuHas = m == 1 && !(theirs[0] == '\x1A' && u != 0x1A);
    if (n != 1 || (icuHas ? (used || ours[0] != theirs[0]) : !(used && ours[0] == '?'))) ++mismatches;
  }
  ucnv_close(cnv);
  EXPECT_EQ(mismatches, 0);
}

TEST(CodePageConversion, Utf8EncodingAgreesWithIcuOnRandomUnits) {
  std::mt19937 random(20131027);
  const char16_t alphabet[] = {u'a', 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
  UErrorCode status = U_ZERO_ERROR;
  UConverter* icu = ucnv_open("UTF-8", &status);
  for (int round = 0; round < 5000; ++round) {
    std::u16string text;
    const int length = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % (sizeof alphabet / sizeof alphabet[0])]);
    char theirs[64];
    status = U_ZERO_ERROR;
    ucnv_reset(icu);
    const int n = ucnv_fromUChars(icu, theirs, sizeof theirs, text.data(), static_cast<int32_t>(text.size()), &status);
    ASSERT_EQ(ToBytes(65001, text), std::string(theirs, static_cast<std::size_t>(n))) << round;
  }
  ucnv_close(icu);
}

TEST(CodePageConversion, Utf8DecodingAgreesWithIcuOnRandomBytes) {
  std::mt19937 random(20130305);
  const unsigned char alphabet[] = {0x41, 0x7F, 0x80, 0x8F, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xE1,
                                    0xED, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
  for (int round = 0; round < 5000; ++round) {
    std::string bytes;
    const int length = 1 + static_cast<int>(random() % 10);
    for (int i = 0; i < length; ++i) bytes.push_back(static_cast<char>(alphabet[random() % sizeof alphabet]));
    ASSERT_EQ(ToText(65001, bytes), IcuDecode("UTF-8", bytes)) << round;
  }
}

// The C library's iconv is a second, independent reader of these code pages.
std::string Iconv(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no iconv " + std::string(to) + ">";
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return "<iconv failed>";
  out.resize(out.size() - dstLeft);
  return out;
}

std::string Utf16Bytes(const std::u16string& text) {
  std::string bytes;
  for (const char16_t u : text) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

TEST(CodePageConversion, AgreesWithTheCLibrarysIconv) {
  const std::u16string japanese = u"\u65E5\u672C\u8A9E\u306E\u30E1\u30FC\u30EB \u2460 \uFF71 ABC \u301C";
  const std::u16string western = u"Caf\u00E9 \u20AC \u2018x\u2019 \u0160\u017D\u0153 \u00FF";
  EXPECT_EQ(ToBytes(932, japanese), Iconv("CP932", "UTF-16LE", Utf16Bytes(japanese)));
  EXPECT_EQ(ToBytes(1252, western), Iconv("CP1252", "UTF-16LE", Utf16Bytes(western)));
  EXPECT_EQ(ToBytes(65001, japanese), Iconv("UTF-8", "UTF-16LE", Utf16Bytes(japanese)));
  // iconv reads what 50220 writes (no half-width katakana, no NEC row 13 here).
  const std::u16string mail = u"\u65E5\u672C\u8A9E\u306E\u30E1\u30FC\u30EB abc \uFF71";
  EXPECT_EQ(Iconv("UTF-16LE", "ISO-2022-JP", ToBytes(50220, mail)),
            Utf16Bytes(u"\u65E5\u672C\u8A9E\u306E\u30E1\u30FC\u30EB abc \u30A2"));
}

TEST(CodePageConversion, ConvertersServeSeveralThreads) {
  const std::u16string text = u"\u65E5\u672C\u8A9E \u3042\u3044\u3046";
  const std::string expected = ToBytes(932, text);
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if (ToBytes(932, text) != expected || ToText(932, expected) != text) ++failures[static_cast<std::size_t>(t)];
      }
    });
  for (std::thread& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
