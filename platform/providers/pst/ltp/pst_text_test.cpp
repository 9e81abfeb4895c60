/*
 * Checks that WithoutSubjectMarker removes a whole marker and leaves other subjects byte for byte
 * as stored. One parameterized test runs over a table of stored bytes and the subject expected
 * from them.
 */
#include "platform/providers/pst/ltp/pst_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace Morwick::platform::pst {
namespace {

struct MarkerCase {
  const char* name;
  std::uint16_t type;
  std::vector<std::uint8_t> stored;
  std::vector<std::uint8_t> subject;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case by its name instead
// of its raw bytes.
void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class SubjectMarker : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(SubjectMarker, IsLeftOutOfTheSubjectOnlyWhenWhole) {
  const MarkerCase& c = GetParam();
  const ByteSpan subject = WithoutSubjectMarker(c.type, c.stored);
  // The span points into c.stored; copying it to a vector compares contents.
  EXPECT_EQ(std::vector<std::uint8_t>(subject.begin(), subject.end()), c.subject);
}

// A marker cut short stays: three UTF-16 bytes are under the four needed, one 8-bit byte under the
// two.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubjectMarker,
    ::testing::Values(
        MarkerCase{"Utf16Marked", PT_UNICODE, {0x01, 0, 0x05, 0, 'R', 0, 'e', 0}, {'R', 0, 'e', 0}},
        MarkerCase{"Utf16MarkerAlone", PT_UNICODE, {0x01, 0, 0x05, 0}, {}},
        MarkerCase{"Utf16MarkerCutShort", PT_UNICODE, {0x01, 0, 0x05}, {0x01, 0, 0x05}},
        // U+0101 begins with the byte 0x01 but is a letter, not the marker.
        MarkerCase{"Utf16LetterWithLowByteOne", PT_UNICODE, {0x01, 0x01, 'a', 0}, {0x01, 0x01, 'a', 0}},
        MarkerCase{"Utf16Unmarked", PT_UNICODE, {'H', 0, 'i', 0}, {'H', 0, 'i', 0}},
        MarkerCase{"EightBitMarked", PT_STRING8, {0x01, 0x04, 'F', 'W'}, {'F', 'W'}},
        MarkerCase{"EightBitMarkerOnly", PT_STRING8, {0x01}, {0x01}},
        MarkerCase{"EightBitUnmarked", PT_STRING8, {'H', 'i'}, {'H', 'i'}},
        MarkerCase{"Empty", PT_STRING8, {}, {}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Morwick::platform::pst
