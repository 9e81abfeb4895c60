#include "platform/providers/pst/messaging/pst_name_map.h"

#include <algorithm>
#include <cstring>

#include "platform/mapi/mapi_guids.h"
#include "platform/providers/pst/ltp/pst_prop_value.h"
#include "platform/providers/pst/ltp/pst_property_context.h"

namespace Morwick::platform::pst {
namespace {

constexpr std::uint32_t kNameMapNid = 0x61;
constexpr std::uint16_t kGuidStreamId = 0x0002;
constexpr std::uint16_t kEntryStreamId = 0x0003;
constexpr std::uint16_t kStringStreamId = 0x0004;
constexpr std::size_t kEntrySize = 8;
constexpr std::uint16_t kFirstNamedId = 0x8000;
// Guid indexes 1 and 2 stand for the two MAPI property sets; the stream holds the rest from 3.
constexpr std::uint16_t kFirstStreamGuid = 3;

ByteVector StreamOf(const PropertyContext& pc, std::uint16_t id) {
  const PcEntry* entry = pc.Find(id);
  return entry != nullptr ? pc.Value(*entry) : ByteVector();
}

std::optional<GUID> GuidAt(std::uint16_t index, const ByteVector& guids) {
  if (index == 0) return GUID{};
  if (index == 1) return PS_MAPI;
  if (index == 2) return PS_PUBLIC_STRINGS;
  const std::size_t at = static_cast<std::size_t>(index - kFirstStreamGuid) * 16;
  if (at + 16 > guids.size()) return std::nullopt;
  GUID g{Le32(guids, at), Le16(guids, at + 4), Le16(guids, at + 6), {}};
  std::memcpy(g.Data4, guids.data() + at + 8, 8);
  return g;
}

std::optional<std::u16string> StringAt(std::uint32_t offset, const ByteVector& strings) {
  try {
    const std::size_t length = Le32(strings, offset);
    return DecodeUtf16(SubSpan(strings, static_cast<std::size_t>(offset) + 4, length));
  } catch (const CorruptData&) {
    return std::nullopt;
  }
}

}  // namespace

NameMap::GuidKey NameMap::KeyOf(const GUID& g) {
  std::uint64_t tail = 0;
  std::memcpy(&tail, g.Data4, 8);
  return {g.Data1, g.Data2, g.Data3, tail};
}

bool NameMap::ByNumber(std::uint32_t a, std::uint32_t b) const {
  return std::make_pair(KeyOf(names_[a].guid), names_[a].lid) < std::make_pair(KeyOf(names_[b].guid), names_[b].lid);
}

bool NameMap::ByString(std::uint32_t a, std::uint32_t b) const {
  const auto ka = KeyOf(names_[a].guid);
  const auto kb = KeyOf(names_[b].guid);
  return ka != kb ? ka < kb : names_[a].name < names_[b].name;
}

namespace {

// Sorts positions stably and keeps the first of each run of equal ones.
template <class Less>
void SortKeepingFirst(std::vector<std::uint32_t>& order, Less less) {
  std::stable_sort(order.begin(), order.end(), less);
  const auto same = [&](std::uint32_t a, std::uint32_t b) { return !less(a, b) && !less(b, a); };
  order.erase(std::unique(order.begin(), order.end(), same), order.end());
}

}  // namespace

void NameMap::Seal() {
  for (std::uint32_t i = 0; i < names_.size(); ++i) {
    byId_.push_back(i);
    (names_[i].isString ? byString_ : byNumber_).push_back(i);
  }
  SortKeepingFirst(byId_, [&](std::uint32_t a, std::uint32_t b) { return ids_[a] < ids_[b]; });
  SortKeepingFirst(byNumber_, [&](std::uint32_t a, std::uint32_t b) { return ByNumber(a, b); });
  SortKeepingFirst(byString_, [&](std::uint32_t a, std::uint32_t b) { return ByString(a, b); });
}

NameMap NameMap::Load(const std::shared_ptr<const NodeDatabase>& db) {
  NameMap map;
  try {
    auto node = Node::Find(db, kNameMapNid);
    if (!node) return map;
    PropertyContext pc(*node);
    const ByteVector guids = StreamOf(pc, kGuidStreamId);
    const ByteVector entries = StreamOf(pc, kEntryStreamId);
    const ByteVector strings = StreamOf(pc, kStringStreamId);
    for (std::size_t at = 0; at + kEntrySize <= entries.size(); at += kEntrySize) {
      const std::uint32_t value = Le32(entries, at);
      const std::uint16_t guidField = Le16(entries, at + 4);
      const std::uint16_t index = Le16(entries, at + 6);
      PropertyName name;
      name.isString = (guidField & 1) != 0;
      const auto guid = GuidAt(static_cast<std::uint16_t>(guidField >> 1), guids);
      if (!guid) continue;
      name.guid = *guid;
      if (name.isString) {
        auto text = StringAt(value, strings);
        if (!text) continue;
        name.name = std::move(*text);
      } else {
        name.lid = value;
      }
      if (index > 0xFFFF - kFirstNamedId) continue;
      map.ids_.push_back(static_cast<std::uint16_t>(kFirstNamedId + index));
      map.names_.push_back(std::move(name));
    }
  } catch (const CorruptData&) {
    // What was read before the damage stays usable.
  }
  map.Seal();
  return map;
}

std::optional<std::uint16_t> NameMap::IdOf(const GUID& guid, std::uint32_t lid) const {
  const auto key = std::make_pair(KeyOf(guid), lid);
  const auto it = std::lower_bound(byNumber_.begin(), byNumber_.end(), key, [&](std::uint32_t at, const auto& k) {
    return std::make_pair(KeyOf(names_[at].guid), names_[at].lid) < k;
  });
  if (it == byNumber_.end() || KeyOf(names_[*it].guid) != key.first || names_[*it].lid != lid) return std::nullopt;
  return ids_[*it];
}

std::optional<std::uint16_t> NameMap::IdOf(const GUID& guid, const std::u16string& name) const {
  const GuidKey key = KeyOf(guid);
  const auto it = std::lower_bound(byString_.begin(), byString_.end(), 0, [&](std::uint32_t at, int) {
    const GuidKey k = KeyOf(names_[at].guid);
    return k != key ? k < key : names_[at].name < name;
  });
  if (it == byString_.end() || KeyOf(names_[*it].guid) != key || names_[*it].name != name) return std::nullopt;
  return ids_[*it];
}

const PropertyName* NameMap::NameOf(std::uint16_t id) const {
  const auto it = std::lower_bound(byId_.begin(), byId_.end(), id,
                                   [&](std::uint32_t at, std::uint16_t wanted) { return ids_[at] < wanted; });
  return it == byId_.end() || ids_[*it] != id ? nullptr : &names_[*it];
}

}  // namespace Morwick::platform::pst
