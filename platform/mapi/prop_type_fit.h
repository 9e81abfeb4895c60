// Which PropData alternatives each property type may hold, as a map by base type: every value
// answered is checked against its tag's type first, so the check is a table read inline.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <variant>

#include "platform/mapi/known_prop_types.h"
#include "platform/mapi/property_bag.h"

namespace Morwick::platform::prop_type_fit {

// Left undefined, so that naming anything but a std::variant fails to compile.
template <class T, class Variant>
struct AlternativeIndex;
template <class T, class... Ts>
struct AlternativeIndex<T, std::variant<Ts...>> {
  // Position of T among the alternatives, the same number that index() gives at run time. A type
  // that is not there yields the count of alternatives, one past the last index, which SetOf tests
  // for.
  static constexpr std::size_t Find() {
    constexpr std::array<bool, sizeof...(Ts)> same = {std::is_same_v<T, Ts>...};
    for (std::size_t i = 0; i < same.size(); ++i)
      if (same[i]) return i;
    return sizeof...(Ts);
  }
  static constexpr std::size_t value = Find();
};

// One bit a PropData alternative.
using AlternativeSet = std::uint32_t;
// DataFitsType also relies on this limit when it shifts by the alternative's index.
static_assert(std::variant_size_v<PropData> <= 32, "every PropData alternative needs a bit of AlternativeSet");

// Sets one bit for each type named: alternatives at indexes 3 and 5 would give 8 | 32 = 40. Naming
// none does not compile, as folding | over nothing has no value.
template <class... Ts>
constexpr AlternativeSet SetOf() {
  static_assert(((AlternativeIndex<Ts, PropData>::value < std::variant_size_v<PropData>) && ...),
                "every type named is a PropData alternative");
  return ((AlternativeSet{1} << AlternativeIndex<Ts, PropData>::value) | ...);
}

// `type` includes MV_FLAG for the list types, which decides the half of FitMap it goes to.
struct TypeFit {
  ULONG type;
  AlternativeSet alternatives;
};

// The alternatives of property_bag.h, type by type.
constexpr std::array<TypeFit, 27> kTypeFits = {{
    {PT_I2, SetOf<std::int16_t>()},
    {PT_LONG, SetOf<std::int32_t>()},
    {PT_ERROR, SetOf<std::int32_t>()},
    {PT_I8, SetOf<std::int64_t>()},
    {PT_CURRENCY, SetOf<std::int64_t>()},
    {PT_R4, SetOf<float>()},
    {PT_DOUBLE, SetOf<double>()},
    {PT_APPTIME, SetOf<double>()},
    {PT_BOOLEAN, SetOf<bool>()},
    {PT_SYSTIME, SetOf<FILETIME>()},
    {PT_CLSID, SetOf<GUID>()},
    {PT_STRING8, SetOf<std::string, HeldText>()},
    {PT_UNICODE, SetOf<std::u16string, HeldWideText>()},
    {PT_BINARY, SetOf<Bytes, HeldBytes>()},
    {PT_SVREID, SetOf<Bytes, HeldBytes>()},
    {PT_MV_I2, SetOf<std::vector<std::int16_t>>()},
    {PT_MV_LONG, SetOf<std::vector<std::int32_t>>()},
    {PT_MV_I8, SetOf<std::vector<std::int64_t>>()},
    {PT_MV_CURRENCY, SetOf<std::vector<std::int64_t>>()},
    {PT_MV_R4, SetOf<std::vector<float>>()},
    {PT_MV_DOUBLE, SetOf<std::vector<double>>()},
    {PT_MV_APPTIME, SetOf<std::vector<double>>()},
    {PT_MV_SYSTIME, SetOf<std::vector<FILETIME>>()},
    {PT_MV_CLSID, SetOf<std::vector<GUID>>()},
    {PT_MV_STRING8, SetOf<std::vector<std::string>>()},
    {PT_MV_UNICODE, SetOf<std::vector<std::u16string>>()},
    {PT_MV_BINARY, SetOf<std::vector<Bytes>>()},
}};
static_assert(kTypeFits.size() == 27);

// Indexed by the type without MV_FLAG, so that flag must be removed and the rest checked against
// kTypeSpan before reading. A type with no row keeps an empty set, which no value fits; PT_OBJECT
// is one.
struct FitMap {
  std::array<AlternativeSet, known_prop_types::kTypeSpan> single{};
  std::array<AlternativeSet, known_prop_types::kTypeSpan> multi{};
};

// PT_LONG (0x0003) fills single[3] and PT_MV_LONG (0x1003) fills multi[3]. Since this runs while
// compiling, a base type past kTypeSpan stops the build.
constexpr FitMap MakeFitMap() {
  FitMap map;
  for (const TypeFit& fit : kTypeFits)
    ((fit.type & MV_FLAG) != 0 ? map.multi : map.single)[fit.type & ~MV_FLAG] = fit.alternatives;
  return map;
}
constexpr FitMap kFitMap = MakeFitMap();

}  // namespace Morwick::platform::prop_type_fit
