#include "writers/mime/mbox_filter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace Morwick::mime_detail {
namespace {

std::string Filter(std::string_view text, std::size_t pieceSize) {
  std::ostringstream out;
  MboxFilter filter(out);
  for (std::size_t at = 0; at < text.size(); at += pieceSize) filter.Write(text.data() + at, std::min(pieceSize, text.size() - at));
  filter.Finish();
  return out.str();
}

struct FilterCase {
  const char* name;
  std::string in;
  std::string out;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class MboxFilterCases : public ::testing::TestWithParam<FilterCase> {};

// Every piece size must give the same text: a piece may end inside "From ", inside a run of
// '>' or between the CR and the LF of a line end.
TEST_P(MboxFilterCases, GivesTheSameTextForEveryPieceSize) {
  const FilterCase& c = GetParam();
  for (std::size_t piece : {c.in.size() + 1, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}})
    EXPECT_EQ(Filter(c.in, piece), c.out) << "pieces of " << piece;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MboxFilterCases,
    ::testing::Values(
        FilterCase{"FromAndBlankGetsOneQuote", "Hi\r\nFrom here\r\nbye", "Hi\n>From here\nbye"},
        FilterCase{"FirstLineIsTreatedTheSame", "From the start", ">From the start"},
        FilterCase{"QuotedFromGetsAnotherQuote", "a\n>From x\n>>From y\n", "a\n>>From x\n>>>From y\n"},
        FilterCase{"FromageStaysAsItIs", "Fromage\nFrom\n", "Fromage\nFrom\n"},
        FilterCase{"BlankBeforeFromStaysAsItIs", " From x\nx From y\n", " From x\nx From y\n"},
        FilterCase{"CaseMatters", "from x\nFROM x\n", "from x\nFROM x\n"},
        FilterCase{"QuoteInsideFromStaysAsItIs", "Fr>om x\nF>rom x\n>F>rom x\n", "Fr>om x\nF>rom x\n>F>rom x\n"},
        FilterCase{"CrLfBecomesLf", "a\r\nb\r\n", "a\nb\n"},
        FilterCase{"LoneCrAndLoneLfEachEndOneLine", "a\rb\nc\r\rd\n\ne", "a\nb\nc\n\nd\n\ne"},
        FilterCase{"LfCrIsTwoLineEnds", "a\n\rb", "a\n\nb"},
        FilterCase{"TextEndingInCrEndsWithLf", "a\r", "a\n"},
        FilterCase{"FromAfterLoneCr", "x\rFrom y", "x\n>From y"},
        FilterCase{"FromAtTheEndWithoutBreak", "x\nFrom ", "x\n>From "},
        FilterCase{"UnfinishedFromAtTheEnd", "x\n>>Fro", "x\n>>Fro"},
        FilterCase{"OnlyQuotes", ">>>\n>>", ">>>\n>>"},
        FilterCase{"EmptyText", "", ""},
        FilterCase{"CrOnlyLinesBeforeOneLf", "a\rb\rFrom c\rd\ne\r\nFrom f", "a\nb\n>From c\nd\ne\n>From f"},
        FilterCase{"LfOnlyLinesBeforeOneCr", "a\nFrom b\nc\rFrom d\n", "a\n>From b\nc\n>From d\n"},
        FilterCase{"EightBitBytesPass", "\xC3\xA9t\xC3\xA9\r\nFrom \xC3\xA9", "\xC3\xA9t\xC3\xA9\n>From \xC3\xA9"}),
    [](const auto& info) { return std::string(info.param.name); });

// A line of '>' of any length is held as a count, not as text; it still comes out whole.
TEST(MboxFilter, LongQuoteRunsComeOutWhole) {
  const std::string quotes(100000, '>');
  EXPECT_EQ(Filter(quotes + "From x\n" + quotes + "x", 5700), ">" + quotes + "From x\n" + quotes + "x");
}

// Lines longer than the filter holds at once, in one piece and in pieces on both sides of that
// size, with "From " lines and every kind of line end between them.
TEST(MboxFilter, LinesLongerThanItsRoomComeOutWhole) {
  const std::string longLine(40000, 'x');
  const std::string in = longLine + "\r\nFrom a\r" + longLine + "\nFrom b\n\n" + longLine + "From c";
  const std::string out = longLine + "\n>From a\n" + longLine + "\n>From b\n\n" + longLine + "From c";
  for (std::size_t piece : {in.size(), std::size_t{5700}, std::size_t{16383}, std::size_t{16384}, std::size_t{16385}})
    EXPECT_EQ(Filter(in, piece), out) << "pieces of " << piece;
}

// Lines of every length up to several times the filter's step, so that a line end falls on
// every place of a step, with each kind of line end and a "From " line after each.
TEST(MboxFilter, LineEndsAnywhereInALineAreFound) {
  const char* const lineEnds[] = {"\r\n", "\n", "\r"};
  std::string in;
  std::string out;
  for (std::size_t size = 0; size < 70; ++size) {
    const std::string line(size, static_cast<char>('a' + size % 26));
    in += line + lineEnds[size % 3] + "From x" + lineEnds[(size + 1) % 3];
    out += line + "\n>From x\n";
  }
  for (std::size_t piece : {in.size(), std::size_t{17}, std::size_t{64}, std::size_t{5700}})
    EXPECT_EQ(Filter(in, piece), out) << "pieces of " << piece;
}

}  // namespace
}  // namespace Morwick::mime_detail
