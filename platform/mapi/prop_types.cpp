#include "platform/mapi/prop_types.h"

#include <array>

namespace Morwick::platform {
namespace {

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

// Every known type by its base type, single and multi-valued apart: a GetProps answer asks
// for this of each of its tags. Every base type is below PT_BINARY + 1; an index past the map
// in the tables above stops the build.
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

template <class T>
bool Holds(const PropData& data) {
  return std::holds_alternative<T>(data);
}

}  // namespace

bool IsKnownPropType(ULONG type) {
  const ULONG base = type & ~MV_FLAG;
  if (base >= kTypeSpan) return false;
  return (type & MV_FLAG) != 0 ? kKnownTypes.multi[base] : kKnownTypes.single[base];
}

bool IsMultiValued(ULONG type) { return (type & MV_FLAG) != 0; }

bool IsTextType(ULONG type) {
  const ULONG base = type & ~(MV_FLAG | MV_INSTANCE);
  return base == PT_STRING8 || base == PT_UNICODE;
}

bool DataFitsType(const PropData& data, ULONG type) {
  switch (type) {
    case PT_I2: return Holds<std::int16_t>(data);
    case PT_LONG: return Holds<std::int32_t>(data);
    case PT_ERROR: return Holds<std::int32_t>(data);
    case PT_I8:
    case PT_CURRENCY: return Holds<std::int64_t>(data);
    case PT_R4: return Holds<float>(data);
    case PT_DOUBLE:
    case PT_APPTIME: return Holds<double>(data);
    case PT_BOOLEAN: return Holds<bool>(data);
    case PT_SYSTIME: return Holds<FILETIME>(data);
    case PT_CLSID: return Holds<GUID>(data);
    case PT_STRING8: return Holds<std::string>(data) || Holds<HeldText>(data);
    case PT_UNICODE: return Holds<std::u16string>(data) || Holds<HeldWideText>(data);
    case PT_BINARY:
    case PT_SVREID: return Holds<Bytes>(data) || Holds<HeldBytes>(data);
    case PT_MV_I2: return Holds<std::vector<std::int16_t>>(data);
    case PT_MV_LONG: return Holds<std::vector<std::int32_t>>(data);
    case PT_MV_I8:
    case PT_MV_CURRENCY: return Holds<std::vector<std::int64_t>>(data);
    case PT_MV_R4: return Holds<std::vector<float>>(data);
    case PT_MV_DOUBLE:
    case PT_MV_APPTIME: return Holds<std::vector<double>>(data);
    case PT_MV_SYSTIME: return Holds<std::vector<FILETIME>>(data);
    case PT_MV_CLSID: return Holds<std::vector<GUID>>(data);
    case PT_MV_STRING8: return Holds<std::vector<std::string>>(data);
    case PT_MV_UNICODE: return Holds<std::vector<std::u16string>>(data);
    case PT_MV_BINARY: return Holds<std::vector<Bytes>>(data);
    default: return false;
  }
}

}  // namespace Morwick::platform
