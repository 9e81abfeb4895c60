#include "encoding/code_page_text.h"

#include <climits>

#include "platform/win32/win32_text.h"

namespace Morwick::encoding_detail {

std::size_t ConvertToCodePage(UINT codePage, const char16_t* text, std::size_t count, NarrowText& out) {
  out.data_ = out.inline_;
  out.size_ = 0;
  if (text == nullptr || count == 0 || count > static_cast<std::size_t>(INT_MAX)) return 0;
  const int units = static_cast<int>(count);
  int size = WideCharToMultiByte(codePage, 0, text, units, out.inline_, static_cast<int>(NarrowText::kInline),
                                 nullptr, nullptr);
  if (size <= 0) {
    // Too long for the inline buffer (or not convertible at all): ask for the size it needs.
    const int needed = WideCharToMultiByte(codePage, 0, text, units, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return 0;
    out.heap_.resize(static_cast<std::size_t>(needed));
    size = WideCharToMultiByte(codePage, 0, text, units, out.heap_.data(), needed, nullptr, nullptr);
    if (size <= 0) return 0;
    out.data_ = out.heap_.data();
  }
  out.size_ = static_cast<std::size_t>(size);
  return out.size_;
}

std::size_t ConvertToCodePage(UINT codePage, const char16_t* text, std::size_t count, std::string& room) {
  if (text == nullptr || count == 0 || count > static_cast<std::size_t>(INT_MAX)) return 0;
  const int units = static_cast<int>(count);
  // UTF-8 takes at most three bytes a unit; the other code pages seldom more.
  constexpr std::size_t kBytesPerUnit = 3;
  if (room.size() < count * kBytesPerUnit) room.resize(count * kBytesPerUnit);
  const int roomBytes = static_cast<int>(std::min<std::size_t>(room.size(), INT_MAX));
  int size = WideCharToMultiByte(codePage, 0, text, units, room.data(), roomBytes, nullptr, nullptr);
  if (size <= 0) {
    const int needed = WideCharToMultiByte(codePage, 0, text, units, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return 0;
    room.resize(static_cast<std::size_t>(needed));
    size = WideCharToMultiByte(codePage, 0, text, units, room.data(), needed, nullptr, nullptr);
  }
  return size <= 0 ? 0 : static_cast<std::size_t>(size);
}

}  // namespace Morwick::encoding_detail
