// libFuzzer target over the member entries of a distribution list, which come from the file as
// they are: every entry is parsed within its own bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "writers/vcard/distribution_list_members.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte cuts the input into entries of up to that many bytes each.
  if (size == 0) return 0;
  const std::size_t piece = data[0] + 1u;
  std::vector<std::vector<BYTE>> entries;
  for (std::size_t at = 1; at < size; at += piece)
    entries.emplace_back(data + at, data + std::min(size, at + piece));
  std::vector<SBinary> values;
  for (auto& entry : entries) values.push_back(SBinary{static_cast<ULONG>(entry.size()), entry.data()});
  SBinaryArray list{static_cast<ULONG>(values.size()), values.data()};
  std::size_t unreadable = 0;
  const auto members = Morwick::vcard_detail::ListMembers(&list, nullptr, unreadable);
  return members.size() + unreadable == values.size() ? 0 : 1;
}
