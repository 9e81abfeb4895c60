// Reading one value out of a property array or a table row, with the array's bounds and the
// value's tag checked: a value that is missing, of another tag or PT_ERROR counts as absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mapi/tag_list.h"
#include "platform/mapi/mapi.h"

namespace Morwick::mapi_detail {

// The value at `index` when it carries exactly `tag`, else null.
const SPropValue* FindValue(const SPropValue* props, ULONG count, std::size_t index, ULONG tag);
inline const SPropValue* FindValue(const SRow& row, std::size_t index, ULONG tag) {
  return FindValue(row.lpProps, row.cValues, index, tag);
}

// The UTF-16 text of a PT_UNICODE value, or nothing.
std::optional<std::u16string> TextValue(const SPropValue* value);
// The same text as a view into the value, which must outlive it; empty for no text.
std::u16string_view TextView(const SPropValue* value);
// The bytes of a PT_BINARY value, or null; `minBytes` is the least count accepted.
const SBinary* BinaryValue(const SPropValue* value, ULONG minBytes = 0);

// A batch size as QueryRows takes it. A count past the signed range would turn negative and
// read the table backwards, so it is held at the largest forward count.
inline LONG ForwardRowCount(std::uint32_t count) {
  constexpr std::uint32_t kMaxForward = 0x7FFFFFFF;
  return static_cast<LONG>(count > kMaxForward ? kMaxForward : count);
}

}  // namespace Morwick::mapi_detail
