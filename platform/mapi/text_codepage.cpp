/*
 * Converts text between the bytes of a Windows code page and UTF-16 with Win32, and folds or
 * compares UTF-16 text with ICU. The three conversions take the same path: refuse lengths beyond
 * INT_MAX, settle the code page in UsableCodePage, measure with a call that has no output buffer,
 * then fill a string of the measured size. No state is kept between calls.
 */
#include "platform/mapi/text_codepage.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <climits>

#include "platform/win32/win32_text.h"

namespace Morwick::platform {
namespace {

constexpr ULONG kFallbackCodePage = 1252;

UINT UsableCodePage(ULONG codePage) {
  if (codePage == CP_ACP || IsValidCodePage(codePage)) return codePage;
  return kFallbackCodePage;
}

}  // namespace

std::u16string DecodeCodePage(const std::string& bytes, ULONG codePage) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const UINT cp = UsableCodePage(codePage);
  const int inLength = static_cast<int>(bytes.size());
  // The explicit length keeps embedded NULs and adds no terminator, so needed is the exact length
  // of the text.
  const int needed = MultiByteToWideChar(cp, 0, bytes.data(), inLength, nullptr, 0);
  if (needed <= 0) return {};
  std::u16string text(static_cast<std::size_t>(needed), u'\0');
  const int written = MultiByteToWideChar(cp, 0, bytes.data(), inLength, text.data(), needed);
  text.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return text;
}

bool DecodeCodePageStrict(const std::string& bytes, ULONG codePage, std::u16string& text) {
  text.clear();
  if (bytes.empty()) return true;
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
  const UINT cp = UsableCodePage(codePage);
  const int inLength = static_cast<int>(bytes.size());
  // With this flag the measuring call already returns 0 for an invalid sequence, so bad input is
  // refused before text is sized.
  const int needed = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), inLength, nullptr, 0);
  if (needed <= 0) return false;
  text.assign(static_cast<std::size_t>(needed), u'\0');
  const int written = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), inLength, text.data(), needed);
  if (written <= 0) return false;
  text.resize(static_cast<std::size_t>(written));
  return true;
}

std::string EncodeCodePage(const std::u16string& text, ULONG codePage) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const UINT cp = UsableCodePage(codePage);
  const int inLength = static_cast<int>(text.size());
  const int needed = WideCharToMultiByte(cp, 0, text.data(), inLength, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  const int written =
      WideCharToMultiByte(cp, 0, text.data(), inLength, bytes.data(), needed, nullptr, nullptr);
  bytes.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return bytes;
}

ULONG SystemCodePage() { return GetACP(); }

std::u16string FoldCase(const std::u16string& text) {
  // Folding can turn one UTF-16 unit into as many as three, so a buffer three times as long is
  // enough, and the limit keeps that product within int32_t. A single sharp s gets three units,
  // ICU reports a length of 2, and the resize leaves "ss". Text over the limit comes back
  // unfolded.
  if (text.empty() || text.size() > static_cast<std::size_t>(INT32_MAX / 3)) return text;
  std::u16string folded(text.size() * 3, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), text.data(),
                                       static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return text;
  folded.resize(static_cast<std::size_t>(length));
  return folded;
}

bool EqualsIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() > static_cast<std::size_t>(INT32_MAX) || b.size() > static_cast<std::size_t>(INT32_MAX))
    return false;
  UErrorCode status = U_ZERO_ERROR;
  const int order = u_strCaseCompare(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                     static_cast<int32_t>(b.size()), U_FOLD_CASE_DEFAULT, &status);
  // An ICU error counts as not equal, as does a length that int32_t cannot hold.
  return U_SUCCESS(status) && order == 0;
}

}  // namespace Morwick::platform
