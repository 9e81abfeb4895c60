#include "encoding/utf16_units.h"

#include <gtest/gtest.h>

#include <string>

namespace Morwick::encoding_detail {
namespace {

// ASCII text of the given length, every unit but U+0000.
std::u16string AsciiText(std::size_t size) {
  std::u16string text;
  for (std::size_t i = 0; i < size; ++i) text.push_back(static_cast<char16_t>(1 + i * 37 % 127));
  return text;
}

// Lengths on both sides of every step of the scans, and a unit of interest at every place:
// a fault at a step's edge or in the tail after the last whole step shows here.
TEST(HasZeroUnit, FindsAZeroAtEveryPlaceOfEveryLength) {
  for (std::size_t size = 0; size <= 100; ++size) {
    const std::u16string text = AsciiText(size);
    EXPECT_FALSE(HasZeroUnit(text.data(), text.size())) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::u16string zeroed = text;
      zeroed[at] = u'\0';
      EXPECT_TRUE(HasZeroUnit(zeroed.data(), zeroed.size())) << size << " at " << at;
    }
  }
}

TEST(NarrowAsciiUnits, NarrowsAsciiAndRefusesAnyOtherUnitAtEveryPlace) {
  for (std::size_t size = 0; size <= 100; ++size) {
    const std::u16string text = AsciiText(size);
    std::string out(size, '?');
    ASSERT_TRUE(NarrowAsciiUnits(text.data(), text.size(), out.data())) << size;
    EXPECT_EQ(out, std::string(text.begin(), text.end())) << size;
    for (std::size_t at = 0; at < size; ++at) {
      for (const char16_t unit : {u'\u0080', u'\u00ff', u'\u0100', u'\u8000', u'\uffff'}) {
        std::u16string wide = text;
        wide[at] = unit;
        EXPECT_FALSE(NarrowAsciiUnits(wide.data(), wide.size(), out.data()))
            << size << " at " << at << " unit " << static_cast<unsigned>(unit);
      }
    }
  }
  // The highest ASCII character and U+0000 are ASCII.
  std::u16string edges = AsciiText(42);
  edges[0] = u'\u007f';
  edges[1] = u'\0';
  edges.back() = u'\u007f';
  std::string out(edges.size(), '?');
  EXPECT_TRUE(NarrowAsciiUnits(edges.data(), edges.size(), out.data()));
  EXPECT_EQ(out, std::string(edges.begin(), edges.end()));
}

}  // namespace
}  // namespace Morwick::encoding_detail
