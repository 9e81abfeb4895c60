#include "export/file_names.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "encoding/utf8_text.h"

namespace Morwick::Utilities {
namespace {

constexpr std::u16string_view kForbidden = u"\"<>|:*?\\/";

// DEL is no control character to Windows, but it is one to every terminal that lists the files.
bool IsInvalidFileNameChar(char16_t c) {
  return c < 0x20 || c == 0x7F || kForbidden.find(c) != std::u16string_view::npos;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Where a text longer than maxLength is cut: never between the two halves of one character.
std::size_t CutPoint(const char16_t* text, std::size_t maxLength) {
  if (maxLength > 0 && IsHighSurrogate(text[maxLength - 1]) && IsLowSurrogate(text[maxLength])) return maxLength - 1;
  return maxLength;
}

}  // namespace

std::u16string SanitizeFileName(std::u16string_view fileName, std::int32_t maxLength) {
  std::u16string result;
  AssignSanitizedFileName(result, fileName, maxLength);
  return result;
}

void AssignSanitizedFileName(std::u16string& out, std::u16string_view fileName, std::int32_t maxLength) {
  const std::size_t limit = static_cast<std::size_t>(std::max<std::int32_t>(maxLength, 0));
  out.assign(fileName);
  if (out.size() > limit) {
    out.resize(CutPoint(out.data(), limit));
    out += u"...";
  }
  std::replace_if(out.begin(), out.end(), IsInvalidFileNameChar, u'_');
}

void SanitizeFileName(char16_t* targetNameP, std::int32_t maxLength) {
  const std::size_t limit = static_cast<std::size_t>(std::max<std::int32_t>(maxLength, 0));
  for (std::size_t i = 0; targetNameP[i] != u'\0'; ++i) {
    if (i == limit) {
      const std::size_t cut = CutPoint(targetNameP, limit);
      std::copy_n(u"...", 4, targetNameP + cut);
      return;
    }
    if (IsInvalidFileNameChar(targetNameP[i])) targetNameP[i] = u'_';
  }
}

void SanitizeEntourageItemSuffix(char16_t* suffixP) {
  for (; *suffixP != u'\0'; ++suffixP) *suffixP = static_cast<char16_t>(*suffixP + 17);
}

std::u16string EntourageItemName(std::u16string_view itemTemplate, std::uint32_t number) {
  std::array<char16_t, 8> suffix{};
  char digits[16];
  const int count = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(number % 10000000u));
  std::copy_n(digits, count, suffix.begin());
  SanitizeEntourageItemSuffix(suffix.data());
  std::u16string name(itemTemplate);
  std::copy_n(suffix.begin(), count, name.end() - count);
  return name;
}

std::u16string FitComponent(std::u16string_view name, std::size_t reservedBytes) {
  return std::u16string(name.substr(0, FittingLength(name, reservedBytes)));
}

std::size_t FittingLength(std::u16string_view name, std::size_t reservedBytes) {
  const std::size_t budget = reservedBytes < kMaxComponentBytes ? kMaxComponentBytes - reservedBytes : 0;
  // A UTF-16 unit is never more than three UTF-8 bytes: a short name fits without being counted.
  constexpr std::size_t kMostBytesAUnit = 3;
  if (name.size() <= budget / kMostBytesAUnit) return name.size();
  std::size_t end = name.size();
  while (end > 0 && Utf8Size(name.substr(0, end)) > budget) {
    --end;
    if (end > 0 && IsHighSurrogate(name[end - 1]) && IsLowSurrogate(name[end])) --end;
  }
  return end;
}

std::u16string DirectoryComponent(std::u16string_view name, std::size_t reservedBytes) {
  std::u16string component = FitComponent(name, reservedBytes);
  // An empty name would put the level's content into its parent.
  if (component.empty()) return u"_";
  if ( std::all_of(component.begin(), component.end(), [](char16_t c) { return c == u'.'; }))
    std::fill(component.begin(), component.end(), u'_');
  return component;
}

}  // namespace Morwick::Utilities
