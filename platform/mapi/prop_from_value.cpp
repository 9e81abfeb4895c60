/*
 * Copies a caller's SPropValue into a StoredProp that owns all its memory. StoredFromValue sends
 * the value to Single or Multi by its MV_FLAG, and these check the pointers and build the PropData
 * alternative that the type calls for. A false from any helper means the value is refused, and
 * StoredFromValue then returns without touching its output.
 */
#include "platform/mapi/prop_from_value.h"

namespace Morwick::platform {
namespace {

// A null pointer is accepted with a count of 0 and gives an empty vector; with any other count it
// is refused.
template <class T, class Source>
bool Array(const Source* items, ULONG count, std::vector<T>& out) {
  if (count != 0 && items == nullptr) return false;
  out.assign(items, items + count);
  return true;
}

bool BytesOf(const SBinary& bin, Bytes& out) {
  if (bin.cb != 0 && bin.lpb == nullptr) return false;
  out.assign(bin.lpb, bin.lpb + bin.cb);
  return true;
}

// Each text ends at its first null character. One null pointer among the items refuses the whole
// list, so no element is dropped silently and positions stay as given.
template <class C>
bool Texts(C* const* items, ULONG count, std::vector<std::basic_string<C>>& out) {
  if (count != 0 && items == nullptr) return false;
  out.clear();
  for (ULONG i = 0; i < count; ++i) {
    if (items[i] == nullptr) return false;
    out.emplace_back(items[i]);
  }
  return true;
}

bool Single(const _PV& v, ULONG type, PropData& data) {
  switch (type) {
    // The braces reject narrowing when compiled, should the MAPI member be wider than the stored
    // type.
    case PT_I2: data = std::int16_t{v.i}; return true;
    case PT_LONG: data = std::int32_t{v.l}; return true;
    case PT_ERROR: data = std::int32_t{v.err}; return true;
    case PT_I8: data = std::int64_t{v.li.QuadPart}; return true;
    case PT_CURRENCY: data = std::int64_t{v.cur.int64}; return true;
    case PT_R4: data = v.flt; return true;
    case PT_DOUBLE: data = v.dbl; return true;
    case PT_APPTIME: data = v.at; return true;
    // Any nonzero value becomes true, so a 2 given here is answered later as 1.
    case PT_BOOLEAN: data = v.b != 0; return true;
    case PT_SYSTIME: data = v.ft; return true;
    case PT_CLSID:
      if (v.lpguid == nullptr) return false;
      data = *v.lpguid;
      return true;
    case PT_STRING8:
      if (v.lpszA == nullptr) return false;
      data = std::string(v.lpszA);
      return true;
    case PT_UNICODE:
      if (v.lpszW == nullptr) return false;
      data = std::u16string(v.lpszW);
      return true;
    case PT_BINARY: {
      Bytes bytes;
      if (!BytesOf(v.bin, bytes)) return false;
      data = std::move(bytes);
      return true;
    }
    default: return false;
  }
}

// T is named by the caller because it decides which vector alternative `data` takes, and
// DataFitsType later accepts just the one listed for the type.
template <class T, class Source>
bool Put(const Source* items, ULONG count, PropData& data) {
  std::vector<T> values;
  if (!Array(items, count, values)) return false;
  data = std::move(values);
  return true;
}

bool Multi(const _PV& v, ULONG type, PropData& data) {
  switch (type) {
    case PT_MV_I2: return Put<std::int16_t>(v.MVi.lpi, v.MVi.cValues, data);
    case PT_MV_LONG: return Put<std::int32_t>(v.MVl.lpl, v.MVl.cValues, data);
    case PT_MV_R4: return Put<float>(v.MVflt.lpflt, v.MVflt.cValues, data);
    case PT_MV_DOUBLE: return Put<double>(v.MVdbl.lpdbl, v.MVdbl.cValues, data);
    case PT_MV_APPTIME: return Put<double>(v.MVat.lpat, v.MVat.cValues, data);
    case PT_MV_SYSTIME: return Put<FILETIME>(v.MVft.lpft, v.MVft.cValues, data);
    case PT_MV_CLSID: return Put<GUID>(v.MVguid.lpguid, v.MVguid.cValues, data);
    case PT_MV_I8:
    case PT_MV_CURRENCY: {
      // Checked here because the values are read through QuadPart, which Put cannot do.
      if (v.MVli.cValues != 0 && v.MVli.lpli == nullptr) return false;
      std::vector<std::int64_t> values;
      for (ULONG i = 0; i < v.MVli.cValues; ++i) values.push_back(v.MVli.lpli[i].QuadPart);
      data = std::move(values);
      return true;
    }
    case PT_MV_STRING8: {
      std::vector<std::string> values;
      if (!Texts(v.MVszA.lppszA, v.MVszA.cValues, values)) return false;
      data = std::move(values);
      return true;
    }
    case PT_MV_UNICODE: {
      std::vector<std::u16string> values;
      if (!Texts(v.MVszW.lppszW, v.MVszW.cValues, values)) return false;
      data = std::move(values);
      return true;
    }
    case PT_MV_BINARY: {
      if (v.MVbin.cValues != 0 && v.MVbin.lpbin == nullptr) return false;
      std::vector<Bytes> values(v.MVbin.cValues);
      // The inner pointers are checked as well: an element with a count but no bytes refuses the
      // list, while an empty element is kept.
      for (ULONG i = 0; i < v.MVbin.cValues; ++i)
        if (!BytesOf(v.MVbin.lpbin[i], values[i])) return false;
      data = std::move(values);
      return true;
    }
    default: return false;
  }
}

}  // namespace

// Keeps the tag whole, id and type. `out` is assigned only after the copy succeeded, so a refused
// value leaves it as it was.
HRESULT StoredFromValue(const SPropValue& value, StoredProp& out) {
  const ULONG type = PROP_TYPE(value.ulPropTag);
  PropData data;
  // A type with further flags finds no case on either side: 0x3003 goes to Multi, 0x2003 to
  // Single, and both are refused.
  const bool kept = (type & MV_FLAG) != 0 ? Multi(value.Value, type, data) : Single(value.Value, type, data);
  if (!kept) return MAPI_E_INVALID_PARAMETER;
  out = StoredProp{value.ulPropTag, std::move(data)};
  return S_OK;
}

}  // namespace Morwick::platform
