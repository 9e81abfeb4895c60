#include "encoding/base64_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Morwick::encoding_detail {
namespace {

// Base64 the slow way, one value of six bits after the other.
std::string SlowBase64(const BYTE* in, std::size_t size) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t bit = 0; bit + 6 <= size * 8; bit += 6) {
    unsigned value = 0;
    for (std::size_t b = bit; b < bit + 6; ++b) value = (value << 1) | ((in[b / 8] >> (7 - b % 8)) & 1u);
    out.push_back(kAlphabet[value]);
  }
  return out;
}

// Bytes that hold every value of six bits at every place of a block: the values 0 to 63 run
// through the text one after the other, from each of several starting values.
std::vector<BYTE> EveryValueEverywhere() {
  std::vector<BYTE> bytes;
  for (unsigned start = 0; start < 64; start += 5) {
    for (unsigned i = 0; i < 64; i += 4) {
      const unsigned a = (start + i) % 64, b = (start + i + 1) % 64, c = (start + i + 2) % 64, d = (start + i + 3) % 64;
      const unsigned group = (a << 18) | (b << 12) | (c << 6) | d;
      bytes.insert(bytes.end(), {static_cast<BYTE>(group >> 16), static_cast<BYTE>(group >> 8), static_cast<BYTE>(group)});
    }
  }
  return bytes;
}

TEST(EncodeBase64Blocks, GivesTheCharactersOfEveryValueAtEveryPlace) {
  const std::vector<BYTE> bytes = EveryValueEverywhere();
  std::string out(bytes.size() * 2, '#');
  std::size_t done = 99;
  const char* end = EncodeBase64Blocks(bytes.data(), bytes.size(), out.data(), done);
  ASSERT_EQ(done % 12, 0u);
  EXPECT_EQ(static_cast<std::size_t>(end - out.data()), done / 3 * 4);
  EXPECT_EQ(out.substr(0, done / 3 * 4), SlowBase64(bytes.data(), done));
}

// Every length up to a few blocks: the blocks stop while a whole 16-byte load still fits, and
// leave the rest, so that nothing beyond the input is read.
TEST(EncodeBase64Blocks, StopsWhereAWholeLoadNoLongerFits) {
  std::vector<BYTE> bytes(80);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 131 + 7);
  for (std::size_t size = 0; size <= bytes.size(); ++size) {
    std::string out(bytes.size() * 2, '#');
    std::size_t done = 99;
    const char* end = EncodeBase64Blocks(bytes.data(), size, out.data(), done);
    EXPECT_EQ(done % 12, 0u) << size;
    EXPECT_TRUE(done == 0 || done + 4 <= size) << size;
    // A processor without the instructions encodes none; one with them leaves less than a load.
    EXPECT_TRUE(done == 0 || size - done < 16) << size;
    EXPECT_EQ(std::string(static_cast<const char*>(out.data()), end), SlowBase64(bytes.data(), done)) << size;
  }
}

}  // namespace
}  // namespace Morwick::encoding_detail
