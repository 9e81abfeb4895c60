#include "mapi/prop_values.h"

namespace Morwick::mapi_detail {

const SPropValue* FindValue(const SPropValue* props, ULONG count, std::size_t index, ULONG tag) {
  if (props == nullptr || index >= count) return nullptr;
  const SPropValue& value = props[index];
  if (value.ulPropTag != tag || PROP_TYPE(value.ulPropTag) == PT_ERROR) return nullptr;
  return &value;
}

std::optional<std::u16string> TextValue(const SPropValue* value) {
  if (value == nullptr || PROP_TYPE(value->ulPropTag) != PT_UNICODE) return std::nullopt;
  if (value->Value.lpszW == nullptr) return std::u16string();
  return std::u16string(value->Value.lpszW);
}

std::u16string_view TextView(const SPropValue* value) {
  if (value == nullptr || PROP_TYPE(value->ulPropTag) != PT_UNICODE || value->Value.lpszW == nullptr) return {};
  return value->Value.lpszW;
}

const SBinary* BinaryValue(const SPropValue* value, ULONG minBytes) {
  if (value == nullptr || PROP_TYPE(value->ulPropTag) != PT_BINARY) return nullptr;
  const SBinary& bin = value->Value.bin;
  if (bin.cb < minBytes || (bin.cb > 0 && bin.lpb == nullptr)) return nullptr;
  return &bin;
}

}  // namespace Morwick::mapi_detail
