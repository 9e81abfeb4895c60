// Stored values into SPropValue answers. Variable-size parts (text, bytes, arrays) are allocated
// on the caller's chain, so the whole answer goes with one MAPIFreeBuffer.
#include <climits>
#include <cstring>
#include <type_traits>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/prop_convert.h"
#include "platform/mapi/prop_types.h"
#include "platform/mapi/property_bag.h"

namespace Morwick::platform {
namespace {

// FromSpace hands out addresses that are multiples of kAlignment from the start of the space, so a
// type with a stricter alignment could not be placed there.
static_assert(alignof(SBinary) <= AnswerSpace::kAlignment && alignof(LPSTR) <= AnswerSpace::kAlignment &&
                  alignof(LARGE_INTEGER) <= AnswerSpace::kAlignment &&
                  alignof(GUID) <= AnswerSpace::kAlignment && alignof(double) <= AnswerSpace::kAlignment,
              "values placed in an answer's spare room must stay aligned");

// With an alignment of 8, for example, 13 gives (13 + 7) / 8 * 8 = 16, while 16 and 0 stay as they
// are.
constexpr std::size_t RoundUp(std::size_t size) {
  return (size + AnswerSpace::kAlignment - 1) / AnswerSpace::kAlignment * AnswerSpace::kAlignment;
}

// Places the variable-size parts of one answer, in the caller's spare room while it lasts and then
// in blocks chained to `parent`. The first failure clears ok_ for good and later calls return
// null, so the fill functions need not stop at each failure; CopyStoredProp looks at ok() once at
// the end.
class ChainWriter {
 public:
  ChainWriter(LPVOID parent, AnswerSpace* space) : parent_(parent), space_(space) {}
  bool ok() const { return ok_; }

  // Room for `count` items, uninitialised, or null after a failure. The caller must not free it by
  // itself: it lasts as long as the answer.
  template <class T>
  T* Allocate(std::size_t count) {
    if (!ok_) return nullptr;
    // Dividing keeps the test itself from overflowing, and the size passed to MAPIAllocateMore
    // below then fits its ULONG.
    if (count > ULONG_MAX / sizeof(T)) return Fail<T>();
    if (T* spare = FromSpace<T>(count)) return spare;
    LPVOID block = nullptr;
    if (MAPIAllocateMore(static_cast<ULONG>(count * sizeof(T)), parent_, &block) != S_OK)
      return Fail<T>();
    return static_cast<T*>(block);
  }

  LPSTR Text(std::string_view text) { return Terminated<char>(text.data(), text.size()); }
  LPWSTR Text(std::u16string_view text) { return Terminated<char16_t>(text.data(), text.size()); }

  SBinary Binary(std::span<const BYTE> bytes) {
    SBinary bin{0, nullptr};
    if (bytes.size() > ULONG_MAX) {
      ok_ = false;
      return bin;
    }
    // `cb` is set only once the bytes are in place, so a failed allocation leaves a count of 0
    // beside the null pointer.
    bin.lpb = Allocate<BYTE>(bytes.size());
    if (bin.lpb == nullptr) return bin;
    if (!bytes.empty()) std::memcpy(bin.lpb, bytes.data(), bytes.size());
    bin.cb = static_cast<ULONG>(bytes.size());
    return bin;
  }

  // Copies raw memory, so T must be trivially copyable and laid out like the MAPI member it is
  // assigned to.
  template <class T>
  T* Array(const std::vector<T>& values) {
    T* out = Allocate<T>(values.size());
    if (out != nullptr && !values.empty()) std::memcpy(out, values.data(), values.size() * sizeof(T));
    return out;
  }

