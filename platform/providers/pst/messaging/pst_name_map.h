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
  static std::size_t HashOf(const std::u16string& name);
  // Sorts the three orders once the whole map is read; where the file names one id or one
  // name twice, the first entry holds, as it did when the map was read entry by entry.
  void Seal();
  void Add(std::uint16_t id, PropertyName name);

  // Each order holds its keys beside the position of the name in names_ (the order of the
  // file), which breaks ties. Sorted vectors cost a store of a thousand names a fraction of
  // what three trees did.
  struct IdKey {
    std::uint16_t id;
    std::uint32_t at;
    auto operator<=>(const IdKey&) const = default;
  };
  struct NumberKey {
    GuidKey guid;
    std::uint32_t lid;
    std::uint32_t at;
    std::uint16_t id;
    auto operator<=>(const NumberKey&) const = default;
  };
  // Names sort by a hash of their text: comparing the texts themselves, which share long
  // beginnings ("http://schemas..."), cost more than the rest of the map together.
  struct StringKey {
    GuidKey guid;
    std::size_t hash;
    std::uint32_t at;
    std::uint16_t id;
    auto operator<=>(const StringKey&) const = default;
  };

  std::vector<PropertyName> names_;
  std::vector<IdKey> byId_;
  std::vector<NumberKey> byNumber_;
  std::vector<StringKey> byString_;
};

}  // namespace Morwick::platform::pst
