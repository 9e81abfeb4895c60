// What one object answers at one moment: its stored values, the values computed for it, the
// values it serves as streams and its object-valued properties, less what the test dropped.
// GetProps, table rows and OpenProperty are all answered from a view.
#pragma once

#include <cstddef>
#include <map>
#include <set>

#include "platform/mapi/property_bag.h"
#include "platform/providers/memory/memory_object.h"

namespace Morwick::platform::memory {

struct PropView {
  PropertyBag bag;
  std::map<ULONG, ServedStream> streams;  // by property id
  std::set<ULONG> objects;                // PT_OBJECT tags present
  std::size_t maxInline = SIZE_MAX;
};

// The property ids a call asks for; null asks for all.
using WantedIds = std::set<ULONG>;

// What the view is for: GetProps answers and table rows only need to know that a value is too
// large to answer inline; a stream needs the value itself.
enum class ViewFor { kAnswer, kStream };

// Builds the view of one object: its stored values first, then computed ones for the ids it
// does not store.
class ViewBuilder {
 public:
  ViewBuilder(const ObjectData& object, const WantedIds* wanted, std::size_t maxInline, ViewFor purpose);

  bool Wants(ULONG tag) const;
  // Adds the value `make()` under `tag` unless the object stores (or dropped) that id.
  template <class Make>
  void Computed(ULONG tag, Make make) {
    if (Open(tag)) view_.bag.Set(tag, make());
  }
  void Object(ULONG tag) {
    if (Open(tag)) view_.objects.insert(tag);
  }
  PropView Take() { return std::move(view_); }

 private:
  bool Open(ULONG tag) const;
  const ObjectData& object_;
  const WantedIds* wanted_;
  PropView view_;
};

WantedIds WantedOf(const SPropTagArray* tags);

// The answer of GetProps from a view (see AnswerGetProps): values above the inline limit,
// streamed ones included, answer PT_ERROR MAPI_E_NOT_ENOUGH_MEMORY; object-valued properties
// answer PT_OBJECT.
HRESULT AnswerProps(const PropView& view, const SPropTagArray* tags, ULONG flags, ULONG* count,
                    LPSPropValue* props);

// A table row from a view: values above the inline limit become PT_ERROR
// MAPI_E_NOT_ENOUGH_MEMORY, small streamed values are read in.
PropertyBag RowOf(const PropView& view);

// The bytes OpenProperty(tag, IID_IStream) serves: MAPI_E_NOT_FOUND when the view has no such
// value, MAPI_E_INTERFACE_NOT_SUPPORTED for a type that is no stream. Text asked in the other
// width is converted through the view's code page.
HRESULT StreamOf(const PropView& view, ULONG tag, StreamSourcePtr* source);

}  // namespace Morwick::platform::memory
