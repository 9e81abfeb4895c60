/*
 * Checks and stores the property values of a built object and serves some of them as streams. Each
 * setter settles type and range first, and a refused value throws std::invalid_argument before
 * anything is changed. Integers and 8-bit text are converted and then pass through StoreValue,
 * which stores them in the property bag. Stored values and streams share one space of property
 * ids: storing either kind drops the other, so an id has one source.
 */
#include "platform/providers/memory/memory_object.h"

#include <cstdio>
#include <limits>
#include <stdexcept>

#include "platform/mapi/prop_types.h"
#include "platform/providers/memory/memory_store.h"
#include "platform/providers/memory/prop_types.h"

namespace Morwick::platform::memory {
namespace {

[[noreturn]] void Refuse(const char* what, ULONG tag) {
  char text[96];
  std::snprintf(text, sizeof text, "memory store: %s (tag 0x%08X)", what, static_cast<unsigned>(tag));
  throw std::invalid_argument(text);
}

void CheckRange(std::int64_t value, std::int64_t low, std::int64_t high, ULONG tag) {
  if (value < low || value > high) Refuse("integer out of the range of the tag's type", tag);
}

}  // namespace

// The store pointer is borrowed, not owned. The fault plan is made here because Faults()
// dereferences it without a check.
ObjectData::ObjectData(Store* store) : store_(store), faults_(std::make_shared<FaultPlan>()) {}

ObjectData::~ObjectData() = default;

const ServedStream* ObjectData::FindStream(ULONG tag) const {
  auto found = streams_.find(PROP_ID(tag));
  return found == streams_.end() ? nullptr : &found->second;
}

// Makes the plan on first request and hands out the same one afterwards, while FindStreamFaults
// only looks and leaves the map alone.
std::shared_ptr<FaultPlan> ObjectData::SharedStreamFaults(ULONG tag) {
  auto& plan = streamFaults_[PROP_ID(tag)];
  if (!plan) plan = std::make_shared<FaultPlan>();
  return plan;
}

std::shared_ptr<FaultPlan> ObjectData::FindStreamFaults(ULONG tag) const {
  auto found = streamFaults_.find(PROP_ID(tag));
  return found == streamFaults_.end() ? nullptr : found->second;
}

ULONG ObjectData::NamedTag(const GUID& propertySet, const PropName& name, ULONG type) const {
  return PROP_TAG(type, store_->NamedId(propertySet, name));
}

void ObjectData::StoreValue(ULONG tag, PropData data) {
  const ULONG type = PROP_TYPE(tag);
  data = Normalize(type, std::move(data));
  if (!DataFitsType(data, type)) Refuse("value does not fit the tag's type", tag);
  // The code page is read before the move below empties data. The fit check above guarantees the
  // 32-bit alternative that std::get needs.
  if (PROP_ID(tag) == PROP_ID(PR_MESSAGE_CODEPAGE) && type == PT_LONG)
    props_.SetCodePage(static_cast<ULONG>(std::get<std::int32_t>(data)));
  streams_.erase(PROP_ID(tag));
  props_.Set(tag, std::move(data));
}

void ObjectData::StoreInteger(ULONG tag, std::int64_t value) {
  constexpr std::int64_t kInt32Low = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kUInt32High = std::numeric_limits<std::uint32_t>::max();
  switch (PROP_TYPE(tag)) {
    case PT_I2:
      // Both signed and unsigned 16-bit spellings pass: 65535 is stored as -1, while 70000 is
      // refused.
      CheckRange(value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::uint16_t>::max(), tag);
      return StoreValue(tag, static_cast<std::int16_t>(value));
    case PT_LONG:
    case PT_ERROR:
      // Flags and codes are written unsigned (0x80040113u); keep their bits.
      CheckRange(value, kInt32Low, kUInt32High, tag);
      // Going through uint32_t keeps the bits: 0x80040113 is stored as -2147221229, and -1 stays
      // -1.
      return StoreValue(tag, static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    case PT_I8:
    case PT_CURRENCY:
      return StoreValue(tag, value);
    case PT_BOOLEAN:
      return StoreValue(tag, value != 0);
    case PT_R4:
      return StoreValue(tag, static_cast<float>(value));
    case PT_DOUBLE:
    case PT_APPTIME:
      return StoreValue(tag, static_cast<double>(value));
    default:
      Refuse("an integer does not fit the tag's type", tag);
  }
}

// The text ends at its first zero byte, so binary data holding zeros has to come in as Bytes.
void ObjectData::StoreBytes(ULONG tag, const char* bytes) {
  if (bytes == nullptr) Refuse("null text", tag);
  const ULONG type = PROP_TYPE(tag);
  if (type != PT_STRING8 && type != PT_BINARY) Refuse("8-bit text for a tag that is not PT_STRING8 or PT_BINARY", tag);
  StoreValue(tag, std::string(bytes));
}

void ObjectData::StoreString8(ULONG tag, std::string bytes, ULONG codePage) {
  if (PROP_TYPE(tag) != PT_STRING8) Refuse("SetString8 needs a PT_STRING8 tag", tag);
  StoreValue(tag, std::move(bytes));
  // Set only after the value was accepted, so a refused call leaves the old code page.
  props_.SetCodePage(codePage);
}

void ObjectData::StoreStream(ULONG tag, StreamSourcePtr source) {
  if (!source) Refuse("null stream source", tag);
  if (!IsStreamType(PROP_TYPE(tag)) && PROP_TYPE(tag) != PT_OBJECT)
    Refuse("streams serve PT_BINARY, PT_STRING8, PT_UNICODE or PT_OBJECT values", tag);
  props_.Remove(PROP_ID(tag));
  streams_[PROP_ID(tag)] = ServedStream{tag, std::move(source)};
}

void ObjectData::RemoveValue(ULONG tag) {
  props_.Remove(PROP_ID(tag));
  streams_.erase(PROP_ID(tag));
}

}  // namespace Morwick::platform::memory
