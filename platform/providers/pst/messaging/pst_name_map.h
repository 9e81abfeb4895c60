// The store's map of named properties, in both directions: a name to its property id for
// GetIDsFromNames, and an id back to its name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/mapi/mapi_types.h"
#include "platform/providers/pst/ndb/pst_node_database.h"

namespace Morwick::platform::pst {

struct PropertyName {
  GUID guid{};
  bool isString = false;
  std::uint32_t lid = 0;
  std::u16string name;
};

class NameMap {
 public:
  NameMap() = default;
  // Reads the map node of the store; a damaged map yields the entries that could be read.
  static NameMap Load(const std::shared_ptr<const NodeDatabase>& db);

  std::optional<std::uint16_t> IdOf(const GUID& guid, std::uint32_t lid) const;
  std::optional<std::uint16_t> IdOf(const GUID& guid, const std::u16string& name) const;
  const PropertyName* NameOf(std::uint16_t id) const;
  std::size_t Size() const { return byId_.size(); }

 private:
  using GuidKey = std::tuple<std::uint32_t, std::uint16_t, std::uint16_t, std::uint64_t>;
  static GuidKey KeyOf(const GUID& guid);
  // Sorts the three orders once the whole map is read; where the file names one id or one
  // name twice, the first entry holds, as it did when the map was read entry by entry.
  void Seal();
  bool ByNumber(std::uint32_t a, std::uint32_t b) const;
  bool ByString(std::uint32_t a, std::uint32_t b) const;

  // The names in the order of the file, with their ids; the orders below hold positions in
  // them. Sorted vectors cost a store of a thousand names a fraction of what three trees did.
  std::vector<PropertyName> names_;
  std::vector<std::uint16_t> ids_;
  std::vector<std::uint32_t> byId_;
  std::vector<std::uint32_t> byNumber_;
  std::vector<std::uint32_t> byString_;
};

}  // namespace Morwick::platform::pst
