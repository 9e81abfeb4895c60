#include "platform/providers/pst/ndb/pst_crypt.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/providers/pst/ndb/pst_crypt_paths.h"

namespace Morwick::platform::pst {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// The table entry by entry: the reference every form must equal.
Bytes LookedUp(const SubstitutionTable& table, const Bytes& in) {
  Bytes out;
  for (std::uint8_t b : in) out.push_back(table.bytes[b]);
  return out;
}

struct Table {
  const char* name;
  const SubstitutionTable& (*get)();
};
const Table kTables[] = {{"encode", PermuteEncodeTable}, {"decode", PermuteDecodeTable}};

}  // namespace

// Names the form in a failing test's message.
void PrintTo(const SubstitutePath& path, std::ostream* out) {
  *out << path.name;
}

namespace {

class SubstitutePathTest : public ::testing::TestWithParam<SubstitutePath> {
 protected:
  void SetUp() override {
    if (!GetParam().supported) GTEST_SKIP() << "this processor has no " << GetParam().name;
  }

  // Runs the form on `size` bytes starting `offset` bytes into a buffer with guard bytes on
  // both sides, and checks the span against the table and the guards untouched: the vector
  // forms write whole vectors and must not spill past either end.
  void ExpectSubstitutes(const SubstitutionTable& table, const Bytes& input, std::size_t offset) {
    constexpr std::size_t kGuard = 64;
    Bytes buffer = RandomBytes(offset + input.size() + kGuard, 99);
    std::copy(input.begin(), input.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    const Bytes before = buffer;
    GetParam().run(table, std::span(buffer).subspan(offset, input.size()));
    const auto begin = buffer.begin() + static_cast<std::ptrdiff_t>(offset);
    EXPECT_EQ(Bytes(begin, begin + static_cast<std::ptrdiff_t>(input.size())), LookedUp(table, input));
    EXPECT_TRUE(std::equal(buffer.begin(), begin, before.begin())) << "wrote before the span";
    EXPECT_TRUE(std::equal(begin + static_cast<std::ptrdiff_t>(input.size()), buffer.end(),
                           before.begin() + static_cast<std::ptrdiff_t>(offset + input.size())))
        << "wrote after the span";
  }
};

TEST_P(SubstitutePathTest, EveryByteValueInEveryLane) {
  // Each value once at every position of a 32-byte vector, so that every value passes through
  // every lane of both vector widths and both halves of the table meet in one vector.
  Bytes input;
  for (int shift = 0; shift < 32; ++shift)
    for (int value = 0; value < 256; ++value) input.push_back(static_cast<std::uint8_t>(value + shift));
  for (const Table& t : kTables) {
    SCOPED_TRACE(t.name);
    ExpectSubstitutes(t.get(), input, 0);
  }
}

TEST_P(SubstitutePathTest, EveryLengthAndStart) {
  // Below, at and past one and two vectors of either width, then block sizes of both page
  // sizes and a long run; each at several misalignments.
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 100; ++n) lengths.push_back(n);
  for (std::size_t n : {127, 128, 129, 255, 256, 496, 4072, 8176, 8192, 65539}) lengths.push_back(n);
  for (std::size_t length : lengths) {
    for (std::size_t offset : {0, 1, 7, 16, 31}) {
      SCOPED_TRACE(::testing::Message() << "length " << length << " offset " << offset);
      const Bytes input = RandomBytes(length, static_cast<std::uint32_t>(length * 64 + offset));
      for (const Table& t : kTables) {
        SCOPED_TRACE(t.name);
        ExpectSubstitutes(t.get(), input, offset);
      }
    }
  }
}

TEST_P(SubstitutePathTest, DecodingUndoesEncoding) {
  const Bytes original = RandomBytes(5000, 5);
  for (std::size_t length : {0, 5, 16, 33, 100, 4999, 5000}) {
    SCOPED_TRACE(length);
    const Bytes plain(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length));
    Bytes data = plain;
    GetParam().run(PermuteEncodeTable(), data);
    if (length > 16) {
      EXPECT_NE(data, plain);
    }
    GetParam().run(PermuteDecodeTable(), data);
    EXPECT_EQ(data, plain);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, SubstitutePathTest, ::testing::ValuesIn(SubstitutePaths().begin(), SubstitutePaths().end()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PstCrypt, PermuteFollowsThePublishedTable) {
  // Entries of the format's table read from its first, middle and last rows: a transposed or
  // inverted table would still round-trip but could read no real store.
  struct Case {
    std::uint8_t plain, stored;
  };
  const Case cases[] = {{0x00, 0x41}, {0x01, 0x36}, {0x0F, 0x5D}, {0x10, 0x1E},
                        {0x80, 0xE2}, {0x7F, 0xCD}, {0xF0, 0xA2}, {0xFF, 0x3D}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "plain " << int{c.plain});
    // Forty copies: long enough for the vector forms the block reader uses.
    Bytes data(40, c.plain);
    EncodeBlock(CryptMethod::kPermute, 0, data);
    EXPECT_EQ(data, Bytes(40, c.stored));
    DecodeBlock(CryptMethod::kPermute, 0, data);
    EXPECT_EQ(data, Bytes(40, c.plain));
  }
}

TEST(PstCrypt, BlockReaderUsesTheBestFormThisProcessorHas) {
  const SubstitutePath* best = nullptr;
  for (const SubstitutePath& path : SubstitutePaths())
    if (path.supported) best = &path;
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(ChosenSubstitute(), best->run) << "expected " << best->name;
  EXPECT_TRUE(SubstitutePaths().front().supported) << "the plain loop runs everywhere";
}

TEST(PstCrypt, UnencodedBlocksAreLeftAsStored) {
  const Bytes original = RandomBytes(100, 3);
  Bytes data = original;
  DecodeBlock(CryptMethod::kNone, 0x1234, data);
  EncodeBlock(CryptMethod::kNone, 0x1234, data);
  EXPECT_EQ(data, original);
}

}  // namespace
}  // namespace Morwick::platform::pst
