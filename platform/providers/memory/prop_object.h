// IMAPIProp for every object of the provider: GetProps from the object's view, OpenProperty
// as a stream (or, where the object has one, as an object), GetIDsFromNames from the store.
#pragma once

#include <memory>

#include "platform/mapi/unknown_impl.h"
#include "platform/providers/memory/fault_checks.h"
#include "platform/providers/memory/mapi_objects.h"
#include "platform/providers/memory/named_props.h"
#include "platform/providers/memory/prop_view.h"

namespace Morwick::platform::memory {

// Shared body of the provider's property calls: a derived class supplies View, and OpenObject if
// it has object-valued properties, and everything else is answered from that view. Each call asks
// the fault plan under its own name before it looks at its arguments, so a planned failure wins
// over a bad argument. A planned code that is no failure goes to WithInjected together with the
// real result.
template <class Interface, class Node>
class PropObject : public UnknownImpl<Interface> {
 public:
  PropObject(std::shared_ptr<Store> store, Node* node) : store_(std::move(store)), node_(node) {}

  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* props) override {
    const HRESULT injected = CheckFault(Faults(), "GetProps");
    if (FAILED(injected)) return injected;
    if (count == nullptr || props == nullptr) return MAPI_E_INVALID_PARAMETER;
    if ((flags & ~MAPI_UNICODE) != 0) return MAPI_E_UNKNOWN_FLAGS;
    const WantedIds wanted = WantedOf(tags);
    // Null tags ask for everything, while an empty tag array gives an empty set and so a view that
    // wants nothing.
    const PropView view = View(tags != nullptr ? &wanted : nullptr, ViewFor::kAnswer);
    return WithInjected(AnswerProps(view, tags, flags, count, props), injected);
  }

  HRESULT OpenProperty(ULONG ulPropTag, LPCIID lpiid, ULONG, ULONG ulFlags, LPUNKNOWN* lppUnk) override {
    const HRESULT injected = CheckFault(Faults(), "OpenProperty");
    if (FAILED(injected)) return injected;
    if (lpiid == nullptr || lppUnk == nullptr) return MAPI_E_INVALID_PARAMETER;
    // Tested before the unknown-flag mask, which would otherwise report these two flags as
    // MAPI_E_UNKNOWN_FLAGS.
    if ((ulFlags & (MAPI_CREATE | MAPI_MODIFY)) != 0) return MAPI_E_NO_ACCESS;  // read-only store
    if ((ulFlags & ~MAPI_DEFERRED_ERRORS) != 0) return MAPI_E_UNKNOWN_FLAGS;
    const HRESULT hr = *lpiid == IID_IStream ? OpenStream(ulPropTag, lppUnk) : OpenObject(ulPropTag, *lpiid, lppUnk);
    return WithInjected(hr, injected);
  }

  HRESULT GetIDsFromNames(ULONG cPropNames, LPMAPINAMEID* lppPropNames, ULONG ulFlags,
                          LPSPropTagArray* lppPropTags) override {
    const HRESULT injected = CheckFault(Faults(), "GetIDsFromNames");
    if (FAILED(injected)) return injected;
    return WithInjected(AnswerIDsFromNames(store_->Names(), cPropNames, lppPropNames, ulFlags, lppPropTags),
                        injected);
  }

 protected:
  virtual PropView View(const WantedIds* wanted, ViewFor purpose) = 0;
  // OpenProperty with an interface other than IID_IStream.
  virtual HRESULT OpenObject(ULONG, REFIID, LPUNKNOWN*) { return MAPI_E_INTERFACE_NOT_SUPPORTED; }

  // The pointer is borrowed: the temporary shared_ptr ends with this call, so it must not be kept.
  FaultPlan* Faults() const { return node_->SharedFaults().get(); }

  // The shared_ptr keeps the store alive as long as this object; node_ is not freed here and has
  // to stay valid for the same time.
  const std::shared_ptr<Store> store_;
  Node* const node_;

 private:
  // The value is looked up before the stream's plan is asked for "Open", so a missing property
  // reports its own error and not the planned one.
  HRESULT OpenStream(ULONG tag, LPUNKNOWN* out) {
    const WantedIds wanted{PROP_ID(tag)};
    StreamSourcePtr source;
    if (HRESULT hr = StreamOf(View(&wanted, ViewFor::kStream), tag, &source); FAILED(hr)) return hr;
    std::shared_ptr<FaultPlan> plan = node_->SharedStreamFaults(tag);
    if (HRESULT open = plan->Check("Open"); FAILED(open)) return open;
    *out = NewStreamObject(std::move(source), std::move(plan));
    return S_OK;
  }
};

}  // namespace Morwick::platform::memory
