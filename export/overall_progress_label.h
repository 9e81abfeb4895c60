// "Overall : Items [ n / total ]", the label of the whole run's count, built in one text whose
// room is kept from item to item.
#pragma once

#include <cstdint>
#include <string>

namespace Morwick::detail {

class OverallProgressLabel {
 public:
  const std::u16string& For(std::uint32_t done, std::uint32_t total);

 private:
  std::u16string _tail;
  std::int64_t _tailTotal = -1;
  std::u16string _label;
};

}  // namespace Morwick::detail
