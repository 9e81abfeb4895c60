/*
 * Gathers what one object holds into a PropView and turns that view into a GetProps array, a table
 * row or a stream source. ViewBuilder copies the stored values and streams in its constructor; its
 * user then adds computed values and takes the finished view, after which the builder is spent.
 * AnswerProps lets AnswerGetProps fill the array from the bag and then patches in what only the
 * streams or objects know. GetProps answers and rows respect maxInline, while StreamOf does not
 * check it and needs a view built for kStream.
 */
#include "platform/providers/memory/prop_view.h"

#include <algorithm>
#include <vector>

#include "platform/providers/memory/prop_types.h"

namespace Morwick::platform::memory {
namespace {

bool IsTextType(ULONG type) { return type == PT_STRING8 || type == PT_UNICODE; }

// Only the 8-bit text types change, and only under MAPI_UNICODE; it picks the tag for callers that
// left the type open.
ULONG UnicodeFor(ULONG tag, ULONG flags) {
  if ((flags & MAPI_UNICODE) == 0) return tag;
  if (PROP_TYPE(tag) == PT_STRING8) return CHANGE_PROP_TYPE(tag, PT_UNICODE);
  if (PROP_TYPE(tag) == PT_MV_STRING8) return CHANGE_PROP_TYPE(tag, PT_MV_UNICODE);
  return tag;
}

// UTF-16 goes out low byte first with no terminator, so u"A" gives 41 00. A value that is neither
// bytes nor text gives an empty result.
Bytes BytesOf(const PropData& data) {
  if (const auto* bytes = std::get_if<Bytes>(&data)) return *bytes;
  if (const auto* text = std::get_if<std::string>(&data)) return Bytes(text->begin(), text->end());
  Bytes out;
  if (const auto* wide = std::get_if<std::u16string>(&data)) {
    out.reserve(wide->size() * 2);
    for (char16_t unit : *wide) {
      out.push_back(static_cast<BYTE>(unit & 0xFF));
      out.push_back(static_cast<BYTE>(unit >> 8));
    }
  }
  return out;
}

// A streamed value read in whole, as the bag would hold it.
StoredProp Materialize(const ServedStream& stream) {
  Bytes bytes = ReadWhole(*stream.source);
  switch (PROP_TYPE(stream.tag)) {
    case PT_STRING8:
      return {stream.tag, std::string(bytes.begin(), bytes.end())};
    case PT_UNICODE: {
      // The division drops an odd last byte: 5 bytes give 2 units, which also keeps the index 2 *
      // i + 1 inside the buffer.
      std::u16string text(bytes.size() / 2, u'\0');
      for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
      return {stream.tag, std::move(text)};
    }
    default:
      return {stream.tag, std::move(bytes)};
  }
}

// Text in the other width, converted as GetProps converts it.
HRESULT ConvertText(const StoredProp& prop, ULONG askedType, ULONG codePage, Bytes* out) {
  // The buffer is the parent for whatever CopyStoredProp allocates, so the text is copied to `out`
  // before the one free at the end.
  LPVOID parent = nullptr;
  if (MAPIAllocateBuffer(sizeof(SPropValue), &parent) != S_OK) return MAPI_E_NOT_ENOUGH_MEMORY;
  SPropValue value{};
  HRESULT hr = CopyStoredProp(prop, CHANGE_PROP_TYPE(prop.tag, askedType), codePage, parent, value);
  if (hr == S_OK && PROP_TYPE(value.ulPropTag) == PT_UNICODE && value.Value.lpszW != nullptr) {
    *out = BytesOf(std::u16string(value.Value.lpszW));
  } else if (hr == S_OK && PROP_TYPE(value.ulPropTag) == PT_STRING8 && value.Value.lpszA != nullptr) {
    *out = BytesOf(std::string(value.Value.lpszA));
  } else if (hr == S_OK) {
    // A conversion can succeed as a call and still answer PT_ERROR; the code inside then becomes
    // the result.
    hr = PROP_TYPE(value.ulPropTag) == PT_ERROR ? value.Value.err : MAPI_E_CALL_FAILED;
  }
  MAPIFreeBuffer(parent);
  return hr;
}

void SetError(SPropValue& out, ULONG tag, SCODE code) {
  out.ulPropTag = CHANGE_PROP_TYPE(tag, PT_ERROR);
  out.Value.err = code;
}

void SetObject(SPropValue& out, ULONG tag) {
  out.ulPropTag = CHANGE_PROP_TYPE(tag, PT_OBJECT);
  out.Value.x = 0;
}

// Matches by id alone; whether the asked type suits an object is left to the caller.
const ULONG* FindObject(const PropView& view, ULONG tag) {
  for (const ULONG& object : view.objects)
    if (PROP_ID(object) == PROP_ID(tag)) return &object;
  return nullptr;
}

// Puts into `out` what a streamed or object-valued property answers to `asked`.
void AnswerServed(const PropView& view, ULONG asked, ULONG flags, LPVOID parent, SPropValue& out) {
  // Each plain return below leaves `out` as AnswerGetProps filled it, which is the answer for an
  // unknown id or an unsuitable type.
  const ULONG type = PROP_TYPE(asked);
  if (FindObject(view, asked) != nullptr) {
    if (type == PT_OBJECT || type == PT_UNSPECIFIED) SetObject(out, asked);
    return;
  }
  auto found = view.streams.find(PROP_ID(asked));
  if (found == view.streams.end()) return;
  const ServedStream& stream = found->second;
  if (PROP_TYPE(stream.tag) == PT_OBJECT) {
    if (type == PT_OBJECT || type == PT_UNSPECIFIED) SetObject(out, asked);
    return;
  }
  // An open type takes the stream's own, widened under MAPI_UNICODE; a given type is kept, so a
  // text stream can be answered in the other width.
  const ULONG tag = type == PT_UNSPECIFIED ? UnicodeFor(stream.tag, flags) : asked;
  if (!IsStreamType(PROP_TYPE(tag))) return;
  // The size is compared before Materialize, so a stream over the limit is never read into memory.
  if (stream.source->Size() > view.maxInline) return SetError(out, tag, MAPI_E_NOT_ENOUGH_MEMORY);
  const HRESULT hr = CopyStoredProp(Materialize(stream), tag, view.bag.CodePage(), parent, out);
  if (FAILED(hr)) SetError(out, tag, hr);
}

std::vector<ULONG> AllTags(const PropView& view, ULONG flags) {
  std::vector<ULONG> tags;
  for (ULONG tag : view.bag.Tags()) tags.push_back(UnicodeFor(tag, flags));
  for (const auto& [id, stream] : view.streams) tags.push_back(UnicodeFor(stream.tag, flags));
  for (ULONG tag : view.objects) tags.push_back(tag);
  // Bag, streams and objects are appended one after the other; sorting by id makes the result
  // independent of where a value is kept.
  std::sort(tags.begin(), tags.end(), [](ULONG a, ULONG b) { return PROP_ID(a) < PROP_ID(b); });
  return tags;
}

// Hands out a real buffer even for zero values, so the caller can free *props as after any other
// success.
HRESULT AnswerNothing(ULONG* count, LPSPropValue* props) {
  LPVOID buffer = nullptr;
  if (MAPIAllocateBuffer(sizeof(SPropValue), &buffer) != S_OK) return MAPI_E_NOT_ENOUGH_MEMORY;
  *count = 0;
  *props = static_cast<LPSPropValue>(buffer);
  return S_OK;
}

}  // namespace

// For kAnswer a value over the limit is replaced by a PT_ERROR entry and not copied. The test uses
// the smallest possible answer: 300 UTF-16 units under a limit of 500 count as 300 and stay,
// because an 8-bit answer might still fit. For kStream the value is kept whatever its size.
ViewBuilder::ViewBuilder(const ObjectData& object, const WantedIds* wanted, std::size_t maxInline, ViewFor purpose)
    : object_(object), wanted_(wanted) {
  const FaultPlan& faults = *object.SharedFaults();
  view_.maxInline = maxInline;
  view_.bag.SetCodePage(object.Props().CodePage());
  for (ULONG tag : object.Props().Tags()) {
    if (!Wants(tag) || faults.Dropped(tag)) continue;
    const StoredProp* stored = object.Props().Find(tag);
    if (purpose == ViewFor::kAnswer && SmallestAnswerSize(stored->data) > maxInline)
      view_.bag.Set(CHANGE_PROP_TYPE(stored->tag, PT_ERROR), static_cast<std::int32_t>(MAPI_E_NOT_ENOUGH_MEMORY));
    else
      view_.bag.Set(stored->tag, stored->data);
  }
  // Streams are taken over without a size check, since only their source is carried here; the
  // limit is applied when an answer is made.
  for (const auto& [id, stream] : object.Streams())
    if (Wants(stream.tag) && !faults.Dropped(stream.tag)) view_.streams.emplace(id, stream);
}

bool ViewBuilder::Wants(ULONG tag) const { return wanted_ == nullptr || wanted_->count(PROP_ID(tag)) != 0; }

// A stored id that was dropped stays absent and is not replaced by a computed value, because the
// object itself is asked as well as the view. The last test lets the first computed value for a
// tag win.
bool ViewBuilder::Open(ULONG tag) const {
  return Wants(tag) && !object_.Props().Has(tag) && object_.FindStream(tag) == nullptr &&
         !object_.SharedFaults()->Dropped(tag) && !view_.bag.Has(tag);
}

WantedIds WantedOf(const SPropTagArray* tags) {
  WantedIds ids;
  if (tags != nullptr)
    for (ULONG i = 0; i < tags->cValues; ++i) ids.insert(PROP_ID(tags->aulPropTag[i]));
  return ids;
}

// Returns MAPI_W_ERRORS_RETURNED, which is a success code, as soon as one value is PT_ERROR; the
// outputs are set in that case too.
HRESULT AnswerProps(const PropView& view, const SPropTagArray* tags, ULONG flags, ULONG* count,
                    LPSPropValue* props) {
  if (count == nullptr || props == nullptr) return MAPI_E_INVALID_PARAMETER;
  std::vector<ULONG> asked;
  if (tags == nullptr) {
    asked = AllTags(view, flags);
    if (asked.empty()) return AnswerNothing(count, props);
  } else {
    asked.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
  }
  // An SPropTagArray is a count followed by its tags, so a ULONG vector can stand in for one: two
  // tags A and B become {2, A, B}. The vector must outlive the AnswerGetProps call.
  std::vector<ULONG> array(asked.size() + 1);
  array[0] = static_cast<ULONG>(asked.size());
  std::copy(asked.begin(), asked.end(), array.begin() + 1);
  const auto* explicitTags = reinterpret_cast<const SPropTagArray*>(array.data());
  ULONG answered = 0;
  LPSPropValue values = nullptr;
  HRESULT hr = AnswerGetProps(view.bag, explicitTags, flags, &answered, &values, view.maxInline);
  if (FAILED(hr)) return hr;
  bool errors = false;
  for (ULONG i = 0; i < answered; ++i) {
    // Pairs asked[i] with values[i], so it depends on the answers coming back in the order asked.
    // `values` is also the parent for anything the patched entry allocates.
    if (!view.bag.Has(asked[i])) AnswerServed(view, asked[i], flags, values, values[i]);
    errors = errors || PROP_TYPE(values[i].ulPropTag) == PT_ERROR;
  }
  *count = answered;
  *props = values;
  return errors ? MAPI_W_ERRORS_RETURNED : S_OK;
}

// Measures with ValueSize, two bytes a UTF-16 unit, and is thus stricter than the builder: 300
// units under a limit of 500 count as 600 and become an error here. A value of exactly the limit
// is kept.
PropertyBag RowOf(const PropView& view) {
  PropertyBag row;
  row.SetCodePage(view.bag.CodePage());
  auto add = [&](const StoredProp& prop) {
    if (ValueSize(prop.data) > view.maxInline)
      row.Set(CHANGE_PROP_TYPE(prop.tag, PT_ERROR), static_cast<std::int32_t>(MAPI_E_NOT_ENOUGH_MEMORY));
    else
      row.Set(prop.tag, prop.data);
  };
  for (ULONG tag : view.bag.Tags()) add(*view.bag.Find(tag));
  for (const auto& [id, stream] : view.streams) {
    // Rows leave out object-valued properties; those in view.objects are not looked at either.
    if (PROP_TYPE(stream.tag) == PT_OBJECT) continue;
    if (stream.source->Size() > view.maxInline)
      row.Set(CHANGE_PROP_TYPE(stream.tag, PT_ERROR), static_cast<std::int32_t>(MAPI_E_NOT_ENOUGH_MEMORY));
    else
      add(Materialize(stream));
  }
  return row;
}

namespace {

// Text asked in the other width than it is kept in is converted; anything else is its bytes.
HRESULT Serve(const StoredProp& prop, ULONG askedType, ULONG codePage, StreamSourcePtr* source) {
  // Conversion happens only between the two text types. PT_UNSPECIFIED or PT_BINARY asked of
  // Unicode text gives its UTF-16 bytes.
  const ULONG storedType = PROP_TYPE(prop.tag);
  if (IsTextType(askedType) && IsTextType(storedType) && askedType != storedType) {
    Bytes converted;
    if (HRESULT hr = ConvertText(prop, askedType, codePage, &converted); FAILED(hr)) return hr;
    *source = BytesSource(std::move(converted));
  } else {
    *source = BytesSource(BytesOf(prop.data));
  }
  return S_OK;
}

HRESULT ServeStreamed(const ServedStream& stream, ULONG askedType, ULONG codePage, StreamSourcePtr* source) {
  const ULONG served = PROP_TYPE(stream.tag);
  // PT_OBJECT has to be asked of an object and any other type of a non-object; PT_UNSPECIFIED fits
  // both.
  if (askedType != PT_UNSPECIFIED && (askedType == PT_OBJECT) != (served == PT_OBJECT)) return MAPI_E_NOT_FOUND;
  // Only a change of text width needs the whole value in memory; otherwise the caller gets the
  // stream's own source, unread.
  if (IsTextType(askedType) && IsTextType(served) && askedType != served)
    return Serve(Materialize(stream), askedType, codePage, source);
  *source = stream.source;
  return S_OK;
}

}  // namespace

// Streams are searched before the bag, and an object can only come from there, so PT_OBJECT ends
// with MAPI_E_NOT_FOUND once no stream matches.
HRESULT StreamOf(const PropView& view, ULONG tag, StreamSourcePtr* source) {
  const ULONG type = PROP_TYPE(tag);
  if (type != PT_UNSPECIFIED && type != PT_OBJECT && !IsStreamType(type)) return MAPI_E_INTERFACE_NOT_SUPPORTED;
  if (auto found = view.streams.find(PROP_ID(tag)); found != view.streams.end())
    return ServeStreamed(found->second, type, view.bag.CodePage(), source);
  if (type == PT_OBJECT) return MAPI_E_NOT_FOUND;
  const StoredProp* stored = view.bag.Find(tag);
  // A PT_ERROR entry holds a code and no bytes, so it counts as absent.
  if (stored == nullptr || PROP_TYPE(stored->tag) == PT_ERROR) return MAPI_E_NOT_FOUND;
  if (!IsStreamType(PROP_TYPE(stored->tag))) return MAPI_E_INTERFACE_NOT_SUPPORTED;
  return Serve(*stored, type, view.bag.CodePage(), source);
}

}  // namespace Morwick::platform::memory
