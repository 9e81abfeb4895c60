/*
 * Answers calls from a list of planned failures, where the earliest matching entry with no skips
 * left wins, and properties from a set of dropped IDs.
 */
#include "platform/mapi/faults.h"

#include "platform/mapi/mapi_codes.h"

namespace Morwick::platform {

void FaultPlan::FailCall(std::string call, HRESULT hr, int times, int skip) {
  calls_.push_back({std::move(call), hr, times, skip});
}

void FaultPlan::DropProperty(ULONG tag) { droppedIds_.insert(PROP_ID(tag)); }

void FaultPlan::Clear() {
  calls_.clear();
  droppedIds_.clear();
}

HRESULT FaultPlan::Check(std::string_view call) {
  for (auto& fault : calls_) {
    if (fault.call != call || fault.times == 0) continue;
    // A skipped call goes on to later entries of the same name, which may fail it or count it too.
    if (fault.skip > 0) {
      --fault.skip;
      continue;
    }
    if (fault.times > 0) --fault.times;
    return fault.hr;
  }
  return S_OK;
}

bool FaultPlan::Dropped(ULONG tag) const { return droppedIds_.count(PROP_ID(tag)) != 0; }

}  // namespace Morwick::platform
