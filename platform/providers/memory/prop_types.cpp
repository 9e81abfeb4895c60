/*
 * Fits a value's C++ alternative to its property type and counts how many bytes the value takes.
 * Both size functions run the same recursive count and differ only in what one UTF-16 unit weighs.
 */
#include "platform/providers/memory/prop_types.h"

#include <type_traits>

namespace Morwick::platform::memory {
namespace {

template <class T>
bool Holds(const PropData& data) { return std::holds_alternative<T>(data); }

// A list is the sum of its items: u"ab" and u"c" make 6 bytes at wideUnit 2 and 3 at wideUnit 1.
// The u16string branch has to stand before the range branch, which would count 2 bytes a unit
// whatever wideUnit says.
template <class T>
std::uint64_t SizeOf(const T& value, std::uint64_t wideUnit = 2) {
  if constexpr (std::is_same_v<T, std::monostate>) {
    return 0;
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Bytes>) {
    return value.size();
  } else if constexpr (std::is_same_v<T, std::u16string>) {
    return value.size() * wideUnit;
  } else if constexpr (requires { value.begin(); }) {
    std::uint64_t total = 0;
    for (const auto& item : value) total += SizeOf(item, wideUnit);
    return total;
  } else {
    return sizeof(T);
  }
}

}  // namespace

// Text and binary swap byte for byte with no code page involved, and a double given for PT_R4
// loses precision.
PropData Normalize(ULONG type, PropData data) {
  if (type == PT_R4 && Holds<double>(data)) return static_cast<float>(std::get<double>(data));
  if ((type == PT_DOUBLE || type == PT_APPTIME) && Holds<float>(data))
    return static_cast<double>(std::get<float>(data));
  if ((type == PT_BINARY || type == PT_SVREID) && Holds<std::string>(data)) {
    const auto& text = std::get<std::string>(data);
    return Bytes(text.begin(), text.end());
  }
  if (type == PT_STRING8 && Holds<Bytes>(data)) {
    const auto& bytes = std::get<Bytes>(data);
    return std::string(bytes.begin(), bytes.end());
  }
  return data;
}

std::uint64_t ValueSize(const PropData& data) {
  return std::visit([](const auto& value) { return SizeOf(value); }, data);
}

std::uint64_t SmallestAnswerSize(const PropData& data) {
  return std::visit([](const auto& value) { return SizeOf(value, 1); }, data);
}

bool IsStreamType(ULONG type) { return type == PT_BINARY || type == PT_STRING8 || type == PT_UNICODE; }

}  // namespace Morwick::platform::memory
