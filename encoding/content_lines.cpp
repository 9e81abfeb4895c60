#include "encoding/content_lines.h"

#include <algorithm>
#include <climits>

#include "encoding/code_page_text.h"
#include "encoding/stream_pieces.h"
#include "encoding/utf8_text.h"
#include "platform/win32/win32_text.h"

namespace Morwick {

namespace {

// Text goes into the pending line in slices, so that measuring it stays cheap however long
// the value (a note of many pages) is.
constexpr std::size_t kSliceUnits = 64;

bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool AllAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
}

// A cut before `at` that would part a surrogate pair moves one unit back.
std::size_t CharacterBoundary(std::u16string_view text, std::size_t at) {
  if (at > 0 && at < text.size() && encoding_detail::IsHighSurrogate(text[at - 1]) && IsLowSurrogate(text[at]))
    return at - 1;
  return at;
}

}  // namespace

bool RepresentableIn(UINT codePage, std::u16string_view text) {
  if (codePage == CP_UTF8 || codePage == kUtf16BECodePage || text.empty() || AllAscii(text)) return true;
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return false;
  const int units = static_cast<int>(text.size());
  BOOL usedDefault = FALSE;
  int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), units, nullptr, 0, nullptr, &usedDefault);
  // Code pages that take no flags (the ISO-2022 family) are asked again without them.
  if (size <= 0) size = WideCharToMultiByte(codePage, 0, text.data(), units, nullptr, 0, nullptr, &usedDefault);
  return size > 0 && usedDefault == FALSE;
}

ContentLineWriter::ContentLineWriter(std::ostream& out, UINT codePage) : _chunks(out), _codePage(codePage) {}

ContentLineWriter::~ContentLineWriter() { Flush(); }

void ContentLineWriter::Append(std::u16string_view text) {
  if (_codePage == CP_UTF8) {
    AppendAsUtf8(text);
    return;
  }
  while (!text.empty()) {
    const std::size_t take = CharacterBoundary(text, std::min(text.size(), kSliceUnits));
    _pending.append(text.substr(0, take));
    text.remove_prefix(take);
    WriteFullLines();
  }
}

void ContentLineWriter::AppendAscii(std::string_view text) {
  if (_codePage == CP_UTF8) {
    AppendUtf8(text);
    return;
  }
  std::u16string wide(text.begin(), text.end());
  Append(wide);
}

void ContentLineWriter::AppendUtf8(std::string_view text) {
  if (_codePage != CP_UTF8) {
    Append(Utf16FromUtf8(text));
    return;
  }
  WritePending();
  WriteUtf8(text);
}

// A UTF-8 file takes the text converted once and folds its octets character by character;
// measuring prefixes by converting them, as the other encodings must, costs many times more.
// A surrogate pair parted between two calls is still one character: a high surrogate at the
// end waits for the next text.
void ContentLineWriter::AppendAsUtf8(std::u16string_view text) {
  std::u16string joined;
  if (!_pending.empty()) {
    joined.assign(_pending).append(text);
    _pending.clear();
    text = joined;
  }
  if (!text.empty() && encoding_detail::IsHighSurrogate(text.back())) {
    _pending.assign(1, text.back());
    text.remove_suffix(1);
  }
  if (text.empty()) return;
  encoding_detail::NarrowText converted;
  const std::size_t size = encoding_detail::ConvertToCodePage(CP_UTF8, text.data(), text.size(), converted);
  WriteUtf8(std::string_view(converted.data(), size));
}

void ContentLineWriter::WriteUtf8(std::string_view text) {
  std::size_t written = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = std::min(Utf8SequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
    if (_written + length > kContentLineOctets) {
      _chunks.Write(text.data() + written, at - written);
      written = at;
      Fold();
    }
    _written += length;
    at += length;
  }
  _chunks.Write(text.data() + written, text.size() - written);
}

void ContentLineWriter::EndLine() {
  WriteFullLines();
  Emit(_pending);
  _pending.clear();
  EmitAscii("\r\n");
  _continuation = false;
  _written = 0;
}

void ContentLineWriter::Flush() {
  WritePending();
  _chunks.Flush();
}

// A continuation line starts with its blank, which counts against the limit.
void ContentLineWriter::WriteFullLines() {
  for (;;) {
    const std::size_t room = kContentLineOctets - std::min(_written, kContentLineOctets);
    if (Octets(_pending) <= room) return;
    std::size_t fits = FittingPrefix(room);
    // A line that holds nothing yet takes one character whatever its size, so that the text
    // always moves on.
    if (fits == 0 && !LineHoldsText()) fits = encoding_detail::IsHighSurrogate(_pending[0]) ? 2 : 1;
    Emit(std::u16string_view(_pending).substr(0, fits));
    _pending.erase(0, fits);
    Fold();
  }
}

// The pending text fits the line once WriteFullLines is done with it.
void ContentLineWriter::WritePending() {
  WriteFullLines();
  Emit(_pending);
  _written += Octets(_pending);
  _pending.clear();
}

void ContentLineWriter::Fold() {
  EmitAscii("\r\n ");
  _continuation = true;
  _written = Octets(u" ");
}

bool ContentLineWriter::LineHoldsText() const { return _written > (_continuation ? Octets(u" ") : 0); }

std::size_t ContentLineWriter::Octets(std::u16string_view text) const {
  if (_codePage == kUtf16BECodePage) return text.size() * 2;
  // Every code page a card is written in keeps ASCII as it is.
  if (AllAscii(text)) return text.size();
  if (_codePage == CP_UTF8) return Utf8Size(text);
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return SIZE_MAX;
  const int size =
      WideCharToMultiByte(_codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  return size > 0 ? static_cast<std::size_t>(size) : text.size();
}

// The most whole characters at the start of the pending text that fit `budget` octets.
std::size_t ContentLineWriter::FittingPrefix(std::size_t budget) const {
  const std::u16string_view pending(_pending);
  std::size_t low = 0;
  std::size_t high = pending.size();
  while (low < high) {
    const std::size_t middle = low + (high - low + 1) / 2;
    if (Octets(pending.substr(0, middle)) <= budget)
      low = middle;
    else
      high = middle - 1;
  }
  return CharacterBoundary(pending, low);
}

void ContentLineWriter::Emit(std::u16string_view text) {
  if (text.empty()) return;
  if (_codePage == kUtf16BECodePage) {
    _chunks.WriteBE(text.data(), text.size());
    return;
  }
  encoding_detail::NarrowText converted;
  const std::size_t size = encoding_detail::ConvertToCodePage(_codePage, text.data(), text.size(), converted);
  _chunks.Write(converted.data(), size);
}

void ContentLineWriter::EmitAscii(std::string_view text) {
  if (_codePage == kUtf16BECodePage)
    _chunks.WriteAsciiBE(text.data(), text.size());
  else
    _chunks.Write(text.data(), text.size());
}

void WriteContentLines(std::u16string_view text, ContentLineWriter& lines) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(u"\r\n"), text.size());
    if (end > 0) {
      lines.Append(text.substr(0, end));
      lines.EndLine();
    }
    text.remove_prefix(std::min(end + 2, text.size()));
  }
}

ContentLineStream::Buffer::int_type ContentLineStream::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char one = traits_type::to_char_type(c);
  _lines.AppendAscii(std::string_view(&one, 1));
  return c;
}

std::streamsize ContentLineStream::Buffer::xsputn(const char* data, std::streamsize size) {
  if (size > 0) _lines.AppendAscii(std::string_view(data, static_cast<std::size_t>(size)));
  return size;
}

}  // namespace Morwick
