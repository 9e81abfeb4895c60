// How the provider's objects consult a fault plan: a failing injected result ends the call; a
// warning (a success code other than S_OK) is answered by a call that otherwise succeeds.
#pragma once

#include <string_view>

#include "platform/mapi/faults.h"
#include "platform/mapi/mapi_codes.h"

namespace Morwick::platform::memory {

inline HRESULT CheckFault(FaultPlan* plan, std::string_view call) {
  return plan == nullptr ? S_OK : plan->Check(call);
}

// The result of a call that ran with `injected` from its plan.
inline HRESULT WithInjected(HRESULT result, HRESULT injected) {
  return result == S_OK ? injected : result;
}

}  // namespace Morwick::platform::memory
