#include "encoding/base64.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <random>
#include <sstream>

#include "encoding/base64_core.h"
#include "encoding/base64_vector.h"
#include "encoding/byte_stream_testutil.h"
#include "encoding/text_checkers_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "platform/win32/win32_hooks.h"

namespace Morwick {
namespace {

using encoding_test::ByteStream;
using encoding_test::Bytes;

std::vector<BYTE> Pattern(std::size_t size) {
  std::vector<BYTE> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(i * 7 + i / 256);
  return bytes;
}

std::string EncodeBuffer(const std::vector<BYTE>& in, std::int32_t size) {
  std::string out(static_cast<std::size_t>(size) + 4, '#');
  Base64EncodeBuffer(in.data(), static_cast<std::int32_t>(in.size()), out.data(), size);
  return out;
}

// Records the message boxes shown while it lives.
class MessageBoxes {
 public:
  MessageBoxes() {
    Morwick::platform::SetMessageBoxCallback([this](const std::u16string& text, const std::u16string& caption, UINT) {
      shown.push_back(caption + u": " + text);
      return IDOK;
    });
  }
  ~MessageBoxes() { Morwick::platform::SetMessageBoxCallback(nullptr); }
  std::vector<std::u16string> shown;
};

TEST(Base64EncodeBuffer, EncodesTheRfc4648Vectors) {
  const std::pair<std::string, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xFF\xFE\x00", 3), "//4A"}};
  for (const auto& [in, expected] : cases) {
    const std::vector<BYTE> bytes = Bytes(in);
    std::string out(32, '#');
    Base64EncodeBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()), out.data(), 32);
    EXPECT_STREQ(out.c_str(), expected) << in;
  }
}

// Every path the CPU runs against a plain group-by-group reference: every byte value in every
// position of a group, lengths around each path's step and read width, and starts that are
// not aligned, so a shuffle or mask that is off by one byte or one lane shows.
TEST(Base64Paths, EveryPathEncodesAsTheReference) {
  using encoding_detail::Base64Path;
  auto reference = [](const BYTE* in, std::size_t size) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < size; i += 3) {
      const std::size_t n = size - i < 3 ? size - i : 3;
      const unsigned bits = (unsigned{in[i]} << 16) | (n > 1 ? unsigned{in[i + 1]} << 8 : 0u) | (n > 2 ? in[i + 2] : 0u);
      for (std::size_t c = 0; c < 4; ++c) text += c <= n ? kAlphabet[(bits >> (18 - 6 * c)) & 0x3F] : '=';
    }
    return text;
  };
  std::vector<BYTE> data(3 * 256 + 64);
  for (std::size_t i = 0; i < 3 * 256; ++i) data[i] = static_cast<BYTE>(i % 3 == 0 ? i / 3 : i % 3 == 1 ? 255 - i / 3 : i * 37);
  std::mt19937 random(19);
  for (std::size_t i = 3 * 256; i < data.size(); ++i) data[i] = static_cast<BYTE>(random());
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 100; ++n) lengths.push_back(n);
  for (std::size_t n : {std::size_t{171}, std::size_t{768}, data.size() - 1, data.size()}) lengths.push_back(n);
  for (Base64Path path : {Base64Path::kScalar, Base64Path::kSsse3, Base64Path::kAvx2}) {
    if (!encoding_detail::Base64PathAvailable(path)) {
      std::cout << "this CPU lacks base64 path " << static_cast<int>(path) << "\n";
      continue;
    }
    for (std::size_t start : {0, 1, 5, 13}) {
      for (std::size_t length : lengths) {
        if (start + length > data.size()) continue;
        std::string out(encoding_detail::Base64Length(length) + 8, '#');
        char* end = encoding_detail::EncodeBase64On(path, data.data() + start, length, out.data());
        ASSERT_EQ(std::string(out.data(), end), reference(data.data() + start, length))
            << "path " << static_cast<int>(path) << " start " << start << " length " << length;
        ASSERT_EQ(out.substr(static_cast<std::size_t>(end - out.data())), std::string(8, '#'));
      }
    }
  }
}

