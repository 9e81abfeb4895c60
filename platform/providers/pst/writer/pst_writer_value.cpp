/*
 * Turns a property value held in a variant into the bytes a store keeps, with the layout chosen by
 * the type half of the property tag. Single values and multi-values of fixed-size elements are
 * plain runs of bytes, while multi-values of strings and binaries go through Variable, which puts
 * a table of offsets in front. As stands between the variant and every writer, so a value that
 * does not match its tag ends in PstWriteError and not in wrong bytes.
 */
#include "platform/providers/pst/writer/pst_writer_value.h"

#include <cstring>
#include <type_traits>

#include "platform/providers/pst/writer/pst_writer_ndb.h"

namespace Morwick::platform::pst {
namespace {

// Copies the bytes as they lie in memory, so they come out in the machine's own order: on a
// little-endian host the 16-bit 0x0102 becomes 02 01. Callers pass scalars only; structures are
// taken apart field by field.
template <class T>
void PutFixed(ByteVector& out, const T& value) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

// The low half goes first, so on a little-endian host the eight bytes also read as one 64-bit tick
// count.
void PutFileTime(ByteVector& out, const FILETIME& t) {
  PutFixed(out, static_cast<std::uint32_t>(t.dwLowDateTime));
  PutFixed(out, static_cast<std::uint32_t>(t.dwHighDateTime));
}

void PutGuid(ByteVector& out, const GUID& g) {
  PutFixed(out, static_cast<std::uint32_t>(g.Data1));
  PutFixed(out, static_cast<std::uint16_t>(g.Data2));
  PutFixed(out, static_cast<std::uint16_t>(g.Data3));
  // Data4 is a byte array and has no byte order to keep; with it the GUID takes 16 bytes.
  out.insert(out.end(), g.Data4, g.Data4 + 8);
}

// Neither a length nor a terminator is written, so an empty string gives no bytes.
void PutText(ByteVector& out, const std::u16string& s) {
  for (char16_t c : s) PutFixed(out, static_cast<std::uint16_t>(c));
}

// Count, the offset of each value from the start, then the values.
template <class T, class Put>
ByteVector Variable(const std::vector<T>& values, Put put) {
  ByteVector body;
  ByteVector out;
  PutFixed(out, static_cast<std::uint32_t>(values.size()));
  // The count and each offset take 4 bytes. For the 8-bit strings "ab" and "c" start is 12, the
  // offsets are 12 and 14, and the whole is 15 bytes long. An empty list leaves just the zero
  // count.
  const std::size_t start = 4 + 4 * values.size();
  for (const T& v : values) {
    // The offset must be taken before put makes body longer.
    PutFixed(out, static_cast<std::uint32_t>(start + body.size()));
    put(body, v);
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The alternative must match exactly: an int16_t under a PT_LONG tag throws and is not widened.
// The reference points into data and lives no longer than it.
template <class T>
const T& As(const PropData& data, ULONG tag) {
  if (const T* v = std::get_if<T>(&data)) return *v;
  throw PstWriteError("value does not fit the type of property " + std::to_string(tag));
}

}  // namespace

std::size_t FixedCellSize(std::uint16_t type) {
  switch (type) {
    case PT_BOOLEAN: return 1;
    case PT_I2: return 2;
    case PT_LONG: case PT_R4: case PT_ERROR: return 4;
    case PT_DOUBLE: case PT_APPTIME: case PT_CURRENCY: case PT_I8: case PT_SYSTIME: return 8;
    // PT_CLSID ends here too, although EncodePropValue always gives it 16 bytes.
    default: return 0;
  }
}

ByteVector EncodePropValue(ULONG tag, const PropData& data) {
  ByteVector out;
  switch (PROP_TYPE(tag)) {
    case PT_I2: PutFixed(out, As<std::int16_t>(data, tag)); break;
    case PT_LONG: case PT_ERROR: PutFixed(out, As<std::int32_t>(data, tag)); break;
    case PT_R4: PutFixed(out, As<float>(data, tag)); break;
    case PT_DOUBLE: case PT_APPTIME: PutFixed(out, As<double>(data, tag)); break;
    case PT_CURRENCY: case PT_I8: PutFixed(out, As<std::int64_t>(data, tag)); break;
    // One byte, as FixedCellSize says for this type.
    case PT_BOOLEAN: out.push_back(As<bool>(data, tag) ? 1 : 0); break;
    case PT_SYSTIME: PutFileTime(out, As<FILETIME>(data, tag)); break;
    case PT_CLSID: PutGuid(out, As<GUID>(data, tag)); break;
    case PT_STRING8: {
      const auto& s = As<std::string>(data, tag);
      out.assign(s.begin(), s.end());
      break;
    }
    case PT_UNICODE: PutText(out, As<std::u16string>(data, tag)); break;
    case PT_BINARY: out = As<Bytes>(data, tag); break;
    // Multi-values of fixed-size elements carry no count: it follows from the length, so three
    // 16-bit values are simply 6 bytes.
    case PT_MV_I2: for (auto v : As<std::vector<std::int16_t>>(data, tag)) PutFixed(out, v); break;
    case PT_MV_LONG: for (auto v : As<std::vector<std::int32_t>>(data, tag)) PutFixed(out, v); break;
    case PT_MV_R4: for (auto v : As<std::vector<float>>(data, tag)) PutFixed(out, v); break;
    case PT_MV_DOUBLE: case PT_MV_APPTIME: for (auto v : As<std::vector<double>>(data, tag)) PutFixed(out, v); break;
    case PT_MV_CURRENCY: case PT_MV_I8: for (auto v : As<std::vector<std::int64_t>>(data, tag)) PutFixed(out, v); break;
    case PT_MV_SYSTIME: for (const auto& v : As<std::vector<FILETIME>>(data, tag)) PutFileTime(out, v); break;
    case PT_MV_CLSID: for (const auto& v : As<std::vector<GUID>>(data, tag)) PutGuid(out, v); break;
    case PT_MV_STRING8:
      out = Variable(As<std::vector<std::string>>(data, tag),
                     [](ByteVector& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); });
      break;
    case PT_MV_UNICODE: out = Variable(As<std::vector<std::u16string>>(data, tag), PutText); break;
    case PT_MV_BINARY:
      out = Variable(As<std::vector<Bytes>>(data, tag),
                     [](ByteVector& b, const Bytes& v) { b.insert(b.end(), v.begin(), v.end()); });
      break;
    default: throw PstWriteError("property type that a store cannot hold: " + std::to_string(PROP_TYPE(tag)));
  }
  return out;
}

}  // namespace Morwick::platform::pst
