#include "platform/mapi/mapi_testutil.h"

namespace Morwick::platform::testing {

TagArray::TagArray(std::initializer_list<ULONG> tags) : TagArray(std::vector<ULONG>(tags)) {}

TagArray::TagArray(const std::vector<ULONG>& tags) {
  storage_.reserve(tags.size() + 1);
  storage_.push_back(static_cast<ULONG>(tags.size()));
  storage_.insert(storage_.end(), tags.begin(), tags.end());
}

SortOrder::SortOrder(std::initializer_list<SSortOrder> keys) {
  storage_ = {static_cast<ULONG>(keys.size()), 0, 0};
  for (const SSortOrder& key : keys) {
    storage_.push_back(key.ulPropTag);
    storage_.push_back(key.ulOrder);
  }
}

}  // namespace Morwick::platform::testing
