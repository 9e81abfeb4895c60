/*
 * Serves property values as streams, explains why a stream could not be had, and turns property
 * names into tags. A value is looked for first among the streamed ones, which are read from the
 * property context, and then in the bag. Where the asked type fits the stored one, the stream runs
 * over the node or the bag's own buffer; otherwise the bytes are copied and converted. PropObject
 * calls these functions from GetProps, OpenProperty and GetIDsFromNames.
 */
#include "platform/providers/pst/messaging/pst_prop_object.h"

#include <bit>
#include <cstring>

#include "platform/mapi/mapi_guids.h"
#include "platform/providers/pst/ltp/pst_prop_value.h"
#include "platform/providers/pst/ltp/pst_text.h"
#include "platform/providers/pst/messaging/pst_stream.h"
#include "platform/win32/win32_text.h"

namespace Morwick::platform::pst {
namespace {

// The result is little-endian on any host and has no terminator: U+20AC becomes the bytes AC 20.
ByteVector Utf16Bytes(const std::u16string& text) {
  ByteVector out(text.size() * 2);
  if constexpr (std::endian::native == std::endian::little) {
    // The stream's bytes are UTF-16LE, which is the text's own layout here.
    if (!text.empty()) std::memcpy(out.data(), text.data(), out.size());
  } else {
    for (std::size_t i = 0; i < text.size(); ++i) {
      out[2 * i] = static_cast<std::uint8_t>(text[i]);
      out[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
  }
  return out;
}

// The first call measures and the second fills, both with an explicit length, so no terminator is
// counted or written. Empty text returns early because WideCharToMultiByte rejects a length of
// zero.
std::string Narrow(const std::u16string& text, ULONG codePage) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

bool IsEightBit(ULONG type) { return type == PT_STRING8 || type == PT_BINARY; }

// The bytes of `data` (stored as `storedType`) read as `askedType`; false when they do not
// convert.
bool ConvertBytes(ULONG storedType, ULONG askedType, ByteVector& bytes, ULONG codePage) {
  if (askedType == PT_UNSPECIFIED || askedType == storedType) return true;
  if (IsEightBit(storedType) && IsEightBit(askedType)) return true;
  if (storedType == PT_STRING8 && askedType == PT_UNICODE) {
    bytes = Utf16Bytes(Widen(std::string(bytes.begin(), bytes.end()), codePage));
    return true;
  }
  if (storedType == PT_UNICODE && (askedType == PT_STRING8 || askedType == PT_BINARY)) {
    const std::string narrow = Narrow(DecodeUtf16(bytes), codePage);
    bytes.assign(narrow.begin(), narrow.end());
    return true;
  }
  return false;
}

// Copies the value out in its stored form, whichever way the bag holds it; data that is neither
// text nor bytes gives an empty vector. The caller has already limited the stored type to text and
// binary.
ByteVector BagBytes(const PropData& data) {
  if (const auto w = StoredWideText(data)) return Utf16Bytes(std::u16string(*w));
  if (const auto s = StoredText(data)) return ByteVector(s->begin(), s->end());
  if (const auto b = StoredBytes(data)) return ByteVector(b->begin(), b->end());
  return {};
}

// The stream's bytes of a value the bag holds in its own buffer, which stay put while the bag
// lives; nullopt for an owned value, which a later Set may free, and for UTF-16 text whose code
// units are not laid out as UTF-16LE.
std::optional<ByteSpan> HeldStreamBytes(const PropData& data) {
  if (const auto* b = std::get_if<HeldBytes>(&data)) return b->bytes;
  if (const auto* s = std::get_if<HeldText>(&data))
    return ByteSpan(reinterpret_cast<const std::uint8_t*>(s->text.data()), s->text.size());
  if (const auto* w = std::get_if<HeldWideText>(&data); w != nullptr && std::endian::native == std::endian::little)
    return ByteSpan(reinterpret_cast<const std::uint8_t*>(w->text.data()), w->text.size() * sizeof(char16_t));
  return std::nullopt;
}

}  // namespace

// Null covers a missing value, an unreadable one and a type that does not convert; NoStreamReason
// then picks the error to report. Without `pc` a streamed value cannot be reached, and only the
// bag is searched.
LPSTREAM OpenValueStream(const LoadedProps& props, const PropertyContext* pc, ULONG tag, IUnknown* owner) {
  const auto id = static_cast<std::uint16_t>(PROP_ID(tag));
  const ULONG asked = PROP_TYPE(tag);
  const ULONG codePage = props.bag.CodePage();
  if (auto it = props.streamed.find(id); it != props.streamed.end() && pc != nullptr) {
    try {
      const ULONG stored = it->second.type;
      // No conversion is needed here, so the stream reads from the node and the value is not
      // loaded whole. The other path needs all the bytes in memory to convert them.
      if (asked == PT_UNSPECIFIED || asked == stored || (IsEightBit(asked) && IsEightBit(stored))) {
        if (auto node = pc->ValueNode(it->second)) return NewNodeStream(std::move(*node));
        return nullptr;
      }
      ByteVector bytes = pc->Value(it->second);
      if (!ConvertBytes(stored, asked, bytes, codePage)) return nullptr;
      return NewBytesStream(std::move(bytes));
    } catch (const CorruptData&) {
      return nullptr;
    }
  }
  const StoredProp* stored = props.bag.Find(tag);
  if (stored == nullptr || PROP_TYPE(stored->tag) == PT_ERROR) return nullptr;
  const ULONG storedType = PROP_TYPE(stored->tag);
  // Only text and binary have a byte form to stream; a number or a date in the bag gets no stream.
  if (storedType != PT_UNICODE && storedType != PT_STRING8 && storedType != PT_BINARY) return nullptr;
  const bool asStored = asked == PT_UNSPECIFIED || asked == storedType || (IsEightBit(asked) && IsEightBit(storedType));
  // A view borrows the bag's memory, so it needs an owner to keep that memory alive. Without one,
  // or when the type must change, the bytes are copied below and the stream stands on its own.
  if (owner != nullptr && asStored) {
    if (const auto held = HeldStreamBytes(stored->data)) return NewViewStream(*held, owner);
  }
  ByteVector bytes = BagBytes(stored->data);
  if (!ConvertBytes(storedType, asked, bytes, codePage)) return nullptr;
  return NewBytesStream(std::move(bytes));
}

HRESULT NoStreamReason(const LoadedProps& props, ULONG tag) {
  const auto id = static_cast<std::uint16_t>(PROP_ID(tag));
  // An id listed as streamed is a value the store holds, so failing to open it is never reported
  // as not found.
  if (props.streamed.count(id) != 0) return MAPI_E_CORRUPT_DATA;
  // For a value outside that list, the bag may keep an error in its place; only a recorded
  // corruption is passed on, and any other error reads as not found.
  const StoredProp* stored = props.bag.Find(PROP_TAG(PT_ERROR, id));
  if (stored != nullptr && PROP_TYPE(stored->tag) == PT_ERROR) {
    const auto* error = std::get_if<std::int32_t>(&stored->data);
    if (error != nullptr && static_cast<HRESULT>(*error) == MAPI_E_CORRUPT_DATA) return MAPI_E_CORRUPT_DATA;
  }
  return MAPI_E_NOT_FOUND;
}

void MarkStreamedValues(const LoadedProps& props, ULONG count, LPSPropValue values) {
  for (ULONG i = 0; i < count; ++i) {
    SPropValue& v = values[i];
    // Only entries already answered with an error are changed, and of those only ids in the
    // streamed list. The new code tells the caller to fetch the value through OpenProperty.
    if (PROP_TYPE(v.ulPropTag) != PT_ERROR) continue;
    const auto id = static_cast<std::uint16_t>(PROP_ID(v.ulPropTag));
    if (props.streamed.count(id) == 0) continue;
    v.Value.err = MAPI_E_NOT_ENOUGH_MEMORY;
  }
}

// Answers one tag for each name, at the same index. On success the caller owns the array and frees
// it with MAPIFreeBuffer; `*tags` stays null on failure once the arguments have passed.
HRESULT NamesToIds(const NameMap& names, ULONG count, LPMAPINAMEID* asked, ULONG, LPSPropTagArray* tags) {
  if (tags == nullptr || (count > 0 && asked == nullptr)) return MAPI_E_INVALID_PARAMETER;
  *tags = nullptr;
  if (count == 0) return MAPI_E_NO_SUPPORT;  // listing every name is not asked of this store
  LPVOID buffer = nullptr;
  if (MAPIAllocateBuffer(static_cast<ULONG>(CbNewSPropTagArray(count)), &buffer) != S_OK)
    return MAPI_E_NOT_ENOUGH_MEMORY;
  auto* out = static_cast<LPSPropTagArray>(buffer);
  out->cValues = count;
  bool missing = false;
  for (ULONG i = 0; i < count; ++i) {
    const MAPINAMEID* name = asked[i];
    std::optional<std::uint16_t> id;
    // A null name or one without a GUID leaves the id empty, which makes it a miss rather than a
    // failure of the whole call.
    if (name != nullptr && name->lpguid != nullptr) {
      // A PS_MAPI name is the property id itself, as MAPI defines that set.
      if (name->ulKind == MNID_ID && *name->lpguid == PS_MAPI && name->Kind.lID > 0 && name->Kind.lID < 0x8000)
        id = static_cast<std::uint16_t>(name->Kind.lID);
      else if (name->ulKind == MNID_ID) id = names.IdOf(*name->lpguid, static_cast<std::uint32_t>(name->Kind.lID));
      if (name->ulKind == MNID_STRING && name->Kind.lpwstrName != nullptr)
        id = names.IdOf(*name->lpguid, std::u16string(name->Kind.lpwstrName));
    }
    // The map knows ids but not types, so a found name carries PT_UNSPECIFIED. With three names
    // and the second unknown, the tags are id, PT_ERROR, id and the result is
    // MAPI_W_ERRORS_RETURNED, which still counts as success.
    out->aulPropTag[i] = id ? PROP_TAG(PT_UNSPECIFIED, *id) : PROP_TAG(PT_ERROR, 0);
    missing = missing || !id;
  }
  *tags = out;
  return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

}  // namespace Morwick::platform::pst
