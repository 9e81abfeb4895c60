// Identifiers for items that carry none of their own, made from the bytes that name the item in
// its store, so that exporting the same store again gives every item the same identifier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Morwick {

// A 128-bit FNV-1a hash of the pieces (each length-prefixed, so that moving bytes from one
// piece to the next changes the hash), written as upper-case hex in 8-4-4-4-12 groups.
std::string StableUid(std::initializer_list<std::basic_string_view<std::uint8_t>> pieces);

}  // namespace Morwick
