// UTF-8 and UTF-16 without ICU. Malformed UTF-8 is replaced one maximal ill-formed part at a
// time, as Unicode recommends and as Windows does.
#include <cstdint>

#include "platform/win32/text_codecs.h"

namespace Morwick::platform::text {
namespace {

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

bool PutUtf8(char32_t cp, ByteOutput& out) {
  char bytes[4];
  std::size_t n = 0;
  if (cp < 0x80) {
    bytes[n++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    bytes[n++] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    bytes[n++] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    bytes[n++] = static_cast<char>(0xF0 | (cp >> 18));
    bytes[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out.Append(bytes, n);
}

bool PutUtf16(char32_t cp, UnitOutput& out) {
  if (cp < 0x10000) return out.Put(static_cast<char16_t>(cp));
  cp -= 0x10000;
  return out.Put(static_cast<char16_t>(0xD800 | (cp >> 10))) && out.Put(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
}

// The lead byte's sequence length and the range its first continuation byte must fall in
// (which rules out overlong forms, surrogates and values above U+10FFFF); 0 when invalid.
struct LeadByte {
  int length;
  unsigned char low, high;
};

LeadByte ClassifyLead(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

template <class Unit>
std::size_t AsciiRun(const Unit* units, std::size_t from, std::size_t size) {
  std::size_t end = from;
  while (end < size && static_cast<std::uint32_t>(units[end]) < 0x80) ++end;
  return end - from;
}

}  // namespace

Outcome EncodeUtf8(std::u16string_view in, ByteOutput& out, EncodeOptions& options) {
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Mail text is mostly ASCII: copy such runs whole.
    if (const std::size_t run = AsciiRun(in.data(), i, in.size()); run > 0) {
      if (!out.AppendEach(in.data() + i, run)) return Outcome::kOverflow;
      i += run;
      if (i == in.size()) break;
    }
    const char16_t u = in[i];
    char32_t cp = u;
    if (IsHighSurrogate(u) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) {
      cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      if (options.failOnInvalid) return Outcome::kInvalidInput;
      cp = kReplacementChar;
    }
    if (!PutUtf8(cp, out)) return Outcome::kOverflow;
  }
  return Outcome::kOk;
}

Outcome DecodeUtf8(std::string_view in, UnitOutput& out, bool failOnInvalid) {
  std::size_t i = 0;
  while (i < in.size()) {
    if (const std::size_t run = AsciiRun(in.data(), i, in.size()); run > 0) {
      if (!out.AppendEach(in.data() + i, run)) return Outcome::kOverflow;
      i += run;
      continue;
    }
    const auto b = static_cast<unsigned char>(in[i]);
    const LeadByte lead = ClassifyLead(b);
    char32_t cp = lead.length == 2 ? (b & 0x1F) : lead.length == 3 ? (b & 0x0F) : (b & 0x07);
    std::size_t taken = 1;
    bool complete = lead.length != 0;
    for (int k = 1; complete && k < lead.length; ++k) {
      if (i + taken >= in.size()) {
        complete = false;
        break;
      }
      const auto c = static_cast<unsigned char>(in[i + taken]);
      const bool fits = k == 1 ? (c >= lead.low && c <= lead.high) : (c >= 0x80 && c <= 0xBF);
      if (!fits) {
        complete = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
      ++taken;
    }
    if (!complete) {
      if (failOnInvalid) return Outcome::kInvalidInput;
      cp = kReplacementChar;
    }
    if (!PutUtf16(cp, out)) return Outcome::kOverflow;
    i += taken;
  }
  return Outcome::kOk;
}

Outcome EncodeUtf16(std::u16string_view in, ByteOutput& out, bool bigEndian) {
  for (const char16_t u : in) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    const char pair[2] = {bigEndian ? hi : lo, bigEndian ? lo : hi};
    if (!out.Append(pair, 2)) return Outcome::kOverflow;
  }
  return Outcome::kOk;
}

// Byte-order text is passed through unit by unit; only a dangling odd byte is malformed.
Outcome DecodeUtf16(std::string_view in, UnitOutput& out, bool bigEndian, bool failOnInvalid) {
  const std::size_t whole = in.size() / 2 * 2;
  for (std::size_t i = 0; i < whole; i += 2) {
    const auto a = static_cast<unsigned char>(in[i]);
    const auto b = static_cast<unsigned char>(in[i + 1]);
    const auto u = static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    if (!out.Put(u)) return Outcome::kOverflow;
  }
  if (whole != in.size()) {
    if (failOnInvalid) return Outcome::kInvalidInput;
    if (!out.Put(kReplacementChar)) return Outcome::kOverflow;
  }
  return Outcome::kOk;
}

}  // namespace Morwick::platform::text
