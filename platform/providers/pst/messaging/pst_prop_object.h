// What every object of the store answers alike: GetProps from its loaded properties,
// OpenProperty as a stream for any value, and GetIDsFromNames through the store's map.
#pragma once

#include <memory>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/unknown_impl.h"
#include "platform/providers/pst/ltp/pst_prop_loader.h"
#include "platform/providers/pst/messaging/pst_store_context.h"

namespace Morwick::platform::pst {

// Values larger than this are answered MAPI_E_NOT_ENOUGH_MEMORY by GetProps, as Outlook's
// provider does, and read through OpenProperty.
inline constexpr std::size_t kMaxInlineValue = kStreamThreshold;

// The stream of one value of an object, converted to the asked type; null when the object has
// no such value. The bag's code page converts between 8-bit and UTF-16 text. With `owner`, the
// object that keeps `props`, a value is read from the bag itself, the stream holding `owner`.
LPSTREAM OpenValueStream(const LoadedProps& props, const PropertyContext* pc, ULONG tag,
                         IUnknown* owner = nullptr);

// What OpenProperty answers when OpenValueStream gave no stream: a value the store holds but
// that could not be read is not one it lacks, and a caller counting what it lost must be able
// to tell the two apart.
HRESULT NoStreamReason(const LoadedProps& props, ULONG tag);

// Patches a GetProps answer: values that are only streamed answer MAPI_E_NOT_ENOUGH_MEMORY.
void MarkStreamedValues(const LoadedProps& props, ULONG count, LPSPropValue values);

HRESULT NamesToIds(const NameMap& names, ULONG count, LPMAPINAMEID* names_, ULONG flags,
                   LPSPropTagArray* tags);

template <class Interface>
class PropObject : public UnknownImpl<Interface> {
 public:
  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) override {
    if (count == nullptr || values == nullptr) return MAPI_E_INVALID_PARAMETER;
    const HRESULT hr = AnswerGetProps(props_.bag, tags, flags, count, values, kMaxInlineValue);
    if (SUCCEEDED(hr) && *values != nullptr && !props_.streamed.empty()) {
      MarkStreamedValues(props_, *count, *values);
    }
    return hr;
  }

  HRESULT OpenProperty(ULONG tag, LPCIID iid, ULONG, ULONG, LPUNKNOWN* out) override {
    if (out == nullptr || iid == nullptr) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    if (*iid == IID_IStream) {
      LPSTREAM stream = OpenStream(tag);
      if (stream == nullptr) return NoStreamReason(props_, tag);
      *out = stream;
      return S_OK;
    }
    return OpenObject(tag, *iid, out);
  }

  HRESULT GetIDsFromNames(ULONG count, LPMAPINAMEID* names, ULONG flags, LPSPropTagArray* tags) override {
    return NamesToIds(store_->names, count, names, flags, tags);
  }

 protected:
  PropObject(std::shared_ptr<const StoreContext> store, LoadedProps props)
      : store_(std::move(store)), props_(std::move(props)) {}

  virtual LPSTREAM OpenStream(ULONG tag) {
    return OpenValueStream(props_, pc_ ? &*pc_ : nullptr, tag, static_cast<Interface*>(this));
  }
  virtual HRESULT OpenObject(ULONG, REFIID, LPUNKNOWN*) { return MAPI_E_INTERFACE_NOT_SUPPORTED; }

  std::shared_ptr<const StoreContext> store_;
  LoadedProps props_;
  std::optional<PropertyContext> pc_;  // the object's own context, for its streamed values
};

}  // namespace Morwick::platform::pst