 private:
  // Takes room from the front of the space, or returns null and leaves `next` alone when too
  // little is left, so a smaller part may still fit later. Moving `next` by rounded sizes keeps it
  // aligned for the following part, whatever its type.
  template <class T>
  T* FromSpace(std::size_t count) {
    if (space_ == nullptr) return nullptr;
    const std::size_t size = RoundUp(count * sizeof(T));
    if (size > static_cast<std::size_t>(space_->end - space_->next)) return nullptr;
    T* out = reinterpret_cast<T*>(space_->next);
    space_->next += size;
    return out;
  }
  template <class T>
  T* Fail() {
    ok_ = false;
    return nullptr;
  }
  template <class C>
  C* Terminated(const C* data, std::size_t length) {
    // Adding the terminator to this length would wrap to 0 and ask for no room at all.
    if (length == SIZE_MAX) return Fail<C>();
    C* out = Allocate<C>(length + 1);
    if (out == nullptr) return nullptr;
    if (length != 0) std::memcpy(out, data, length * sizeof(C));
    // The length comes from the view, which need not be terminated itself. Nulls inside the text
    // are copied too, though a reader of the C string stops at the first.
    out[length] = C{};
    return out;
  }

  LPVOID parent_;
  AnswerSpace* space_;
  bool ok_ = true;
};

// The 0 for an oversized list does not reach the caller as an empty list: Allocate refuses the
// same size, and CopyStoredProp then blanks the whole value.
ULONG CountOf(std::size_t size) { return size > ULONG_MAX ? 0 : static_cast<ULONG>(size); }

// `data` must already hold the alternative that belongs to `type`, since std::get throws on
// another one. CopyStoredProp sees to that with DataFitsType, or with ValueAs, whose result has
// the asked type. Numbers and times go into the union itself; a GUID, text and bytes need the
// writer.
void FillSingle(ChainWriter& writer, const PropData& data, ULONG type, _PV& value) {
  switch (type) {
    case PT_I2: value.i = std::get<std::int16_t>(data); break;
    case PT_LONG: value.l = std::get<std::int32_t>(data); break;
    case PT_ERROR: value.err = std::get<std::int32_t>(data); break;
    case PT_I8: value.li.QuadPart = std::get<std::int64_t>(data); break;
    case PT_CURRENCY: value.cur.int64 = std::get<std::int64_t>(data); break;
    case PT_R4: value.flt = std::get<float>(data); break;
    case PT_DOUBLE: value.dbl = std::get<double>(data); break;
    case PT_APPTIME: value.at = std::get<double>(data); break;
    case PT_BOOLEAN: value.b = std::get<bool>(data) ? 1 : 0; break;
    case PT_SYSTIME: value.ft = std::get<FILETIME>(data); break;
    case PT_CLSID:
      value.lpguid = writer.Allocate<GUID>(1);
      if (value.lpguid != nullptr) *value.lpguid = std::get<GUID>(data);
      break;
    case PT_STRING8: value.lpszA = writer.Text(*StoredText(data)); break;
    case PT_UNICODE: value.lpszW = writer.Text(*StoredWideText(data)); break;
    // A server entry id is answered in the SBinary member, as MAPI lays it out.
    case PT_BINARY:
    case PT_SVREID: value.bin = writer.Binary(*StoredBytes(data)); break;
  }
}

// For element types that the MAPI array member shares with the stored vector, so the items are
// copied in one block.
template <class T>
void FillArray(ChainWriter& writer, const PropData& data, ULONG& count, T*& items) {
  const auto& values = std::get<std::vector<T>>(data);
  count = CountOf(values.size());
  items = writer.Array(values);
}

// Each case writes a count and an array pointer under the same precondition as FillSingle. Lists
// of text or bytes take one allocation for the array and another for each element's contents.
void FillMulti(ChainWriter& writer, const PropData& data, ULONG type, _PV& value) {
  switch (type) {
    case PT_MV_I2: {
      const auto& values = std::get<std::vector<std::int16_t>>(data);
      value.MVi.cValues = CountOf(values.size());
      value.MVi.lpi = writer.Allocate<short>(values.size());
      if (value.MVi.lpi != nullptr)
        for (std::size_t i = 0; i < values.size(); ++i) value.MVi.lpi[i] = values[i];
      break;
    }
    case PT_MV_LONG: {
      const auto& values = std::get<std::vector<std::int32_t>>(data);
      value.MVl.cValues = CountOf(values.size());
      value.MVl.lpl = writer.Array(values);
      break;
    }
    case PT_MV_I8:
    case PT_MV_CURRENCY: {
      const auto& values = std::get<std::vector<std::int64_t>>(data);
      value.MVli.cValues = CountOf(values.size());
      // LARGE_INTEGER is a type of its own, so the numbers are assigned through QuadPart one by
      // one.
      value.MVli.lpli = writer.Allocate<LARGE_INTEGER>(values.size());
      if (value.MVli.lpli != nullptr)
        for (std::size_t i = 0; i < values.size(); ++i) value.MVli.lpli[i].QuadPart = values[i];
      break;
    }
    case PT_MV_R4: FillArray(writer, data, value.MVflt.cValues, value.MVflt.lpflt); break;
    case PT_MV_DOUBLE: FillArray(writer, data, value.MVdbl.cValues, value.MVdbl.lpdbl); break;
    case PT_MV_APPTIME: FillArray(writer, data, value.MVat.cValues, value.MVat.lpat); break;
    case PT_MV_SYSTIME: FillArray(writer, data, value.MVft.cValues, value.MVft.lpft); break;
    case PT_MV_CLSID: FillArray(writer, data, value.MVguid.cValues, value.MVguid.lpguid); break;
    case PT_MV_STRING8: {
      const auto& values = std::get<std::vector<std::string>>(data);
      value.MVszA.cValues = CountOf(values.size());
      value.MVszA.lppszA = writer.Allocate<LPSTR>(values.size());
      // After a failed Text call the loop runs on and writes null pointers, which CopyStoredProp
      // discards along with the array.
      if (value.MVszA.lppszA != nullptr)
        for (std::size_t i = 0; i < values.size(); ++i) value.MVszA.lppszA[i] = writer.Text(values[i]);
      break;
    }
    case PT_MV_UNICODE: {
      const auto& values = std::get<std::vector<std::u16string>>(data);
      value.MVszW.cValues = CountOf(values.size());
      value.MVszW.lppszW = writer.Allocate<LPWSTR>(values.size());
      if (value.MVszW.lppszW != nullptr)
        for (std::size_t i = 0; i < values.size(); ++i) value.MVszW.lppszW[i] = writer.Text(values[i]);
      break;
    }
    case PT_MV_BINARY: {
      const auto& values = std::get<std::vector<Bytes>>(data);
      value.MVbin.cValues = CountOf(values.size());
      value.MVbin.lpbin = writer.Allocate<SBinary>(values.size());
      if (value.MVbin.lpbin != nullptr)
        for (std::size_t i = 0; i < values.size(); ++i) value.MVbin.lpbin[i] = writer.Binary(values[i]);
      break;
    }
  }
}

// What ChainWriter asks for, value by value, with the rounding FromSpace applies.
struct SpaceNeeded {
  // Bytes per code unit in the answer, not in the stored text: UTF-16 asked as 8-bit text counts
  // 1.
  std::size_t unit;
  std::size_t operator()(const std::string& s) const { return RoundUp((s.size() + 1) * unit); }
  std::size_t operator()(const std::u16string& s) const { return RoundUp((s.size() + 1) * unit); }
  std::size_t operator()(const Bytes& b) const { return RoundUp(b.size()); }
  std::size_t operator()(const HeldText& s) const { return RoundUp((s.text.size() + 1) * unit); }
  std::size_t operator()(const HeldWideText& s) const { return RoundUp((s.text.size() + 1) * unit); }
  std::size_t operator()(const HeldBytes& b) const { return RoundUp(b.bytes.size()); }
  std::size_t operator()(const GUID&) const { return RoundUp(sizeof(GUID)); }
  template <class T>
  std::size_t operator()(const std::vector<T>& values) const {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::u16string> ||
                  std::is_same_v<T, Bytes>) {
      // SBinary stands in for the element of all three lists. It holds a pointer and a count, so
      // it is larger than the bare pointer a text list needs, and the sum for text comes out
      // somewhat high.
      std::size_t total = RoundUp(values.size() * sizeof(SBinary));
      for (const auto& value : values) total += (*this)(value);
      return total;
    } else {
      return RoundUp(values.size() * sizeof(T));
    }
  }
  // Values kept inside SPropValue itself need no extra room. The overloads above are better
  // matches, so only types they leave out come here.
  template <class T>
  std::size_t operator()(const T&) const { return 0; }
};

// Keeps the asked id and replaces the type: 0x0037001F becomes 0x0037000A. The code is both stored
// and returned, so the two agree.
HRESULT AnswerError(ULONG askedTag, SCODE code, SPropValue& out) {
  out.ulPropTag = CHANGE_PROP_TYPE(askedTag, PT_ERROR);
  out.dwAlignPad = 0;
  out.Value.err = code;
  return code;
}

}  // namespace

