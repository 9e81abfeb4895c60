// The name-to-id map of one memory store: ids from 0x8000 up, in order of first use.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/mapi/mapi.h"
#include "platform/providers/memory/memory_object.h"

namespace Morwick::platform::memory {

class NameMap {
 public:
  // The id of the name; with `create`, a new id when the name has none, else 0. PS_MAPI names
  // with a numeric id are that id. String names compare exactly (case-sensitive).
  ULONG IdFor(const GUID& propertySet, const PropName& name, bool create);
  // The ids given so far, in id order.
  std::vector<ULONG> Ids() const;

 private:
  using Key = std::tuple<std::uint32_t, std::uint16_t, std::uint16_t, std::uint64_t, ULONG, LONG,
                         std::u16string>;
  static Key KeyOf(const GUID& propertySet, const PropName& name);
  std::map<Key, ULONG> ids_;
  ULONG next_ = 0x8000;
};

// GetIDsFromNames as MAPI answers it: PROP_TAG(PT_UNSPECIFIED, id) for a known name, PT_ERROR
// (id 0) with MAPI_W_ERRORS_RETURNED for an unknown one; no names (0, null) ask for every id.
HRESULT AnswerIDsFromNames(NameMap& names, ULONG count, LPMAPINAMEID* propNames, ULONG flags,
                           LPSPropTagArray* tags);

}  // namespace Morwick::platform::memory
