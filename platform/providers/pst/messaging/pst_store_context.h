// What every object of one opened store shares: the node database, the store's record key
// (the heart of its entry ids), its named-property map and its code page.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/mapi/property_bag.h"
#include "platform/providers/pst/messaging/pst_name_map.h"
#include "platform/providers/pst/ndb/pst_node_database.h"

namespace Morwick::platform::pst {

// Node ids the format fixes, and the kinds of node that the low five bits of an id name.
inline constexpr std::uint32_t kMessageStoreNid = 0x21;
inline constexpr std::uint32_t kRootFolderNid = 0x122;
inline constexpr std::uint32_t kAttachmentTableNid = 0x671;
inline constexpr std::uint32_t kRecipientTableNid = 0x692;
enum NidType : std::uint32_t {
  kNidNormalFolder = 0x02,
  kNidSearchFolder = 0x03,
  kNidMessage = 0x04,
  kNidAssociatedMessage = 0x08,
  kNidHierarchyTable = 0x0D,
  kNidContentsTable = 0x0E,
  kNidAssociatedContentsTable = 0x0F,
  kNidSearchContentsTable = 0x10,
};
inline std::uint32_t NidTypeOf(std::uint32_t nid) { return nid & 0x1F; }
inline std::uint32_t RelatedNid(std::uint32_t nid, std::uint32_t type) { return (nid & ~0x1Fu) | type; }

// The entry id of an object of a store: 4 zero flag bytes, the store's 16-byte record key and
// the node id, little-endian. Held inline, as a contents row and a message each carry some and
// most are never asked for as bytes.
inline constexpr std::size_t kRecordKeySize = 16;
struct PstEntryId {
  static constexpr std::size_t kSize = 4 + kRecordKeySize + 4;
  std::array<BYTE, kSize> bytes{};

  Bytes ToBytes() const { return Bytes(bytes.begin(), bytes.end()); }
  friend bool operator==(const PstEntryId&, const PstEntryId&) = default;
};

struct StoreContext {
  std::shared_ptr<const NodeDatabase> db;
  std::u16string path;
  Bytes recordKey;  // kRecordKeySize bytes
  NameMap names;
  ULONG codePage = 0;  // the store-wide code page the host set, 0 for none

  PstEntryId EntryIdOf(std::uint32_t nid) const;
  // The same as bytes, for a property bag.
  Bytes EntryId(std::uint32_t nid) const { return EntryIdOf(nid).ToBytes(); }
  // The node id an entry id of this store names, or nullopt.
  std::optional<std::uint32_t> NidOf(ULONG cb, const BYTE* entryId) const;
  // The store's own entry id, as the session's store table lists it.
  Bytes StoreEntryId() const;
};

}  // namespace Morwick::platform::pst
