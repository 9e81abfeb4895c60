// What every built object of a memory store holds: its properties, the values it serves as
// streams, and the fault plans a test fills in. The builders of memory_store.h derive from it.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/mapi/faults.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/property_bag.h"
#include "platform/providers/memory/stream_source.h"

namespace Morwick::platform::memory {

class Store;

// The name of a named property: a numeric id (MNID_ID) or a string (MNID_STRING).
struct PropName {
  PropName(LONG numericId) : kind(MNID_ID), id(numericId) {}  // NOLINT: implicit on purpose
  PropName(std::u16string stringName) : kind(MNID_STRING), name(std::move(stringName)) {}  // NOLINT
  PropName(const char16_t* stringName) : kind(MNID_STRING), name(stringName) {}  // NOLINT
  ULONG kind;
  LONG id = 0;
  std::u16string name;
};

// A value served through OpenProperty as a stream; GetProps answers it inline only when it is
// no larger than the store's inline limit.
struct ServedStream {
  ULONG tag = PR_NULL;
  StreamSourcePtr source;
};

class ObjectData {
 public:
  ObjectData(const ObjectData&) = delete;
  ObjectData& operator=(const ObjectData&) = delete;

  const PropertyBag& Props() const { return props_; }
  // The stream served under the id of `tag`, or null.
  const ServedStream* FindStream(ULONG tag) const;
  const std::map<ULONG, ServedStream>& Streams() const { return streams_; }

  // Checked by every MAPI call on this object under the method's name ("GetProps",
  // "OpenProperty", ...), by "Open" when another object opens this one, and by "ReadRow" when
  // a table lists this object (a failure makes the row unreadable).
  FaultPlan& Faults() { return *faults_; }
  const std::shared_ptr<FaultPlan>& SharedFaults() const { return faults_; }
  // The plan of every stream opened on the property's id ("Open", "Read", "Seek").
  FaultPlan& StreamFaults(ULONG tag) { return *SharedStreamFaults(tag); }
  std::shared_ptr<FaultPlan> SharedStreamFaults(ULONG tag);
  // The stream plan of a property id, or null when no test asked for one.
  std::shared_ptr<FaultPlan> FindStreamFaults(ULONG tag) const;

  Store& OwnerStore() const { return *store_; }
  // The tag of a named property in this object's store; the id is made on first use.
  ULONG NamedTag(const GUID& propertySet, const PropName& name, ULONG type) const;

 protected:
  explicit ObjectData(Store* store);
  ~ObjectData();

  // Stores a value, checking that it fits the tag's type (std::invalid_argument otherwise);
  // any stream under the same id goes.
  void StoreValue(ULONG tag, PropData data);
  void StoreInteger(ULONG tag, std::int64_t value);
  void StoreBytes(ULONG tag, const char* bytes);
  void StoreString8(ULONG tag, std::string bytes, ULONG codePage);
  void StoreStream(ULONG tag, StreamSourcePtr source);
  void RemoveValue(ULONG tag);
  void StoreCodePage(ULONG codePage) { props_.SetCodePage(codePage); }

 private:
  Store* store_;
  PropertyBag props_;
  std::map<ULONG, ServedStream> streams_;  // keyed by property id
  std::shared_ptr<FaultPlan> faults_;
  std::map<ULONG, std::shared_ptr<FaultPlan>> streamFaults_;  // keyed by property id
};

// The chainable setters, returning the builder they were called on.
template <class Self>
class PropHolder : public ObjectData {
 public:
  // The value must fit the tag's type (see PropData); integers are range-checked into the
  // tag's integer type, so Set(PR_MESSAGE_FLAGS, MSGFLAG_READ) needs no cast.
  Self& Set(ULONG tag, PropData value) { StoreValue(tag, std::move(value)); return self(); }
  Self& Set(ULONG tag, const char16_t* text) { StoreValue(tag, std::u16string(text)); return self(); }
  // PT_STRING8 bytes in the object's code page, or PT_BINARY bytes.
  Self& Set(ULONG tag, const char* bytes) { StoreBytes(tag, bytes); return self(); }
  template <std::integral T>
  Self& Set(ULONG tag, T value) { StoreInteger(tag, static_cast<std::int64_t>(value)); return self(); }

  // A PT_STRING8 value in `codePage`, which becomes the code page of every 8-bit value of this
  // object (GetProps with a PT_UNICODE tag converts through it).
  Self& SetString8(ULONG tag, std::string bytes, ULONG codePage) {
    StoreString8(tag, std::move(bytes), codePage);
    return self();
  }
  // Only the conversion code page; PR_MESSAGE_CODEPAGE set through Set also sets it.
  Self& SetCodePage(ULONG codePage) { StoreCodePage(codePage); return self(); }

  Self& SetNamed(const GUID& propertySet, const PropName& name, ULONG type, PropData value) {
    return Set(NamedTag(propertySet, name, type), std::move(value));
  }
  Self& SetNamed(const GUID& propertySet, const PropName& name, ULONG type, const char16_t* text) {
    return Set(NamedTag(propertySet, name, type), text);
  }
  template <std::integral T>
  Self& SetNamed(const GUID& propertySet, const PropName& name, ULONG type, T value) {
    return Set(NamedTag(propertySet, name, type), value);
  }

  // A PT_BINARY, PT_STRING8 or PT_UNICODE value served from `source` (for PT_UNICODE, UTF-16LE
  // bytes); it replaces any stored value of the same id.
  Self& SetStream(ULONG tag, StreamSourcePtr source) { StoreStream(tag, std::move(source)); return self(); }
  Self& Remove(ULONG tag) { RemoveValue(tag); return self(); }

 protected:
  using ObjectData::ObjectData;

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

}  // namespace Morwick::platform::memory
