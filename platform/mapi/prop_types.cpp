#include "platform/mapi/prop_types.h"

namespace Morwick::platform {
namespace {

template <class T>
bool Holds(const PropData& data) {
  return std::holds_alternative<T>(data);
}

}  // namespace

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