// S_OK exactly when `out` holds a value. Otherwise `out` is a PT_ERROR value carrying the returned
// code (a stored PT_ERROR value included), so that a caller filling an answer may keep it.
HRESULT CopyStoredProp(const StoredProp& prop, ULONG askedTag, ULONG codePage, LPVOID parent,
                       SPropValue& out, AnswerSpace* space) {
  out = SPropValue{};
  const ULONG storedType = PROP_TYPE(prop.tag);
  if (!DataFitsType(prop.data, storedType)) return AnswerError(askedTag, MAPI_E_CORRUPT_DATA, out);
  // Comes before the type comparison, so a stored error keeps its own code whatever type was
  // asked, instead of turning into MAPI_E_NOT_FOUND.
  if (storedType == PT_ERROR) return AnswerError(askedTag, std::get<std::int32_t>(prop.data), out);
  const ULONG askedType = PROP_TYPE(askedTag) == PT_UNSPECIFIED ? storedType : PROP_TYPE(askedTag);
  const PropData* source = &prop.data;
  // Declared outside the branch because `source` points into it until the value has been copied.
  std::optional<PropData> converted;
  if (askedType != storedType) {
    converted = ValueAs(prop, askedType, codePage);
    if (!converted) return AnswerError(askedTag, MAPI_E_NOT_FOUND, out);
    source = &*converted;
  }
  // Checked for each value, even a PT_LONG that allocates nothing. The errors above need no memory
  // and are reported first.
  if (parent == nullptr) return AnswerError(askedTag, MAPI_E_INVALID_PARAMETER, out);
  ChainWriter writer(parent, space);
  if (IsMultiValued(askedType))
    FillMulti(writer, *source, askedType, out.Value);
  else
    FillSingle(writer, *source, askedType, out.Value);
  if (!writer.ok()) {
    // The union may hold a pointer to a half-filled array. Blocks already allocated stay on the
    // parent's chain and are freed with it.
    out.Value = _PV{};
    return AnswerError(askedTag, MAPI_E_NOT_ENOUGH_MEMORY, out);
  }
  // The tag carries the real type, never PT_UNSPECIFIED: asked for 0x00370000 with UTF-16 text
  // stored, the answer is tagged 0x0037001F.
  out.ulPropTag = CHANGE_PROP_TYPE(askedTag, askedType);
  return S_OK;
}

// Bytes of spare room to plan for one value. The stored text "abc" takes (3 + 1) * 2 = 8 bytes as
// UTF-16 and 4 as 8-bit text, each then rounded up. The figure is an estimate: encoding UTF-16
// into a multi-byte code page can need more, and ChainWriter then turns to MAPIAllocateMore.
std::size_t AnswerSpaceFor(const StoredProp& prop, ULONG askedType) {
  // 8-bit text asked as UTF-16 takes two bytes a stored byte at most.
  const bool wide = (askedType & ~MV_FLAG) == PT_UNICODE;
  return std::visit(SpaceNeeded{wide ? std::size_t{2} : std::size_t{1}}, prop.data);
}

}  // namespace Morwick::platform
