// The encoders run on every line of every exported item: these measure them on the sizes the
// writers see (a property value, a body of some hundred kilobytes, an attachment of megabytes).
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "encoding/base64.h"
#include "encoding/content_lines.h"
#include "encoding/header_word.h"
#include "encoding/line_folding.h"
#include "encoding/quoted_printable.h"
#include "encoding/text_escape.h"
#include "encoding/utf8_text.h"
#include "platform/mapi/unknown_impl.h"

namespace {

class MemoryStream : public Morwick::platform::UnknownImpl<IStream> {
 public:
  explicit MemoryStream(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}
  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    const std::size_t take = std::min<std::size_t>(cb, bytes_.size() - position_);
    std::copy_n(bytes_.data() + position_, take, static_cast<BYTE*>(pv));
    position_ += take;
    *pcbRead = static_cast<ULONG>(take);
    return S_OK;
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD, ULARGE_INTEGER*) override {
    position_ = static_cast<std::size_t>(move.QuadPart);
    return S_OK;
  }

 protected:
  bool Answers(REFIID) const override { return true; }

 private:
  std::vector<BYTE> bytes_;
  std::size_t position_ = 0;
};

std::u16string MixedText(std::size_t units) {
  const std::u16string piece = u"Meeting notes, agenda; caf\u00E9 \u65E5\u672C\u8A9E\r\n";
  std::u16string text;
  while (text.size() < units) text += piece;
  text.resize(units);
  return text;
}

std::vector<BYTE> Utf16Bytes(const std::u16string& text) {
  std::vector<BYTE> bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  return bytes;
}

void BM_WriteBase64Stream(benchmark::State& state) {
  std::vector<BYTE> bytes(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 31);
  Morwick::platform::ComPtr<MemoryStream> stream(new MemoryStream(bytes));
  std::ostringstream out;
  for (auto _ : state) {
    out.str({});
    Morwick::WriteBase64Stream(stream.get(), out, "\n");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteBase64Stream)->Arg(4 << 20);

void BM_WriteQuotedPrintableStream(benchmark::State& state, UINT codePage) {
  const std::vector<BYTE> bytes = Utf16Bytes(MixedText(static_cast<std::size_t>(state.range(0))));
  Morwick::platform::ComPtr<MemoryStream> stream(new MemoryStream(bytes));
  std::ostringstream out;
  for (auto _ : state) {
    out.str({});
    Morwick::WriteQuotedPrintableStream(stream.get(), codePage, out);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK_CAPTURE(BM_WriteQuotedPrintableStream, utf8, 65001)->Arg(256 << 10);
BENCHMARK_CAPTURE(BM_WriteQuotedPrintableStream, shift_jis, 932)->Arg(256 << 10);

void BM_WriteFoldedTextStream(benchmark::State& state) {
  const std::vector<BYTE> bytes = Utf16Bytes(MixedText(static_cast<std::size_t>(state.range(0))));
  Morwick::platform::ComPtr<MemoryStream> stream(new MemoryStream(bytes));
  std::ostringstream out;
  for (auto _ : state) {
    out.str({});
    Morwick::WriteFoldedTextStream(stream.get(), out);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_WriteFoldedTextStream)->Arg(256 << 10);

// A note of some hundred kilobytes as one content line, folded in the card's encoding: UTF-8,
// a double-byte code page and the stateful ISO-2022-JP, whose lines are measured by converting.
void BM_ContentLineWriter(benchmark::State& state, UINT codePage) {
  std::u16string text = MixedText(static_cast<std::size_t>(state.range(0)));
  std::u16string escaped;
  Morwick::AppendEscapedText(escaped, text, true);
  std::ostringstream out;
  for (auto _ : state) {
    out.str({});
    Morwick::ContentLineWriter lines(out, codePage);
    lines.AppendAscii("NOTE:");
    lines.Append(escaped);
    lines.EndLine();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}
BENCHMARK_CAPTURE(BM_ContentLineWriter, utf8, 65001)->Arg(128 << 10);
BENCHMARK_CAPTURE(BM_ContentLineWriter, utf16be, 1201)->Arg(128 << 10);
BENCHMARK_CAPTURE(BM_ContentLineWriter, shift_jis, 932)->Arg(128 << 10);
BENCHMARK_CAPTURE(BM_ContentLineWriter, iso_2022_jp, 50220)->Arg(128 << 10);

// The same note as calendar text: UTF-8 that arrives in the pieces a body stream is read in,
// each line with its line break in front.
void BM_ContentLineWriterUtf8(benchmark::State& state) {
  std::u16string escaped;
  Morwick::AppendEscapedText(escaped, MixedText(static_cast<std::size_t>(state.range(0))), true);
  const std::string text = Morwick::Utf8FromUtf16(escaped);
  constexpr std::size_t kPiece = 256;
  std::ostringstream out;
  for (auto _ : state) {
    out.str({});
    Morwick::ContentLineWriter lines(out, CP_UTF8);
    lines.EndLine();
    lines.AppendUtf8("DESCRIPTION:");
    for (std::size_t at = 0; at < text.size(); at += kPiece)
      lines.AppendUtf8(std::string_view(text).substr(at, kPiece));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ContentLineWriterUtf8)->Arg(128 << 10);

void BM_AppendFoldedText(benchmark::State& state) {
  const std::u16string text = MixedText(60);
  std::string out;
  for (auto _ : state) {
    out.clear();
    Morwick::AppendFoldedText(text.c_str(), out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_AppendFoldedText);

void BM_AppendPropText(benchmark::State& state, UINT codePage) {
  const std::u16string text = MixedText(60);
  SPropValue value{};
  value.ulPropTag = PROP_TAG(PT_UNICODE, 0x3001);
  value.Value.lpszW = const_cast<char16_t*>(text.c_str());
  std::string out;
  for (auto _ : state) {
    out.clear();
    Morwick::AppendPropText(out, &value, 0, codePage, true);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK_CAPTURE(BM_AppendPropText, utf8, 65001);
BENCHMARK_CAPTURE(BM_AppendPropText, shift_jis, 932);

void BM_EncodeHeaderWord(benchmark::State& state) {
  const std::u16string ascii = u"Quarterly report for the northern region";
  const std::u16string accented = u"Jahresbericht f\u00FCr die n\u00F6rdliche Region";
  std::string out;
  for (auto _ : state) {
    out.clear();
    Morwick::EncodeHeaderWord(ascii.c_str(), true, out);
    Morwick::EncodeHeaderWord(accented.c_str(), false, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_EncodeHeaderWord);

}  // namespace
