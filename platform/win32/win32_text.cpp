// WideCharToMultiByte and MultiByteToWideChar by the Win32 contract: -1 counts to the
// terminator and includes it, an output size of 0 asks for the size needed, a short buffer
// fails with ERROR_INSUFFICIENT_BUFFER.
#include "platform/win32/win32_text.h"

#include <climits>
#include <cstring>
#include <string>

#include "platform/win32/code_page_table.h"
#include "platform/win32/text_codecs.h"

namespace text = Morwick::platform::text;

namespace {

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

int Finish(text::Outcome outcome, std::size_t size) {
  switch (outcome) {
    case text::Outcome::kOk:
      if (size > static_cast<std::size_t>(INT_MAX)) return Fail(ERROR_INSUFFICIENT_BUFFER);
      return static_cast<int>(size);
    case text::Outcome::kOverflow:
      return Fail(ERROR_INSUFFICIENT_BUFFER);
    case text::Outcome::kInvalidInput:
      return Fail(ERROR_NO_UNICODE_TRANSLATION);
    case text::Outcome::kUnsupported:
      break;
  }
  return Fail(ERROR_INVALID_PARAMETER);
}

// A code page we can convert, or null.
const text::CodePageEntry* Supported(UINT codePage) {
  const text::CodePageEntry* entry = text::FindCodePage(codePage);
  if (entry == nullptr || entry->icuName == nullptr) return nullptr;
  return entry;
}

bool EncodeFlagsAllowed(UINT codePage, DWORD flags) {
  if (text::TakesNoFlags(codePage)) return flags == 0;
  if (codePage == CP_UTF8 || codePage == 54936) return (flags & ~WC_ERR_INVALID_CHARS) == 0;
  return (flags & ~(WC_ERR_INVALID_CHARS | WC_NO_BEST_FIT_CHARS)) == 0;
}

bool DecodeFlagsAllowed(UINT codePage, DWORD flags) {
  if (text::TakesNoFlags(codePage) || text::IsUnicodeCodePage(codePage) || codePage == 54936)
    return (flags & ~MB_ERR_INVALID_CHARS) == 0;
  return (flags & ~(MB_ERR_INVALID_CHARS | MB_PRECOMPOSED)) == 0;
}

// With -1 the text ends at its terminator, which is converted and counted too.
std::size_t WideLength(LPCWSTR s, int cch) {
  return cch == -1 ? std::char_traits<char16_t>::length(s) + 1 : static_cast<std::size_t>(cch);
}

std::size_t ByteLength(UINT codePage, LPCSTR s, int cb) {
  if (cb != -1) return static_cast<std::size_t>(cb);
  // The terminator of UTF-16 and UTF-32 bytes is a whole zero unit.
  const std::size_t unit = (codePage == 1200 || codePage == 1201) ? 2 : (codePage == 12000 || codePage == 12001) ? 4 : 1;
  std::size_t n = 0;
  for (;; n += unit) {
    bool zero = true;
    for (std::size_t k = 0; k < unit; ++k) zero = zero && s[n + k] == '\0';
    if (zero) return n + unit;
  }
}

text::Outcome Encode(const text::CodePageEntry& entry, std::u16string_view in, text::ByteOutput& out,
                     text::EncodeOptions& options) {
  switch (entry.codePage) {
    case CP_UTF8:
      return text::EncodeUtf8(in, out, options);
    case 1252:
      return text::EncodeWindows1252(in, out, options);
    case 1200:
      return text::EncodeUtf16(in, out, false);
    case 1201:
      return text::EncodeUtf16(in, out, true);
    case 50220:
    case 50221:
    case 50222:
      return text::EncodeIso2022Japanese(entry.codePage, in, out, options);
    default:
      return text::EncodeWithIcu(entry.icuName, in, out, options);
  }
}

text::Outcome Decode(const text::CodePageEntry& entry, std::string_view in, text::UnitOutput& out, bool failOnInvalid) {
  switch (entry.codePage) {
    case CP_UTF8:
      return text::DecodeUtf8(in, out, failOnInvalid);
    case 1252:
      return text::DecodeWindows1252(in, out);
    case 1200:
      return text::DecodeUtf16(in, out, false, failOnInvalid);
    case 1201:
      return text::DecodeUtf16(in, out, true, failOnInvalid);
    default:
      return text::DecodeWithIcu(entry.icuName, in, out, failOnInvalid);
  }
}

}  // namespace

UINT GetACP() { return CP_UTF8; }

BOOL IsValidCodePage(UINT CodePage) {
  const text::CodePageEntry* entry = Supported(CodePage);
  return entry != nullptr && text::IcuConverterOpens(entry->icuName);
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        BOOL* lpUsedDefaultChar) {
  CodePage = text::ResolveCodePage(CodePage);
  if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (lpMultiByteStr == nullptr && cbMultiByte != 0))
    return Fail(ERROR_INVALID_PARAMETER);
  const text::CodePageEntry* entry = Supported(CodePage);
  if (entry == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (!EncodeFlagsAllowed(CodePage, dwFlags)) return Fail(ERROR_INVALID_FLAGS);
  // Every character has a form in a Unicode encoding, so Windows refuses a default there.
  if (text::IsUnicodeCodePage(CodePage) && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr))
    return Fail(ERROR_INVALID_PARAMETER);

  text::EncodeOptions options;
  options.failOnInvalid = (dwFlags & WC_ERR_INVALID_CHARS) != 0;
  options.bestFit = (dwFlags & WC_NO_BEST_FIT_CHARS) == 0;
  options.defaultChar = text::IsUnicodeCodePage(CodePage) ? std::string_view()
                        : lpDefaultChar == nullptr       ? std::string_view("?")
                        : lpDefaultChar[0] == '\0' ? std::string_view(lpDefaultChar, 1)
                                                   : std::string_view(lpDefaultChar, strnlen(lpDefaultChar, 2));
  text::ByteOutput out(cbMultiByte == 0 ? nullptr : lpMultiByteStr, static_cast<std::size_t>(cbMultiByte));
  const text::Outcome outcome = Encode(*entry, {lpWideCharStr, WideLength(lpWideCharStr, cchWideChar)}, out, options);
  if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = options.usedDefaultChar ? TRUE : FALSE;
  return Finish(outcome, out.size());
}

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
  CodePage = text::ResolveCodePage(CodePage);
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (lpWideCharStr == nullptr && cchWideChar != 0))
    return Fail(ERROR_INVALID_PARAMETER);
  const text::CodePageEntry* entry = Supported(CodePage);
  if (entry == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (!DecodeFlagsAllowed(CodePage, dwFlags)) return Fail(ERROR_INVALID_FLAGS);

  text::UnitOutput out(cchWideChar == 0 ? nullptr : lpWideCharStr, static_cast<std::size_t>(cchWideChar));
  const std::string_view in(lpMultiByteStr, ByteLength(CodePage, lpMultiByteStr, cbMultiByte));
  const text::Outcome outcome = Decode(*entry, in, out, (dwFlags & MB_ERR_INVALID_CHARS) != 0);
  return Finish(outcome, out.size());
}
