#include "platform/mapi/prop_answer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <type_traits>
#include <vector>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/prop_types.h"

namespace Morwick::platform {
namespace {

// Bytes the answer of a text or binary value takes, without terminators; 0 for fixed-size
// values, which are never too large to answer inline.
struct MeasureAnswer {
  std::size_t unit;
  std::size_t operator()(const std::string& s) const { return s.size() * unit; }
  std::size_t operator()(const std::u16string& s) const { return s.size() * unit; }
  std::size_t operator()(const Bytes& b) const { return b.size(); }
  std::size_t operator()(const HeldText& s) const { return s.text.size() * unit; }
  std::size_t operator()(const HeldWideText& s) const { return s.text.size() * unit; }
  std::size_t operator()(const HeldBytes& b) const { return b.bytes.size(); }
  template <class T>
  std::size_t operator()(const std::vector<T>& values) const {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::u16string> ||
                  std::is_same_v<T, Bytes>) {
      std::size_t total = 0;
      for (const auto& value : values) total += (*this)(value);
      return total;
    } else {
      return values.size() * sizeof(T);
    }
  }
  template <class T>
  std::size_t operator()(const T&) const { return 0; }
};

std::size_t AnsweredSize(const PropData& data, ULONG askedType) {
  const std::size_t unit = (askedType & ~MV_FLAG) == PT_UNICODE ? 2 : 1;
  return std::visit(MeasureAnswer{unit}, data);
}

ULONG AnsweredType(const StoredProp& prop, ULONG askedTag) {
  return PROP_TYPE(askedTag) == PT_UNSPECIFIED ? PROP_TYPE(prop.tag) : PROP_TYPE(askedTag);
}

void SetError(SPropValue& value, ULONG tag, SCODE code) {
  value.ulPropTag = CHANGE_PROP_TYPE(tag, PT_ERROR);
  value.dwAlignPad = 0;
  value.Value.err = code;
}

// The values, then `spare` bytes for what they point to, in one block.
HRESULT AllocateValues(ULONG count, std::size_t spare, LPSPropValue* props, AnswerSpace* space) {
  // One value more than asked keeps a zero-length answer a real, freeable block.
  if (count >= ULONG_MAX / sizeof(SPropValue)) return MAPI_E_NOT_ENOUGH_MEMORY;
  const std::size_t valuesSize = (std::size_t{count} + 1) * sizeof(SPropValue);
  if (spare > ULONG_MAX - valuesSize) spare = 0;
  LPVOID block = nullptr;
  if (MAPIAllocateBuffer(static_cast<ULONG>(valuesSize + spare), &block) != S_OK)
    return MAPI_E_NOT_ENOUGH_MEMORY;
  *props = static_cast<LPSPropValue>(block);
  if (space != nullptr) {
    space->next = static_cast<BYTE*>(block) + valuesSize;
    space->end = space->next + spare;
  }
  return S_OK;
}

// What the first pass over the tags learns of each: the stored value to answer, or null and
// the error to answer instead.
struct PlannedValue {
  const StoredProp* stored;
  SCODE error;
};

// Each tag is looked up and measured once, in one pass: the answer's values and the room for
// what they point to are then allocated as one block. Most answers are a few columns: their
// plans stay on the stack.
class AnswerPlan {
 public:
  AnswerPlan(const PropertyBag& bag, const ULONG* tags, ULONG tagCount, const FaultPlan* faults,
             std::size_t maxInline) {
    if (tagCount > few_.size()) many_.resize(tagCount);
    planned_ = many_.empty() ? few_.data() : many_.data();
    std::size_t spare = 0;
    for (ULONG i = 0; i < tagCount; ++i) spare += Plan(bag, tags[i], faults, maxInline, planned_[i]);
    // More than an answer can hold: every value then takes a block of its own.
    spare_ = spare > ULONG_MAX ? 0 : spare;
  }
  AnswerPlan(const AnswerPlan&) = delete;
  AnswerPlan& operator=(const AnswerPlan&) = delete;
  const PlannedValue& operator[](ULONG i) const { return planned_[i]; }
  std::size_t Spare() const { return spare_; }

 private:
  // The room the tag's value takes in the answer's block.
  static std::size_t Plan(const PropertyBag& bag, ULONG tag, const FaultPlan* faults,
                          std::size_t maxInline, PlannedValue& out) {
    // The bag is asked first: most tags it lacks are told in a few instructions.
    const StoredProp* stored = bag.Find(tag);
    if (stored == nullptr || !IsKnownPropType(PROP_TYPE(tag)) || (faults != nullptr && faults->Dropped(tag))) {
      out = PlannedValue{nullptr, MAPI_E_NOT_FOUND};
      return 0;
    }
    const ULONG askedType = AnsweredType(*stored, tag);
    if (maxInline != SIZE_MAX && AnsweredSize(stored->data, askedType) > maxInline) {
      out = PlannedValue{nullptr, MAPI_E_NOT_ENOUGH_MEMORY};
      return 0;
    }
    out = PlannedValue{stored, S_OK};
    return AnswerSpaceFor(*stored, askedType);
  }

