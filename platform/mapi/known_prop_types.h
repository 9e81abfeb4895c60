// The property types MAPI defines, as a map by base type: a GetProps answer asks it of each of
// its tags, so the lookup is inline.
#pragma once

#include <array>
#include <cstddef>

#include "platform/mapi/mapi_types.h"

namespace Morwick::platform::known_prop_types {

enum class KnownType {
  kUnspecified, kNull, kI2, kLong, kR4, kDouble, kCurrency, kAppTime, kError, kBoolean, kObject,
  kI8, kString8, kUnicode, kSysTime, kClsid, kSvrEid, kSRestrict, kActions, kBinary, kCount
};

constexpr std::array<ULONG, static_cast<std::size_t>(KnownType::kCount)> kSingleTypes = {
    PT_UNSPECIFIED, PT_NULL, PT_I2, PT_LONG, PT_R4, PT_DOUBLE, PT_CURRENCY, PT_APPTIME, PT_ERROR,
    PT_BOOLEAN, PT_OBJECT, PT_I8, PT_STRING8, PT_UNICODE, PT_SYSTIME, PT_CLSID, PT_SVREID,
    PT_SRESTRICT, PT_ACTIONS, PT_BINARY};
static_assert(kSingleTypes.size() == 20);

enum class MultiType {
  kI2, kLong, kR4, kDouble, kCurrency, kAppTime, kSysTime, kString8, kBinary, kUnicode, kClsid,
  kI8, kCount
};

constexpr std::array<ULONG, static_cast<std::size_t>(MultiType::kCount)> kMultiTypes = {
    PT_MV_I2, PT_MV_LONG, PT_MV_R4, PT_MV_DOUBLE, PT_MV_CURRENCY, PT_MV_APPTIME,
    PT_MV_SYSTIME, PT_MV_STRING8, PT_MV_BINARY, PT_MV_UNICODE, PT_MV_CLSID, PT_MV_I8};
static_assert(kMultiTypes.size() == 12);

// Every known type by its base type, single and multi-valued apart. Every base type is below
// PT_BINARY + 1; an index past the map in the tables above stops the build.
constexpr std::size_t kTypeSpan = PT_BINARY + 1;
struct KnownTypeMap {
  std::array<bool, kTypeSpan> single{};
  std::array<bool, kTypeSpan> multi{};
};

constexpr KnownTypeMap MakeKnownTypeMap() {
  KnownTypeMap map;
  for (ULONG type : kSingleTypes) map.single[type] = true;
  for (ULONG type : kMultiTypes) map.multi[type & ~MV_FLAG] = true;
  return map;
}
constexpr KnownTypeMap kKnownTypes = MakeKnownTypeMap();

}  // namespace Morwick::platform::known_prop_types
