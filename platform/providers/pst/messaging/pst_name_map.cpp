/*
 * Reads the store's named-property entries into memory and answers lookups by id, by number and by
 * text. Load decodes the GUID, entry and string streams of one node, hands each usable entry to
 * Add, then calls Seal. Add files a name once by id and once by either number or text, always by
 * its position in names_. The lookups are binary searches, so they hold only after Seal has sorted
 * the vectors. An entry that cannot be decoded is skipped and the rest of the map still loads.
 */
#include "platform/providers/pst/messaging/pst_name_map.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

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

// An absent stream reads as empty, so Load carries on: without GUID bytes, entries using indexes 0
// to 2 still resolve.
ByteVector StreamOf(const PropertyContext& pc, std::uint16_t id) {
  const PcEntry* entry = pc.Find(id);
  return entry != nullptr ? pc.Value(*entry) : ByteVector();
}

std::optional<GUID> GuidAt(std::uint16_t index, const ByteVector& guids) {
  if (index == 0) return GUID{};
  if (index == 1) return PS_MAPI;
  if (index == 2) return PS_PUBLIC_STRINGS;
  // The stream is an array of 16-byte GUIDs. Index 4 gives (4 - 3) * 16 = 16, so the stream must
  // hold at least 32 bytes; a shorter one yields nullopt and Load drops the entry.
  const std::size_t at = static_cast<std::size_t>(index - kFirstStreamGuid) * 16;
  if (at + 16 > guids.size()) return std::nullopt;
  GUID g{Le32(guids, at), Le16(guids, at + 4), Le16(guids, at + 6), {}};
  std::memcpy(g.Data4, guids.data() + at + 8, 8);
  return g;
}

// At the offset stands a 4-byte length in bytes, then the UTF-16 text: offset 20 with length 12
// reads bytes 24 to 35, six code units. Damage is caught here rather than in Load, where it would
// end the loop and lose every later entry.
std::optional<std::u16string> StringAt(std::uint32_t offset, const ByteVector& strings) {
  try {
    const std::size_t length = Le32(strings, offset);
    return DecodeUtf16(SubSpan(strings, static_cast<std::size_t>(offset) + 4, length));
  } catch (const CorruptData&) {
    return std::nullopt;
  }
}

}  // namespace

// Different texts may share a hash, so a match only narrows the search and IdOf still compares the
// names.
std::size_t NameMap::HashOf(const std::u16string& name) { return std::hash<std::u16string_view>{}(name); }

// The last eight bytes are copied as one integer in the host's byte order. That serves equality
// and a consistent sort; the resulting order means nothing outside this map.
NameMap::GuidKey NameMap::KeyOf(const GUID& g) {
  std::uint64_t tail = 0;
  std::memcpy(&tail, g.Data4, 8);
  return {g.Data1, g.Data2, g.Data3, tail};
}

namespace {

// Keeps the first of each run of entries that `same` finds equal, in a sorted vector.
template <class Key, class Same>
void KeepFirstOfEach(std::vector<Key>& keys, Same same) {
  keys.erase(std::unique(keys.begin(), keys.end(), same), keys.end());
}

}  // namespace

// Sorting puts the lowest file position first among equal keys, which is what makes the first
// entry win: of {0x8005, 2} and {0x8005, 9} only the former stays. names_ is left whole, because
// the keys hold positions in it.
void NameMap::Seal() {
  std::sort(byId_.begin(), byId_.end());
  KeepFirstOfEach(byId_, [](const IdKey& a, const IdKey& b) { return a.id == b.id; });
  std::sort(byNumber_.begin(), byNumber_.end());
  KeepFirstOfEach(byNumber_, [](const NumberKey& a, const NumberKey& b) { return a.guid == b.guid && a.lid == b.lid; });
  // Equal names stay, in the order of the file; a lookup takes the first of them.
  std::sort(byString_.begin(), byString_.end());
}

void NameMap::Add(std::uint16_t id, PropertyName name) {
  const auto at = static_cast<std::uint32_t>(names_.size());
  byId_.push_back({id, at});
  if (name.isString) byString_.push_back({KeyOf(name.guid), HashOf(name.name), at, id});
  else byNumber_.push_back({KeyOf(name.guid), name.lid, at, id});
  // The move comes last, since the keys above are built from the name's fields.
  names_.push_back(std::move(name));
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
    const std::size_t count = entries.size() / kEntrySize;
    map.names_.reserve(count);
    map.byId_.reserve(count);
    // A trailing piece shorter than an entry is ignored: 20 bytes give the entries at 0 and 8.
    for (std::size_t at = 0; at + kEntrySize <= entries.size(); at += kEntrySize) {
      const std::uint32_t value = Le32(entries, at);
      const std::uint16_t guidField = Le16(entries, at + 4);
      const std::uint16_t index = Le16(entries, at + 6);
      PropertyName name;
      name.isString = (guidField & 1) != 0;
      // The low bit marks a string name and the rest is the GUID index: 7 means a string name with
      // index 3, the first GUID in the stream.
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
      // Indexes above 0x7FFF would wrap the 16-bit id; index 5 becomes 0x8005.
      if (index > 0xFFFF - kFirstNamedId) continue;
      map.Add(static_cast<std::uint16_t>(kFirstNamedId + index), std::move(name));
    }
  } catch (const CorruptData&) {
    // What was read before the damage stays usable.
  }
  // Outside the try block, so a map cut short by damage is sorted too.
  map.Seal();
  return map;
}

std::optional<std::uint16_t> NameMap::IdOf(const GUID& guid, std::uint32_t lid) const {
  // Zero position and id sort ahead of any real entry with this GUID and number, so lower_bound
  // lands on that entry if it exists.
  const NumberKey wanted{KeyOf(guid), lid, 0, 0};
  const auto it = std::lower_bound(byNumber_.begin(), byNumber_.end(), wanted);
  if (it == byNumber_.end() || it->guid != wanted.guid || it->lid != lid) return std::nullopt;
  return it->id;
}

std::optional<std::uint16_t> NameMap::IdOf(const GUID& guid, const std::u16string& name) const {
  const GuidKey key = KeyOf(guid);
  const std::size_t hash = HashOf(name);
  auto it = std::lower_bound(byString_.begin(), byString_.end(), StringKey{key, hash, 0, 0});
  // Walks all entries sharing GUID and hash, in file order, until the text itself matches.
  for (; it != byString_.end() && it->guid == key && it->hash == hash; ++it)
    if (names_[it->at].name == name) return it->id;
  return std::nullopt;
}

// The pointer leads into names_, so it must not outlive the map; an unknown id gives null.
const PropertyName* NameMap::NameOf(std::uint16_t id) const {
  const auto it = std::lower_bound(byId_.begin(), byId_.end(), IdKey{id, 0});
  return it == byId_.end() || it->id != id ? nullptr : &names_[it->at];
}

}  // namespace Morwick::platform::pst
