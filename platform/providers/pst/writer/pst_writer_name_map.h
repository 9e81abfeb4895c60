// The store's map of named properties as it is being written: each name gets the next id from
// 0x8000, and the map node holds the GUID, entry and string streams and the hash buckets.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/mapi/mapi_types.h"
#include "platform/providers/pst/writer/pst_writer_pc.h"

namespace Morwick::platform::pst {

class NameMapWriter {
 public:
  std::uint16_t IdOf(const GUID& guid, std::uint32_t lid);
  std::uint16_t IdOf(const GUID& guid, const std::u16string& name);
  // The properties of the map node.
  std::vector<PcProp> Props() const;

 private:
  struct Entry {
    std::uint32_t value;  // the number, or the name's offset in the string stream
    std::uint16_t guidField;
    std::uint16_t index;
    std::uint32_t hash;  // the number, or the CRC of the name
  };
  std::uint16_t GuidIndex(const GUID& guid);
  std::uint16_t Add(std::uint32_t value, std::uint16_t guidField, std::uint32_t hash);

  std::vector<GUID> guids_;
  std::vector<Entry> entries_;
  ByteVector strings_;
  std::map<std::tuple<std::uint16_t, std::uint32_t>, std::uint16_t> numbers_;
  std::map<std::tuple<std::uint16_t, std::u16string>, std::uint16_t> names_;
};

}  // namespace Morwick::platform::pst
