// IStream over a stream source: reads from the position, seeks from any origin.
#include <algorithm>
#include <limits>

#include "platform/providers/memory/fault_checks.h"
#include "platform/providers/memory/mapi_objects.h"

namespace Morwick::platform::memory {
namespace {

// A cursor over a shared source. The source is const and the position belongs to this object, so
// several streams on one value move independently.
class StreamObject final : public UnknownImpl<IStream> {
 public:
  StreamObject(StreamSourcePtr source, std::shared_ptr<FaultPlan> faults)
      : source_(std::move(source)), faults_(std::move(faults)) {}

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    const HRESULT injected = CheckFault(faults_.get(), "Read");
    if (FAILED(injected)) return injected;
    if (pv == nullptr) return STG_E_INVALIDPOINTER;
    const std::uint64_t size = source_->Size();
    // The position may lie past the end, where an unsigned subtraction would wrap: with size 10
    // and position 50 this gives 0, not a huge remainder.
    const std::uint64_t left = position_ < size ? size - position_ : 0;
    // The minimum is taken in 64 bits and narrowed afterwards, so a remainder above 4 GiB is not
    // cut off. The result is at most `cb` and fits a ULONG.
    const auto count = static_cast<ULONG>(std::min<std::uint64_t>(cb, left));
    source_->Fill(position_, static_cast<BYTE*>(pv), count);
    position_ += count;
    if (pcbRead != nullptr) *pcbRead = count;
    // An injected code that is not a failure is returned here, with the data already copied and
    // the position advanced.
    return injected;
  }

  HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
    const HRESULT injected = CheckFault(faults_.get(), "Seek");
    if (FAILED(injected)) return injected;
    std::int64_t base = 0;
    switch (dwOrigin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<std::int64_t>(position_); break;
      case STREAM_SEEK_END: base = static_cast<std::int64_t>(source_->Size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    const std::int64_t move = dlibMove.QuadPart;
    // Tested before position_ is assigned, so a refused seek leaves it alone. The upper limit is
    // compared by subtraction because base + move could itself overflow. Size 10, origin end and
    // move -11 give -1 and are refused; a target past the end is accepted.
    if ((move < 0 && base + move < 0) ||
        (move > 0 && base > std::numeric_limits<std::int64_t>::max() - move))
      return STG_E_INVALIDFUNCTION;
    position_ = static_cast<std::uint64_t>(base + move);
    if (plibNewPosition != nullptr) plibNewPosition->QuadPart = position_;
    return injected;
  }

 protected:
  bool Answers(REFIID riid) const override { return riid == IID_IStream; }

 private:
  StreamSourcePtr source_;
  std::shared_ptr<FaultPlan> faults_;
  std::uint64_t position_ = 0;
};

}  // namespace

IStream* NewStreamObject(StreamSourcePtr source, std::shared_ptr<FaultPlan> faults) {
  return new StreamObject(std::move(source), std::move(faults));
}

}  // namespace Morwick::platform::memory
