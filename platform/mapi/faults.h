// Fault injection: any platform object or provider object may carry a plan that tests fill in,
// so that every failure path of the library can be reached on purpose.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapi/mapi_types.h"

namespace Morwick::platform {

class FaultPlan {
 public:
  // Calls named `call` (the interface method name, e.g. "OpenEntry", "Read", "QueryRows") answer
  // `hr` after `skip` successful calls, `times` times (every time when times < 0).
  void FailCall(std::string call, HRESULT hr, int times = -1, int skip = 0);
  // The property is left out of every answer of the object (GetProps and table rows answer it
  // as PT_ERROR), as if it were not stored.
  void DropProperty(ULONG tag);
  void Clear();

  // S_OK, or the injected result of this call; counts the call.
  HRESULT Check(std::string_view call);
  bool Dropped(ULONG tag) const;

 private:
  struct CallFault {
    std::string call;
    HRESULT hr;
    int times;
    int skip;
  };
  std::vector<CallFault> calls_;
  std::set<ULONG> droppedIds_;
};

}  // namespace Morwick::platform