// The vector steps read ahead of the bytes they encode: they must stop where the input ends.
TEST(Base64Paths, VectorStepsReadNothingPastTheInput) {
  using encoding_detail::Base64Path;
  for (Base64Path path : {Base64Path::kSsse3, Base64Path::kAvx2}) {
    if (!encoding_detail::Base64PathAvailable(path)) continue;
    for (std::size_t length = 0; length <= 64; ++length) {
      // Its own allocation, so that AddressSanitizer sees a read past the end.
      std::unique_ptr<BYTE[]> in(new BYTE[length == 0 ? 1 : length]);
      for (std::size_t i = 0; i < length; ++i) in[i] = static_cast<BYTE>(i * 11);
      char out[100];
      const std::size_t took = encoding_detail::EncodeBase64Groups(path, in.get(), length, out);
      EXPECT_LE(took, length);
      EXPECT_EQ(took % 3, 0u);
    }
  }
}

TEST(Base64EncodeBuffer, NonPositiveLengthGivesTheEmptyText) {
  const std::vector<BYTE> bytes = Bytes("abc");
  for (std::int32_t length : {0, -1, -100}) {
    std::string out(8, '#');
    Base64EncodeBuffer(bytes.data(), length, out.data(), 8);
    EXPECT_STREQ(out.c_str(), "");
  }
}

TEST(Base64EncodeBuffer, StopsWithOneNoticeWhenTheBufferIsTooSmall) {
  const std::vector<BYTE> six = Bytes("foobar");
  {
    MessageBoxes boxes;
    EXPECT_STREQ(EncodeBuffer(six, 9).c_str(), "Zm9vYmFy");  // exactly four characters and the NUL left
    EXPECT_TRUE(boxes.shown.empty());
  }
  {
    MessageBoxes boxes;
    const std::string out = EncodeBuffer(six, 8);
    EXPECT_STREQ(out.c_str(), "Zm9v");
    EXPECT_EQ(out.substr(5), std::string(7, '#'));  // nothing written past the terminator
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], u"ERROR: Insufficient encoding buffer for output.");
  }
  {
    MessageBoxes boxes;
    EXPECT_STREQ(EncodeBuffer(six, 3).c_str(), "");
    EXPECT_EQ(boxes.shown.size(), 1u);
  }
}

// What the line writers give for `size` bytes: `separator` after every full line (streams) or
// between lines (buffers).
std::string ExpectedLines(const std::vector<BYTE>& bytes, const std::string& separator, bool afterFullLines) {
  std::string out;
  for (std::size_t done = 0; done < bytes.size(); done += 57) {
    const std::size_t take = std::min<std::size_t>(57, bytes.size() - done);
    if (!afterFullLines && done > 0) out += separator;
    std::string line(80, '\0');
    Base64EncodeBuffer(bytes.data() + done, static_cast<std::int32_t>(take), line.data(), 80);
    out += line.c_str();
    if (afterFullLines && take == 57) out += separator;
  }
  return out;
}

std::string WriteStream(IStream* stream, const char* separator) {
  std::ostringstream out;
  WriteBase64Stream(stream, out, separator);
  return out.str();
}

std::string WriteBuffer(const std::vector<BYTE>& bytes, const char* separator) {
  std::ostringstream out;
  WriteBase64Buffer(bytes.data(), static_cast<std::int32_t>(bytes.size()), out, separator);
  return out.str();
}

TEST(WriteBase64, LinesOfTheEdgeCases) {
  const std::vector<BYTE> b57 = Pattern(57);
  const std::string line57 = ExpectedLines(b57, "", true);
  ASSERT_EQ(line57.size(), 76u);
  EXPECT_EQ(WriteStream(ByteStream::Make(b57).get(), "\r\n "), line57 + "\r\n ");
  EXPECT_EQ(WriteBuffer(b57, "\r\n "), line57);

  std::vector<BYTE> b58 = b57;
  b58.push_back(0x41);
  EXPECT_EQ(WriteStream(ByteStream::Make(b58).get(), "\n"), line57 + "\n" + "QQ==");
  EXPECT_EQ(WriteBuffer(b58, "\n"), line57 + "\n" + "QQ==");

  EXPECT_EQ(WriteStream(ByteStream::Make({}).get(), "\n"), "");
  EXPECT_EQ(WriteBuffer({}, "\n"), "");
  std::ostringstream out;
  WriteBase64Buffer(b57.data(), -5, out, "\n");
  EXPECT_EQ(out.str(), "");
}

