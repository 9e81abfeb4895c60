#include "platform/providers/pst/ndb/pst_crc.h"

#include <gtest/gtest.h>

#include <random>

namespace Morwick::platform::pst {
namespace {

// The format's checksum one bit at a time, as its definition reads: the reference the fast
// implementation must equal on every length, alignment and starting value.
std::uint32_t BitwiseCrc(std::uint32_t crc, ByteSpan data) {
  for (std::uint8_t byte : data) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (0xEDB88320u ^ (crc >> 1)) : (crc >> 1);
  }
  return crc;
}

TEST(PstCrc, EqualsTheBitwiseDefinitionOnRandomInput) {
  std::mt19937 random(20240305);
  ByteVector bytes(70000);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  // Short tails, word and braid boundaries, the block sizes of both page sizes and beyond.
  const std::size_t lengths[] = {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 255, 496,
                                 511, 512, 4072, 4096, 8176, 8192, 65536, 69000};
  for (std::size_t length : lengths) {
    for (std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{5}}) {
      SCOPED_TRACE(testing::Message() << "length " << length << " offset " << offset);
      const ByteSpan data = ByteSpan(bytes).subspan(offset, length);
      const auto start = static_cast<std::uint32_t>(random());
      EXPECT_EQ(ComputeCrc(0, data), BitwiseCrc(0, data));
      EXPECT_EQ(ComputeCrc(start, data), BitwiseCrc(start, data));
    }
  }
}

TEST(PstCrc, ChainsAcrossPieces) {
  std::mt19937 random(7);
  ByteVector bytes(5000);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  const ByteSpan all(bytes);
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{13}, std::size_t{4096}, bytes.size()}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(ComputeCrc(ComputeCrc(0, all.first(cut)), all.subspan(cut)), ComputeCrc(0, all));
  }
}

TEST(PstCrc, StartsAtZeroWithoutInversion) {
  // A block of zero bytes keeps a zero register: the file's checksum is not the zip one.
  const ByteVector zeros(512, 0);
  EXPECT_EQ(ComputeCrc(0, zeros), 0u);
  const std::string text = "123456789";
  const ByteVector check(text.begin(), text.end());
  EXPECT_EQ(ComputeCrc(0, check), BitwiseCrc(0, check));
  EXPECT_NE(ComputeCrc(0, check), 0xCBF43926u);
  // Nothing to add leaves any register as it was, whatever the span points at.
  EXPECT_EQ(ComputeCrc(0x12345678u, ByteSpan()), 0x12345678u);
  EXPECT_EQ(ComputeCrc(0, ByteSpan()), 0u);
}

}  // namespace
}  // namespace Morwick::platform::pst
