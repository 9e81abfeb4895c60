/*
 * Turns the raw bytes of a property value into the platform's PropData by its MAPI type.
 * DecodePropValue picks the decoder, and the multi-valued types run the single-value decoders over
 * fixed steps or over a table of offsets. Decoders throw CorruptData when the bytes do not fit,
 * and DecodePropValue answers that with false.
 */
#include "platform/providers/pst/ltp/pst_prop_value.h"

#include <bit>
#include <cstring>

namespace Morwick::platform::pst {
namespace {

// Asks for at least the type's size and ignores what follows, so a PT_I2 kept in four bytes reads
// its first two. The copy is needed because the bytes may not be aligned for T.
template <class T>
T Fixed(ByteSpan bytes) {
  T value{};
  if (bytes.size() < sizeof(T)) throw CorruptData("value shorter than its type");
  std::memcpy(&value, bytes.data(), sizeof(T));
  return value;
}

FILETIME FileTime(ByteSpan bytes) {
  return FILETIME{Le32(bytes, 0), Le32(bytes, 4)};
}

// The first three fields are little-endian numbers and the last eight bytes keep their order: a
// value starting 33 22 11 00 has Data1 0x00112233.
GUID Guid(ByteSpan bytes) {
  GUID g{Le32(bytes, 0), Le16(bytes, 4), Le16(bytes, 6), {}};
  const ByteSpan tail = SubSpan(bytes, 8, 8);
  std::memcpy(g.Data4, tail.data(), 8);
  return g;
}

// `size` must be the width that `read` takes. With size 4, 12 bytes give three values, 10 throw,
// and none give an empty array.
template <class T, class Read>
std::vector<T> FixedArray(ByteSpan bytes, std::size_t size, Read read) {
  if (bytes.size() % size != 0) throw CorruptData("multi-valued value of a wrong size");
  std::vector<T> out;
  out.reserve(bytes.size() / size);
  for (std::size_t at = 0; at < bytes.size(); at += size) out.push_back(read(bytes.subspan(at, size)));
  return out;
}

// Variable-size multi-values: a count, the offsets of each value, then the values.
template <class T, class Read>
std::vector<T> VariableArray(ByteSpan bytes, Read read) {
  std::vector<T> out;
  if (bytes.empty()) return out;
  const std::size_t count = Le32(bytes, 0);
  // Dividing the room, not multiplying the count, cannot overflow, and it bounds the reserve
  // below. A value of 20 bytes has room for four offsets, so a count of 5 throws.
  if (count > (bytes.size() - 4) / 4) throw CorruptData("multi-valued count larger than its value");
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t begin = Le32(bytes, 4 + 4 * i);
    // Offsets count from the start of the whole value, and the last value runs to its end. With
    // count 2, offsets 12 and 15 and 20 bytes in all, the values are bytes 12 to 14 and 15 to 19.
    const std::size_t end = i + 1 < count ? Le32(bytes, 8 + 4 * i) : bytes.size();
    // Equal offsets are an empty value; a begin past its end would make the unsigned length wrap.
    if (begin > end || end > bytes.size()) throw CorruptData("multi-valued offsets out of order");
    out.push_back(read(bytes.subspan(begin, end - begin)));
  }
  return out;
}

std::string Narrow(ByteSpan b) { return std::string(b.begin(), b.end()); }
Bytes Binary(ByteSpan b) { return Bytes(b.begin(), b.end()); }

}  // namespace

// An odd last byte is dropped: five bytes give two units. Terminators and surrogates are not
// looked at.
std::u16string DecodeUtf16(ByteSpan bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  if constexpr (std::endian::native == std::endian::little) {
    if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
  } else {
    for (std::size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return text;
}

// Must list the same types as DecodePropValue: the loader asks here first and then takes a false
// from there as damage.
bool IsSupportedType(std::uint16_t type) {
  switch (type) {
    case PT_I2: case PT_LONG: case PT_ERROR: case PT_R4: case PT_DOUBLE: case PT_APPTIME: case PT_CURRENCY:
    case PT_I8: case PT_BOOLEAN: case PT_SYSTIME: case PT_CLSID: case PT_STRING8: case PT_UNICODE: case PT_BINARY:
    case PT_MV_I2: case PT_MV_LONG: case PT_MV_R4: case PT_MV_DOUBLE: case PT_MV_APPTIME: case PT_MV_CURRENCY:
    case PT_MV_I8: case PT_MV_SYSTIME: case PT_MV_CLSID: case PT_MV_STRING8: case PT_MV_UNICODE: case PT_MV_BINARY:
      return true;
    default:
      return false;
  }
}

// `out` is assigned only after a decoder has finished, so a false leaves it as it was. Some types
// share a representation, such as PT_LONG and PT_ERROR, so the caller has to keep the type beside
// the value.
bool DecodePropValue(std::uint16_t type, ByteSpan bytes, PropData& out) {
  try {
    switch (type) {
      case PT_I2: out = Fixed<std::int16_t>(bytes); return true;
      case PT_LONG: out = Fixed<std::int32_t>(bytes); return true;
      case PT_ERROR: out = Fixed<std::int32_t>(bytes); return true;
      case PT_R4: out = Fixed<float>(bytes); return true;
      case PT_DOUBLE: case PT_APPTIME: out = Fixed<double>(bytes); return true;
      case PT_CURRENCY: case PT_I8: out = Fixed<std::int64_t>(bytes); return true;
      case PT_BOOLEAN: out = Le8(bytes, 0) != 0; return true;
      case PT_SYSTIME: out = FileTime(bytes); return true;
      case PT_CLSID: out = Guid(bytes); return true;
      case PT_STRING8: out = Narrow(bytes); return true;
      case PT_UNICODE: out = DecodeUtf16(bytes); return true;
      case PT_BINARY: out = Binary(bytes); return true;
      case PT_MV_I2: out = FixedArray<std::int16_t>(bytes, 2, Fixed<std::int16_t>); return true;
      case PT_MV_LONG: out = FixedArray<std::int32_t>(bytes, 4, Fixed<std::int32_t>); return true;
      case PT_MV_R4: out = FixedArray<float>(bytes, 4, Fixed<float>); return true;
      case PT_MV_DOUBLE: case PT_MV_APPTIME: out = FixedArray<double>(bytes, 8, Fixed<double>); return true;
      case PT_MV_CURRENCY: case PT_MV_I8: out = FixedArray<std::int64_t>(bytes, 8, Fixed<std::int64_t>); return true;
      case PT_MV_SYSTIME: out = FixedArray<FILETIME>(bytes, 8, FileTime); return true;
      case PT_MV_CLSID: out = FixedArray<GUID>(bytes, 16, Guid); return true;
      case PT_MV_STRING8: out = VariableArray<std::string>(bytes, Narrow); return true;
      case PT_MV_UNICODE: out = VariableArray<std::u16string>(bytes, DecodeUtf16); return true;
      case PT_MV_BINARY: out = VariableArray<Bytes>(bytes, Binary); return true;
      default: return false;
    }
  } catch (const CorruptData&) {
    return false;
  }
}

}  // namespace Morwick::platform::pst