  // Not cleared: every entry an answer reads is written first.
  std::array<PlannedValue, 64> few_;
  std::vector<PlannedValue> many_;
  PlannedValue* planned_ = nullptr;
  std::size_t spare_ = 0;
};

// The tags a null tag array stands for: every stored property, 8-bit text as UTF-16 when the
// caller asked for Unicode.
std::vector<ULONG> StoredTags(const PropertyBag& bag, ULONG flags, const FaultPlan* faults) {
  std::vector<ULONG> tags;
  for (ULONG tag : bag.Tags()) {
    if (faults != nullptr && faults->Dropped(tag)) continue;
    if ((flags & MAPI_UNICODE) != 0) {
      if (PROP_TYPE(tag) == PT_STRING8) tag = CHANGE_PROP_TYPE(tag, PT_UNICODE);
      if (PROP_TYPE(tag) == PT_MV_STRING8) tag = CHANGE_PROP_TYPE(tag, PT_MV_UNICODE);
    }
    tags.push_back(tag);
  }
  return tags;
}

// With MAPI_UNICODE, a PT_UNSPECIFIED tag for 8-bit text is answered in UTF-16, as the caller
// asked for Unicode strings.
std::vector<ULONG> WideForUnspecified(const PropertyBag& bag, const SPropTagArray* tags) {
  std::vector<ULONG> asked(tags->aulPropTag, tags->aulPropTag + tags->cValues);
  for (ULONG& tag : asked) {
    if (PROP_TYPE(tag) != PT_UNSPECIFIED) continue;
    const StoredProp* stored = bag.Find(tag);
    if (stored == nullptr) continue;
    if (PROP_TYPE(stored->tag) == PT_STRING8) tag = CHANGE_PROP_TYPE(tag, PT_UNICODE);
    if (PROP_TYPE(stored->tag) == PT_MV_STRING8) tag = CHANGE_PROP_TYPE(tag, PT_MV_UNICODE);
  }
  return asked;
}

bool AnyUnspecified(const SPropTagArray* tags) {
  return std::any_of(tags->aulPropTag, tags->aulPropTag + tags->cValues,
                     [](ULONG tag) { return PROP_TYPE(tag) == PT_UNSPECIFIED; });
}

}  // namespace

HRESULT AnswerTags(const PropertyBag& bag, const ULONG* tags, ULONG tagCount,
                   const FaultPlan* faults, std::size_t maxInline, LPSPropValue* props) {
  *props = nullptr;
  LPSPropValue values = nullptr;
  AnswerSpace space;
  const AnswerPlan plan(bag, tags, tagCount, faults, maxInline);
  if (HRESULT hr = AllocateValues(tagCount, plan.Spare(), &values, &space); hr != S_OK) return hr;
  bool errors = false;
  for (ULONG i = 0; i < tagCount; ++i) {
    const ULONG tag = tags[i];
    SPropValue& value = values[i];
    const PlannedValue& planned = plan[i];
    if (planned.stored == nullptr) {
      SetError(value, tag, planned.error);
    } else {
      const HRESULT hr = CopyStoredProp(*planned.stored, tag, bag.CodePage(), values, value, &space);
      if (hr == MAPI_E_NOT_ENOUGH_MEMORY && PROP_TYPE(planned.stored->tag) != PT_ERROR) {
        // The allocator itself gave out: no partial answer.
        MAPIFreeBuffer(values);
        return MAPI_E_NOT_ENOUGH_MEMORY;
      }
    }
    errors = errors || PROP_TYPE(value.ulPropTag) == PT_ERROR;
  }
  *props = values;
  return errors ? MAPI_W_ERRORS_RETURNED : S_OK;
}

HRESULT AnswerAllErrors(const ULONG* tags, ULONG tagCount, SCODE code, LPSPropValue* props) {
  *props = nullptr;
  LPSPropValue values = nullptr;
  if (HRESULT hr = AllocateValues(tagCount, 0, &values, nullptr); hr != S_OK) return hr;
  for (ULONG i = 0; i < tagCount; ++i) SetError(values[i], tags[i], code);
  *props = values;
  return tagCount == 0 ? S_OK : MAPI_W_ERRORS_RETURNED;
}

HRESULT AnswerGetProps(const PropertyBag& bag, const SPropTagArray* tags, ULONG flags,
                       ULONG* count, LPSPropValue* props, const FaultPlan* faults,
                       std::size_t maxInline) {
  if (count == nullptr || props == nullptr) return MAPI_E_INVALID_PARAMETER;
  *count = 0;
  *props = nullptr;
  if ((flags & ~MAPI_UNICODE) != 0) return MAPI_E_UNKNOWN_FLAGS;
  HRESULT hr;
  if (tags == nullptr) {
    const std::vector<ULONG> stored = StoredTags(bag, flags, faults);
    hr = AnswerTags(bag, stored.data(), static_cast<ULONG>(stored.size()), faults, maxInline, props);
    if (SUCCEEDED(hr)) *count = static_cast<ULONG>(stored.size());
  } else if ((flags & MAPI_UNICODE) != 0 && AnyUnspecified(tags)) {
    const std::vector<ULONG> asked = WideForUnspecified(bag, tags);
    hr = AnswerTags(bag, asked.data(), tags->cValues, faults, maxInline, props);
    if (SUCCEEDED(hr)) *count = tags->cValues;
  } else {
    hr = AnswerTags(bag, tags->aulPropTag, tags->cValues, faults, maxInline, props);
    if (SUCCEEDED(hr)) *count = tags->cValues;
  }
  return hr;
}

HRESULT AnswerGetProps(const PropertyBag& bag, const SPropTagArray* tags, ULONG flags,
                       ULONG* count, LPSPropValue* props, std::size_t maxInline) {
  return AnswerGetProps(bag, tags, flags, count, props, nullptr, maxInline);
}

}  // namespace Morwick::platform
