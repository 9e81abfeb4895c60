// libFuzzer target: any bytes as a compressed RTF value, and as RTF text to convert. The store
// target rarely reaches these, since a changed RTF value fails its checksum.
#include <cstdint>
#include <string>

#include <vector>

#include "platform/providers/pst/ndb/pst_crc.h"
#include "platform/providers/pst/rtf/pst_rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Morwick::platform::pst;
  // The checksum is set right, so that the expansion itself is what gets exercised.
  std::vector<std::uint8_t> value(data, data + size);
  if (value.size() >= 16) {
    const std::uint32_t crc = ComputeCrc(0, ByteSpan(value).subspan(16));
    for (int i = 0; i < 4; ++i) value[12 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
  if (auto rtf = DecompressRtf(value)) {
    HtmlFromRtf(*rtf);
    TextFromRtf(*rtf);
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  HtmlFromRtf(text);
  TextFromRtf(text);
  RtfEncapsulatesHtml(text);
  return 0;
}
