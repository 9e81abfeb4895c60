#include <algorithm>
#include <array>
#include <string_view>

#include "platform/providers/pst/ndb/pst_crc.h"
#include "platform/providers/pst/rtf/pst_rtf.h"

namespace Morwick::platform::pst {
namespace {

constexpr std::uint32_t kCompressed = 0x75465A4C;    // "LZFu"
constexpr std::uint32_t kUncompressed = 0x414C454D;  // "MELA"
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kDictionarySize = 4096;
// The dictionary every compressed stream starts from.
constexpr std::string_view kInitialDictionary =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
static_assert(kInitialDictionary.size() == 207);
// The raw size is the writer's claim; a body is never more than this many times its compressed
// form, so a larger claim is a damaged header rather than a reason to allocate.
constexpr std::size_t kMaxExpansion = 1024;

std::optional<std::string> Expand(ByteSpan data, std::size_t rawSize) {
  std::array<char, kDictionarySize> dictionary{};
  std::copy(kInitialDictionary.begin(), kInitialDictionary.end(), dictionary.begin());
  std::size_t write = kInitialDictionary.size();
  std::string out;
  out.reserve(rawSize);
  std::size_t in = 0;
  while (in < data.size() && out.size() < rawSize) {
    const std::uint8_t control = data[in++];
    for (int bit = 0; bit < 8 && out.size() < rawSize; ++bit) {
      if ((control & (1 << bit)) == 0) {
        if (in >= data.size()) return out;
        const char c = static_cast<char>(data[in++]);
        out += c;
        dictionary[write] = c;
        write = (write + 1) % kDictionarySize;
        continue;
      }
      if (in + 2 > data.size()) return std::nullopt;
      const std::size_t token = (static_cast<std::size_t>(data[in]) << 8) | data[in + 1];
      in += 2;
      const std::size_t offset = token >> 4;
      const std::size_t length = (token & 0xF) + 2;
      if (offset == write) return out;  // the end marker
      for (std::size_t i = 0; i < length && out.size() < rawSize; ++i) {
        const char c = dictionary[(offset + i) % kDictionarySize];
        out += c;
        dictionary[write] = c;
        write = (write + 1) % kDictionarySize;
      }
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> DecompressRtf(ByteSpan value, std::size_t limit) {
  if (value.size() < kHeaderSize) return std::nullopt;
  const std::size_t compSize = Le32(value, 0);
  const std::size_t rawSize = Le32(value, 4);
  const std::uint32_t type = Le32(value, 8);
  const std::uint32_t crc = Le32(value, 12);
  // COMPSIZE counts what follows its own field.
  if (compSize < kHeaderSize - 4 || compSize - (kHeaderSize - 4) > value.size() - kHeaderSize) return std::nullopt;
  const ByteSpan data = value.subspan(kHeaderSize, compSize - (kHeaderSize - 4));
  if (type == kUncompressed) {
    const std::size_t n = std::min({rawSize, data.size(), limit});
    return std::string(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
  }
  if (type != kCompressed || ComputeCrc(0, data) != crc) return std::nullopt;
  if (rawSize > (data.size() + 1) * kMaxExpansion) return std::nullopt;
  return Expand(data, std::min(rawSize, limit));
}

}  // namespace Morwick::platform::pst
