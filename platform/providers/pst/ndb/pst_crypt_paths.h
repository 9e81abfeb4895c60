// The byte substitution of permute-encoded blocks in each form the processor may run. The block
// reader uses the one chosen for this processor; tests run every form against the plain one.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace Morwick::platform::pst {

// A 256-entry byte table together with the sixteen 16-entry rows the vector forms shuffle from.
// Row k holds entries 16k..16k+15 XOR-ed with the row before it within its half of the table
// (rows 0 and 8 as they are): the vector lookup XORs every row it reaches up to the byte's own,
// which leaves exactly that row's entry. Each row is stored twice so one 32-byte load fills both
// lanes of an AVX2 register.
struct SubstitutionTable {
  std::array<std::uint8_t, 256> bytes;
  alignas(32) std::array<std::array<std::uint8_t, 32>, 16> rows;
};

constexpr SubstitutionTable MakeSubstitutionTable(const std::array<std::uint8_t, 256>& bytes) {
  SubstitutionTable table{bytes, {}};
  for (int row = 0; row < 16; ++row) {
    for (int low = 0; low < 16; ++low) {
      auto entry = bytes[16 * row + low];
      if (row % 8 != 0) entry = static_cast<std::uint8_t>(entry ^ bytes[16 * (row - 1) + low]);
      table.rows[row][low] = entry;
      table.rows[row][16 + low] = entry;
    }
  }
  return table;
}

// The tables permute encoding and decoding apply.
const SubstitutionTable& PermuteEncodeTable();
const SubstitutionTable& PermuteDecodeTable();

using SubstituteFunction = void (*)(const SubstitutionTable& table, std::span<std::uint8_t> data);

struct SubstitutePath {
  std::string_view name;
  // False where this processor lacks the instructions; `run` must not be called then.
  bool supported;
  SubstituteFunction run;
};

// Every form this build has, the plain loop first; on x86-64 also SSSE3 and AVX2.
std::span<const SubstitutePath> SubstitutePaths();

// The fastest supported form, chosen on first use.
SubstituteFunction ChosenSubstitute();

}  // namespace Morwick::platform::pst
