/*
 * Checks decompression of RTF bodies and their conversion to HTML and plain text, first on
 * hand-written streams and strings with exact expected output, then on the sample stores. The
 * sample tests walk every node of each store, open the message nodes as property contexts and pass
 * the RTF property's value to DecompressRtf; the last one also runs TextFromRtf and compares the
 * result with the stored plain body. The tests share no state, and both sample tests count what
 * they examined, so a run that finds no bodies fails.
 */
#include "platform/providers/pst/rtf/pst_rtf.h"

#include <gtest/gtest.h>

#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/ltp/pst_prop_value.h"
#include "platform/providers/pst/ltp/pst_property_context.h"
#include "platform/providers/pst/ndb/pst_testutil.h"

namespace Morwick::platform::pst {
namespace {

ByteVector Bytes(std::initializer_list<int> values) {
  ByteVector out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// The first size in the header counts what follows it: 0x2d is 45 of the 49 bytes here. The
// second, 0x2b, is the 43 bytes of text that come out.
TEST(PstRtf, DecompressesBothForms) {
  // The published example of a compressed stream.
  const ByteVector compressed = Bytes({0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75,
                                       0xf1, 0xc5, 0xc7, 0xa7, 0x03, 0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67,
                                       0x31, 0x32, 0x35, 0x42, 0x32, 0x0a, 0xf3, 0x20, 0x68, 0x65, 0x6c, 0x09,
                                       0x00, 0x20, 0x62, 0x77, 0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f,
                                       0xa0});
  EXPECT_EQ(DecompressRtf(compressed), std::optional<std::string>("{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n"));

  // The first size is 16: the 12 header bytes after it plus 4 of text. Five characters are
  // appended below, but the raw size of 4 decides, so the final f is left out.
  ByteVector stored = Bytes({0x10, 0, 0, 0, 0x04, 0, 0, 0, 'M', 'E', 'L', 'A', 0, 0, 0, 0});
  for (char c : std::string("{\\rtf")) stored.push_back(static_cast<std::uint8_t>(c));
  EXPECT_EQ(DecompressRtf(stored), std::optional<std::string>("{\\rt"));
}

TEST(PstRtf, RefusesDamagedStreams) {
  const ByteVector good = Bytes({0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75,
                                 0xf1, 0xc5, 0xc7, 0xa7, 0x03, 0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67,
                                 0x31, 0x32, 0x35, 0x42, 0x32, 0x0a, 0xf3, 0x20, 0x68, 0x65, 0x6c, 0x09,
                                 0x00, 0x20, 0x62, 0x77, 0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f,
                                 0xa0});
  // One changed bit in the body, so the CRC in header bytes 12 to 15 no longer matches.
  ByteVector flipped = good;
  flipped[30] ^= 0x40;
  // Only 30 bytes are left, while the header still announces 45 after its first field.
  ByteVector cut(good.begin(), good.begin() + 30);
  // Byte 7 is the top byte of the little-endian raw size, which becomes 0x7F00002B, close to 2 GB.
  ByteVector huge = good;
  huge[7] = 0x7F;  // a raw size no body of this length can have
  ByteVector unknown = good;
  unknown[8] = 'X';
  for (const ByteVector* bad : {&flipped, &cut, &huge, &unknown}) EXPECT_FALSE(DecompressRtf(*bad).has_value());
  // Eight bytes end before the 16-byte header does.
  EXPECT_FALSE(DecompressRtf(ByteVector(8, 0)).has_value());
}

TEST(PstRtf, GivesBackEncapsulatedHtml) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
      "{\\*\\htmltag19 <html>}{\\*\\htmltag34 <body>}\\htmlrtf {\\htmlrtf0 "
      "Hello \\'e9t\\'e9 \\{x\\}\\par"
      "{\\*\\htmltag84 &nbsp;}\\htmlrtf \\u8364?\\htmlrtf0 \\u8364? end"
      "\\htmlrtf }\\htmlrtf0 {\\*\\htmltag42 </body>}{\\*\\htmltag27 </html>}}";
  EXPECT_TRUE(RtfEncapsulatesHtml(rtf));
  EXPECT_EQ(HtmlFromRtf(rtf), "<html><body>Hello \xe9t\xe9 {x}\r\n&nbsp;&#8364; end</body></html>");
}

TEST(PstRtf, GivesThePlainText) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
      "{\\*\\generator Writer;}\\pard First\\tab line\\par \\'cf\\'f0\\'e8\\uc1\\u1074?\\u1077? t\\~x{\\pict 0102}\\par}";
  EXPECT_FALSE(RtfEncapsulatesHtml(rtf));
  EXPECT_EQ(TextFromRtf(rtf), u"First\tline\r\n\u041F\u0440\u0438\u0432\u0435 t\u00A0x\r\n");
}

// Text in a font of another character set is read in that set's code page.
TEST(PstRtf, FontsBringTheirOwnCodePages) {
  // The bytes 93 fa and 96 7b are two Japanese characters in Shift-JIS, the code page of charset
  // 128. Closing the group brings back \f0, so the last \'e9 is an e with acute again.
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
      "{\\f1\\fnil\\fcharset128 MS Gothic;}}\\f0 caf\\'e9 {\\f1 \\'93\\'fa\\'96\\'7b}\\'e9}";
  EXPECT_EQ(TextFromRtf(rtf), u"caf\u00e9 \u65E5\u672C\u00e9");
  // In HTML the Japanese character becomes a reference, 0x65E5 being 26085, while \'e9 stays one
  // byte both inside the tag and outside it.
  const std::string html =
      "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset128 MS Gothic;}}"
      "{\\*\\htmltag <p title=\"\\'e9\">}caf\\'e9 {\\f1 \\'93\\'fa}{\\*\\htmltag </p>}}";
  EXPECT_EQ(HtmlFromRtf(html), "<p title=\"\xe9\">caf\xe9 &#26085;</p>");
}

// Every compressed RTF body of the samples decompresses to RTF.
TEST(PstRtf, EverySampleBodyDecompresses) {
  const auto files = SamplePstFiles();
  if (files.empty()) TESSALY_SKIP_OR_FAIL() << "no sample stores";
  std::size_t bodies = 0;
  for (const auto& path : files) {
    std::shared_ptr<const NodeDatabase> db;
    ASSERT_EQ(NodeDatabase::Open(path, db), OpenVerdict::kOk);
    for (const NodeEntry& entry : db->Nodes()) {
      // The low five bits of a node id are its type.
      if ((entry.nid & 0x1F) != 0x04) continue;
      PropertyContext pc(Node(db, entry.bidData, entry.bidSub));
      const PcEntry* rtf = pc.Find(0x1009);
      if (rtf == nullptr) continue;
      const auto text = DecompressRtf(pc.Value(*rtf));
      ASSERT_TRUE(text.has_value()) << path.filename() << " nid " << entry.nid;
      // rfind with position 0 can match only at the very start, so this is a prefix test.
      EXPECT_EQ(text->rfind("{\\rtf", 0), 0u) << path.filename() << " nid " << entry.nid;
      ++bodies;
    }
  }
  EXPECT_GT(bodies, 0u);
}

// The text read from each sample's RTF is the message's own stored plain body, but for spaces
// and line breaks. (single-mail.pst's RTF holds other text than its body: the one exception.)
TEST(PstRtf, RtfTextOfTheSamplesIsTheirPlainBody) {
  const auto files = SamplePstFiles();
  if (files.empty()) TESSALY_SKIP_OR_FAIL() << "no sample stores";
  // Turns each run of white space into one space and drops it at both ends: " a \r\n\tb " becomes
  // "a b".
  auto normalized = [](const std::u16string& text) {
    std::u16string out;
    bool space = false;
    for (char16_t c : text) {
      if (c == u' ' || c == u'\r' || c == u'\n' || c == u'\t' || c == 0x00A0) {
        space = true;
        continue;
      }
      if (space && !out.empty()) out += u' ';
      space = false;
      out += c;
    }
    return out;
  };
  std::size_t total = 0, same = 0;
  for (const auto& path : files) {
    std::shared_ptr<const NodeDatabase> db;
    ASSERT_EQ(NodeDatabase::Open(path, db), OpenVerdict::kOk);
    for (const NodeEntry& entry : db->Nodes()) {
      if ((entry.nid & 0x1F) != 0x04) continue;
      PropertyContext pc(Node(db, entry.bidData, entry.bidSub));
      const PcEntry* rtf = pc.Find(0x1009);
      const PcEntry* body = pc.Find(0x1000);
      // The plain body is decoded as UTF-16 below, so one stored with another type is left out of
      // the count.
      if (rtf == nullptr || body == nullptr || body->type != PT_UNICODE) continue;
      const auto text = DecompressRtf(pc.Value(*rtf));
      ASSERT_TRUE(text.has_value());
      ++total;
      if (normalized(TextFromRtf(*text)) == normalized(DecodeUtf16(pc.Value(*body)))) ++same;
    }
  }
  EXPECT_GE(total, 20u);
  // At most one message may differ.
  EXPECT_GE(same + 1, total);
}

}  // namespace
}  // namespace Morwick::platform::pst
