#include "platform/providers/pst/ndb/pst_header.h"

#include <gtest/gtest.h>

#include <string_view>

namespace Morwick::platform::pst {
namespace {

// A header of kHeaderReadSize bytes with the given client magic and version, all else zero.
ByteVector HeaderBytes(std::string_view clientMagic, std::uint16_t version) {
  ByteVector bytes(kHeaderReadSize, 0);
  const std::string_view magic = "!BDN";
  for (std::size_t i = 0; i < magic.size(); ++i) bytes[i] = static_cast<std::uint8_t>(magic[i]);
  bytes[8] = static_cast<std::uint8_t>(clientMagic[0]);
  bytes[9] = static_cast<std::uint8_t>(clientMagic[1]);
  bytes[10] = static_cast<std::uint8_t>(version & 0xFF);
  bytes[11] = static_cast<std::uint8_t>(version >> 8);
  return bytes;
}

// The store's password is honoured only when the header says personal store: an offline
// copy taken for one would ask for a password nobody ever set.
TEST(PstHeader, TellsAnOfflineCopyFromAPersonalStore) {
  struct Case {
    std::string_view clientMagic;
    std::uint16_t version;
    HeaderVerdict verdict;
    bool offline;
    FileFormat format;
  };
  const Case cases[] = {
      {"SM", 23, HeaderVerdict::kOk, false, FileFormat::kUnicode},
      {"SO", 23, HeaderVerdict::kOk, true, FileFormat::kUnicode},
      {"SM", 14, HeaderVerdict::kOk, false, FileFormat::kAnsi},
      {"SO", 15, HeaderVerdict::kOk, true, FileFormat::kAnsi},
      {"SO", 36, HeaderVerdict::kOk, true, FileFormat::kUnicode4k},
      {"SM", 36, HeaderVerdict::kOk, false, FileFormat::kUnicode4k},
      {"SX", 23, HeaderVerdict::kNotAStore, false, FileFormat::kUnicode},
      {"SO", 37, HeaderVerdict::kUnsupportedVersion, true, FileFormat::kUnicode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clientMagic << " version " << c.version);
    Header header;
    ASSERT_EQ(ParseHeader(HeaderBytes(c.clientMagic, c.version), header), c.verdict);
    if (c.verdict == HeaderVerdict::kNotAStore) continue;
    EXPECT_EQ(header.offline, c.offline);
    if (c.verdict == HeaderVerdict::kOk) {
      EXPECT_EQ(header.format, c.format);
    }
  }
}

TEST(PstHeader, AHeaderParsedAgainForgetsTheEarlierKind) {
  Header header;
  ASSERT_EQ(ParseHeader(HeaderBytes("SO", 23), header), HeaderVerdict::kOk);
  ASSERT_EQ(ParseHeader(HeaderBytes("SM", 23), header), HeaderVerdict::kOk);
  EXPECT_FALSE(header.offline);
}

}  // namespace
}  // namespace Morwick::platform::pst