TEST(WriteBase64, StreamAndBufferLinesOverManySizes) {
  for (std::size_t size : {1u, 56u, 114u, 115u, 5699u, 5700u, 5701u, 11400u, 20000u}) {
    const std::vector<BYTE> bytes = Pattern(size);
    EXPECT_EQ(WriteStream(ByteStream::Make(bytes).get(), "\r\n"), ExpectedLines(bytes, "\r\n", true)) << size;
    EXPECT_EQ(WriteBuffer(bytes, "\r\n"), ExpectedLines(bytes, "\r\n", false)) << size;
  }
}

// Groups in which every value of twelve bits stands in both halves, so that every pair of
// characters the encoder can write is written once at least.
std::vector<BYTE> EveryTwelveBits() {
  std::vector<BYTE> bytes;
  for (unsigned bits = 0; bits < 4096; ++bits) {
    const unsigned group = (bits << 12) | (4095 - bits);
    bytes.insert(bytes.end(), {static_cast<BYTE>(group >> 16), static_cast<BYTE>(group >> 8), static_cast<BYTE>(group)});
  }
  return bytes;
}

TEST(WriteBase64, GMimeDecodesTheLinesBack) {
  for (const std::vector<BYTE>& bytes : {Pattern(12345), EveryTwelveBits()}) {
    for (const std::string& text : {WriteStream(ByteStream::Make(bytes).get(), "\r\n "), WriteBuffer(bytes, "\n")}) {
      const auto decoded = encoding_test::GMimeDecodeBase64(text);
      if (!decoded) TESSALY_SKIP_OR_FAIL() << "GMime is not installed";
      EXPECT_EQ(*decoded, std::string(bytes.begin(), bytes.end()));
    }
  }
}

TEST(WriteBase64Stream, ReadsFromTheStartIn5700BytePieces) {
  const std::vector<BYTE> bytes = Pattern(12000);
  auto stream = ByteStream::Make(bytes);
  BYTE skip[100];
  ULONG got = 0;
  stream->Read(skip, sizeof skip, &got);
  const std::string text = WriteStream(stream.get(), "\n");
  EXPECT_EQ(text, ExpectedLines(bytes, "\n", true));
  ASSERT_GE(stream->ReadSizes().size(), 2u);
  EXPECT_EQ(stream->ReadSizes()[1], 5700u);
}

// A provider answering in small pieces must not put a padded short line in the middle.
TEST(WriteBase64Stream, ShortReadsGiveTheSameLines) {
  const std::vector<BYTE> bytes = Pattern(12000);
  auto stream = ByteStream::Make(bytes);
  stream->LimitReadsTo(1000);
  EXPECT_EQ(WriteStream(stream.get(), "\n"), ExpectedLines(bytes, "\n", true));
}

TEST(WriteBase64Stream, FailuresEndTheText) {
  const std::vector<BYTE> bytes = Pattern(12000);
  auto noSeek = ByteStream::Make(bytes);
  noSeek->FailSeek();
  EXPECT_EQ(WriteStream(noSeek.get(), "\n"), "");
  EXPECT_EQ(WriteStream(nullptr, "\n"), "");

  auto failsLater = ByteStream::Make(bytes);
  failsLater->FailReadsAfter(1);
  const std::vector<BYTE> first(bytes.begin(), bytes.begin() + 5700);
  EXPECT_EQ(WriteStream(failsLater.get(), "\n"), ExpectedLines(first, "\n", true));

  auto failsFirst = ByteStream::Make(bytes);
  failsFirst->FailReadsAfter(0);
  EXPECT_EQ(WriteStream(failsFirst.get(), "\n"), "");
}

TEST(WriteBase64BE, WritesEveryCharacterAsUtf16BE) {
  for (std::size_t size : {0u, 57u, 58u, 6000u}) {
    const std::vector<BYTE> bytes = Pattern(size);
    std::ostringstream stream;
    WriteBase64StreamBE(ByteStream::Make(bytes).get(), stream, u"\r ");
    EXPECT_EQ(stream.str(), encoding_test::Utf16BE(encoding_test::FromUtf8(ExpectedLines(bytes, "\r ", true))));
    std::ostringstream buffer;
    WriteBase64BufferBE(bytes.data(), static_cast<std::int32_t>(size), buffer, u"\r ");
    EXPECT_EQ(buffer.str(), encoding_test::Utf16BE(encoding_test::FromUtf8(ExpectedLines(bytes, "\r ", false))));
  }
}

}  // namespace
}  // namespace Morwick
