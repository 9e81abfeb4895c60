/*
 * Converts text between 8-bit and UTF-16, and otherwise hands back the value as stored. ValueAs
 * first checks the value against its own tag, then picks the conversion by the pair of stored and
 * asked type; lists go through DecodeAll or EncodeAll one element at a time, so their count and
 * order stay.
 */
#include "platform/mapi/prop_convert.h"

#include "platform/mapi/prop_types.h"
#include "platform/mapi/text_codepage.h"

namespace Morwick::platform {
namespace {

std::vector<std::u16string> DecodeAll(const std::vector<std::string>& values, ULONG codePage) {
  std::vector<std::u16string> out;
  out.reserve(values.size());
  for (const auto& value : values) out.push_back(DecodeCodePage(value, codePage));
  return out;
}

std::vector<std::string> EncodeAll(const std::vector<std::u16string>& values, ULONG codePage) {
  std::vector<std::string> out;
  out.reserve(values.size());
  for (const auto& value : values) out.push_back(EncodeCodePage(value, codePage));
  return out;
}

}  // namespace

std::optional<PropData> ValueAs(const StoredProp& prop, ULONG askedType, ULONG codePage) {
  const ULONG storedType = PROP_TYPE(prop.tag);
  // The StoredText, StoredWideText and std::get calls below rely on this check: a misfit would
  // give an empty optional or throw.
  if (!DataFitsType(prop.data, storedType)) return std::nullopt;
  // The answer may outlive the bag, so held text and bytes come out as owned copies.
  if (askedType == PT_UNSPECIFIED || askedType == storedType) return OwnedCopy(prop.data);
  if (storedType == PT_STRING8 && askedType == PT_UNICODE)
    return DecodeCodePage(std::string(*StoredText(prop.data)), codePage);
  if (storedType == PT_UNICODE && askedType == PT_STRING8)
    return EncodeCodePage(std::u16string(*StoredWideText(prop.data)), codePage);
  if (storedType == PT_MV_STRING8 && askedType == PT_MV_UNICODE)
    return DecodeAll(std::get<std::vector<std::string>>(prop.data), codePage);
  if (storedType == PT_MV_UNICODE && askedType == PT_MV_STRING8)
    return EncodeAll(std::get<std::vector<std::u16string>>(prop.data), codePage);
  // Pairs other than the four text ones end here: PT_LONG asked as PT_I8 is not widened.
  return std::nullopt;
}

}  // namespace Morwick::platform
