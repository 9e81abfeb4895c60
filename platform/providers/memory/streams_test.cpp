// Property streams: pieces, seeks, conversions, and values far larger than memory needs to be.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "platform/providers/memory/memory_store.h"
#include "platform/providers/memory/memory_testutil.h"

namespace Morwick::platform::memory {
namespace {

using testing::OpenStream;
using testing::ReadStream;

// The property id of PR_HTML with an 8-bit text type, to ask for the stored binary value as text.
constexpr ULONG kHtmlAsText = PROP_TAG(PT_STRING8, 0x1013);

LARGE_INTEGER Offset(std::int64_t value) {
  LARGE_INTEGER offset;
  offset.QuadPart = value;
  return offset;
}

// A seek of 0 from the current position reports the position without moving it.
std::uint64_t Position(IStream* stream) {
  ULARGE_INTEGER position{};
  EXPECT_EQ(stream->Seek(Offset(0), STREAM_SEEK_CUR, &position), S_OK);
  return position.QuadPart;
}

// Cuts the buffer to the count that Read reports, so a result shorter than `count` means the end
// of the value was reached.
Bytes ReadAt(IStream* stream, std::uint64_t offset, ULONG count) {
  EXPECT_EQ(stream->Seek(Offset(static_cast<std::int64_t>(offset)), STREAM_SEEK_SET, nullptr), S_OK);
  Bytes piece(count);
  ULONG read = 0;
  EXPECT_EQ(stream->Read(piece.data(), count, &read), S_OK);
  piece.resize(read);
  return piece;
}

// On Linux ru_maxrss is in KiB. It is a high-water mark that does not fall, so the difference of
// two readings shows how far the peak rose, not what is in use now.
long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class Streams : public ::testing::Test {
 protected:
  // message_ refers into the store, so store_ has to be declared, and thus initialized, before it.
  std::shared_ptr<Store> store_ = Store::Create(u"Mailbox");
  Message& message_ = store_->Root().AddMessage();
};

TEST_F(Streams, ReadsInPiecesAndZeroBytesAtTheEnd) {
  Bytes data(1000);
  // 7 is odd, so the byte values repeat only every 256 bytes, and a piece of 333 bytes copied from
  // the wrong offset would show.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
  message_.Set(PR_RTF_COMPRESSED, data);
  auto stream = OpenStream(message_.Open().get(), PR_RTF_COMPRESSED);
  ASSERT_TRUE(stream);
  // 1000 is not a multiple of 333: three full pieces cover 999 bytes and the last holds a single
  // one.
  const auto whole = ReadStream(stream.get(), 333);
  EXPECT_EQ(whole.hr, S_OK);
  EXPECT_EQ(whole.bytes, data);
  BYTE more[8];
  // Starts at 99 so that the 0 expected below must have been written by Read.
  ULONG read = 99;
  EXPECT_EQ(stream->Read(more, sizeof more, &read), S_OK);
  EXPECT_EQ(read, 0u);
}

TEST_F(Streams, SeeksFromEveryOrigin) {
  message_.Set(PR_RTF_COMPRESSED, Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  auto stream = OpenStream(message_.Open().get(), PR_RTF_COMPRESSED);
  ULARGE_INTEGER at{};
  ASSERT_EQ(stream->Seek(Offset(4), STREAM_SEEK_SET, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 4u);
  // Each step starts from a known place: 4 - 1 is 3 from the current position, and 10 - 2 is 8
  // from the end.
  ASSERT_EQ(stream->Seek(Offset(-1), STREAM_SEEK_CUR, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 3u);
  ASSERT_EQ(stream->Seek(Offset(-2), STREAM_SEEK_END, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 8u);
  // Five bytes are asked for at offset 8 of ten, so two come back and the position ends at 10.
  EXPECT_EQ(ReadAt(stream.get(), 8, 5), (Bytes{8, 9}));
  // Before the start is refused and leaves the position; past the end reads nothing.
  EXPECT_EQ(stream->Seek(Offset(-11), STREAM_SEEK_END, nullptr), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(Position(stream.get()), 10u);
  EXPECT_EQ(stream->Seek(Offset(0), 7, nullptr), STG_E_INVALIDFUNCTION);
  // Seeking to 50 succeeds, which ReadAt itself checks; only the read there is empty.
  EXPECT_TRUE(ReadAt(stream.get(), 50, 4).empty());
  EXPECT_EQ(stream->Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
}

TEST_F(Streams, TextStreamsAreUtf16WithoutTerminatorAndConvertBetweenWidths) {
  // The body is stored wide and the subject as 8-bit text in code page 1252, where 0xE9 is U+00E9.
  // Opening each in the other width therefore has to convert in both directions.
  message_.Set(PR_BODY_W, u"Hi\u00e9").SetString8(CHANGE_PROP_TYPE(PR_SUBJECT_W, PT_STRING8), "caf\xe9", 1252);
  auto body = OpenStream(message_.Open().get(), PR_BODY_W);
  EXPECT_EQ(ReadStream(body.get()).bytes, (Bytes{'H', 0, 'i', 0, 0xe9, 0}));
  auto subject = OpenStream(message_.Open().get(), PR_SUBJECT_W);
  ASSERT_TRUE(subject);
  EXPECT_EQ(ReadStream(subject.get()).bytes, (Bytes{'c', 0, 'a', 0, 'f', 0, 0xe9, 0}));
  auto narrow = OpenStream(message_.Open().get(), PR_BODY_A);
  ASSERT_TRUE(narrow);
  EXPECT_EQ(ReadStream(narrow.get()).bytes, (Bytes{'H', 'i', 0xe9}));
}

// The mail writer opens PR_HTML, stored binary, as 8-bit text: the same bytes.
TEST_F(Streams, BinaryHtmlOpensAsEightBitText) {
  message_.Set(PR_HTML, Bytes{'<', 'b', '>'});
  auto html = OpenStream(message_.Open().get(), kHtmlAsText);
  ASSERT_TRUE(html);
  EXPECT_EQ(ReadStream(html.get()).bytes, (Bytes{'<', 'b', '>'}));
}

TEST_F(Streams, WhatCannotBeAStreamIsRefused) {
  // Sets up different reasons for refusal: the body is not set at all, the sender name is set but
  // dropped by a fault, and the flags are a number, which has no stream form.
  message_.Set(PR_MESSAGE_FLAGS, 1).Set(PR_SENDER_NAME_W, u"Ann");
  message_.Faults().DropProperty(PR_SENDER_NAME_W);
  ComPtr<IMessage> opened = message_.Open();
  HRESULT hr = S_OK;
  EXPECT_FALSE(OpenStream(opened.get(), PR_BODY_W, &hr));
  EXPECT_EQ(hr, MAPI_E_NOT_FOUND);
  EXPECT_FALSE(OpenStream(opened.get(), PR_SENDER_NAME_W, &hr));
  EXPECT_EQ(hr, MAPI_E_NOT_FOUND);
  EXPECT_FALSE(OpenStream(opened.get(), PR_MESSAGE_FLAGS, &hr));
  EXPECT_EQ(hr, MAPI_E_INTERFACE_NOT_SUPPORTED);
  LPUNKNOWN unknown = nullptr;
  // The subject is not set on this message, yet neither code is MAPI_E_NOT_FOUND: the write flags
  // and the missing interface id are refused ahead of the lookup.
  EXPECT_EQ(opened->OpenProperty(PR_SUBJECT_W, &IID_IStream, 0, MAPI_CREATE | MAPI_MODIFY, &unknown), MAPI_E_NO_ACCESS);
  EXPECT_EQ(opened->OpenProperty(PR_SUBJECT_W, nullptr, 0, 0, &unknown), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(unknown, nullptr);
}

TEST_F(Streams, StreamFaultsFailOpeningSeekingAndLaterReads) {
  message_.SetStream(PR_BODY_W, PatternSource({'a', 0}, 10000));
  ComPtr<IMessage> opened = message_.Open();
  // The count of 1 makes only the next opening fail; the openings further down get through.
  message_.StreamFaults(PR_BODY_W).FailCall("Open", MAPI_E_NO_ACCESS, 1);
  HRESULT hr = S_OK;
  EXPECT_FALSE(OpenStream(opened.get(), PR_BODY_W, &hr));
  EXPECT_EQ(hr, MAPI_E_NO_ACCESS);

  // The last argument lets one call pass first. The first read delivers 4096 bytes and the next
  // one fails, so the helper returns both the error and that first piece.
  message_.StreamFaults(PR_BODY_W).FailCall("Read", STG_E_READFAULT, -1, 1);
  auto reading = OpenStream(opened.get(), PR_BODY_W);
  const auto partial = ReadStream(reading.get(), 4096);
  EXPECT_EQ(partial.hr, STG_E_READFAULT);
  EXPECT_EQ(partial.bytes.size(), 4096u);

  // Without clearing, the read fault would still be armed for the next stream and could hide which
  // call failed.
  message_.StreamFaults(PR_BODY_W).Clear();
  message_.StreamFaults(PR_BODY_W).FailCall("Seek", STG_E_SEEKERROR);
  auto seeking = OpenStream(opened.get(), PR_BODY_W);
  EXPECT_EQ(ReadStream(seeking.get()).hr, STG_E_SEEKERROR);

  // This fault belongs to the message, not to the stream of one property, so the call fails with
  // the message's own code.
  message_.Faults().FailCall("OpenProperty", MAPI_E_NOT_FOUND);
  EXPECT_FALSE(OpenStream(opened.get(), PR_BODY_W, &hr));
  EXPECT_EQ(hr, MAPI_E_NOT_FOUND);
}

// A 64 MiB body read through without holding it: spot checks, and memory that did not grow.
TEST_F(Streams, GeneratedValueIsReadWithoutHoldingIt) {
  constexpr std::uint64_t kSize = 64ull << 20;
  // The low byte of offset * 131 repeats every 256 bytes, so alone it could not tell one 64 KiB
  // block from another. The shifted term changes with each block: offset 0 gives 0 and offset
  // 65536 gives 1.
  const auto byteAt = [](std::uint64_t offset) { return static_cast<BYTE>((offset * 131) ^ (offset >> 16)); };
  message_.SetStream(PR_BODY_W, GeneratedSource(kSize, [&](std::uint64_t offset, BYTE* out, std::size_t count) {
                       for (std::size_t i = 0; i < count; ++i) out[i] = byteAt(offset + i);
                     }));
  const long before = PeakResidentKiB();
  auto stream = OpenStream(message_.Open().get(), PR_BODY_W);
  ASSERT_TRUE(stream);
  Bytes piece(64 * 1024);
  std::uint64_t total = 0;
  std::vector<std::pair<std::uint64_t, BYTE>> seen;
  // The offsets sit where a slip would show: the start, both sides of the first 64 KiB boundary,
  // just past the middle, and the last byte.
  const std::uint64_t checks[] = {0, 1, 65535, 65536, kSize / 2 + 3, kSize - 1};
  for (;;) {
    ULONG read = 0;
    ASSERT_EQ(stream->Read(piece.data(), static_cast<ULONG>(piece.size()), &read), S_OK);
    if (read == 0) break;
    // `total` is still the offset of this piece's first byte, so offset 65536 is found at index 0
    // of the second piece.
    for (std::uint64_t at : checks)
      if (at >= total && at < total + read) seen.emplace_back(at, piece[at - total]);
    total += read;
  }
  EXPECT_EQ(total, kSize);
  // Equal counts show that no checked offset was skipped or delivered twice; without this the loop
  // below could pass on an empty list.
  ASSERT_EQ(seen.size(), std::size(checks));
  for (const auto& [at, value] : seen) EXPECT_EQ(value, byteAt(at)) << "offset " << at;
  EXPECT_EQ(ReadAt(stream.get(), kSize - 2, 10), (Bytes{byteAt(kSize - 2), byteAt(kSize - 1)}));
  // The limit is 32 MiB, half the value's size, which leaves room for the 64 KiB buffer and other
  // allocations but not for a full copy.
  EXPECT_LT(PeakResidentKiB() - before, 32 * 1024) << "the stream held the value";
  // Its size counts in the message size without reading it.
  EXPECT_GE(testing::GetProps(message_.Open().get(), {PR_MESSAGE_SIZE})[0].Value.l, static_cast<LONG>(kSize));
}

}  // namespace
}  // namespace Morwick::platform::memory
