// The mail writer on the messages that decide how long a large mbox export takes: one with a
// 64 MiB attachment and one with a 16 MiB plain-text body, both in mbox style. Beside them a
// plain Base64 encode of the same bytes shows the limit the writer is measured against.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>
#include <string>

#include "encoding/base64.h"
#include "platform/mapi/mapi.h"
#include "platform/providers/memory/memory_store.h"
#include "writers/mime/mime_mail_writer.h"

namespace {

namespace memory = Morwick::platform::memory;
using Morwick::platform::Bytes;

constexpr std::uint64_t kAttachmentBytes = 64ull << 20;
constexpr std::uint64_t kBodyChars = 16ull << 20;

// Counts what is written and keeps none of it, so that only the writer is measured.
class CountingBuffer : public std::streambuf {
 public:
  std::uint64_t Count() const { return count_; }

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count_ += static_cast<std::uint64_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) ++count_;
    return traits_type::not_eof(c);
  }

 private:
  std::uint64_t count_ = 0;
};

Bytes ScrambledBytes(std::size_t size) {
  Bytes bytes(size);
  std::uint32_t state = 12345;
  for (BYTE& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<BYTE>(state >> 24);
  }
  return bytes;
}

// Mail text as UTF-16LE, with a "From " line now and then for the filter to quote.
Bytes BodyLines() {
  const std::u16string lines =
      u"Dear all, the figures for the third quarter are attached; please check them.\r\n"
      u"From the regional offices we expect the remaining numbers by Friday.\r\n"
      u"> quoted text from an earlier message, with a line break at the end\r\n"
      u"Caf\u00e9 \u00e0 la gare, 5 \u20ac, r\u00e9union demain.\r\n";
  Bytes bytes;
  for (char16_t unit : lines) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  return bytes;
}

void WriteMessages(benchmark::State& state, memory::Message& message, std::uint64_t sourceBytes) {
  const auto opened = message.Open();
  CountingBuffer counter;
  std::ostream out(&counter);
  for (auto _ : state) {
    Morwick::MIMEMailWriter writer(true, true);
    writer.WriteMail(out, opened.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sourceBytes));
  state.counters["output_bytes"] = static_cast<double>(counter.Count()) / static_cast<double>(state.iterations());
}

void BM_MboxAttachment64MiB(benchmark::State& state) {
  auto store = memory::Store::Create(u"Bench");
  memory::Message& message = store->Root().AddMessage().Set(PR_SUBJECT_W, u"Quarterly figures");
  message.SetStream(PR_BODY_W, memory::TextSource(u"See the attachment.\r\n"));
  memory::Attachment& attachment = message.AddAttachment();
  attachment.Set(PR_ATTACH_LONG_FILENAME_W, u"figures.bin");
  attachment.SetDataStream(memory::PatternSource(ScrambledBytes(1 << 20), kAttachmentBytes));
  WriteMessages(state, message, kAttachmentBytes);
}
BENCHMARK(BM_MboxAttachment64MiB)->Unit(benchmark::kMillisecond);

void BM_MboxPlainBody16MiB(benchmark::State& state) {
  auto store = memory::Store::Create(u"Bench");
  memory::Message& message = store->Root().AddMessage().Set(PR_SUBJECT_W, u"Long report");
  message.SetStream(PR_BODY_W, memory::PatternSource(BodyLines(), kBodyChars * 2));
  WriteMessages(state, message, kBodyChars);
}
BENCHMARK(BM_MboxPlainBody16MiB)->Unit(benchmark::kMillisecond);

// The limit: Base64 lines of the same bytes with nothing around them.
void Base64Of(benchmark::State& state, const Bytes& bytes) {
  CountingBuffer counter;
  std::ostream out(&counter);
  for (auto _ : state)
    Morwick::WriteBase64Buffer(bytes.data(), static_cast<std::int32_t>(bytes.size()), out, "\n");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Base64Plain64MiB(benchmark::State& state) {
  const Bytes bytes = memory::ReadWhole(*memory::PatternSource(ScrambledBytes(1 << 20), kAttachmentBytes));
  Base64Of(state, bytes);
}
BENCHMARK(BM_Base64Plain64MiB)->Unit(benchmark::kMillisecond);

void BM_Base64Plain16MiB(benchmark::State& state) {
  Base64Of(state, memory::ReadWhole(*memory::PatternSource(ScrambledBytes(1 << 20), kBodyChars)));
}
BENCHMARK(BM_Base64Plain16MiB)->Unit(benchmark::kMillisecond);

}  // namespace
