// Entry ids of memory stores: four zero flag bytes, the store's 16-byte record key and a 4-byte
// node id (little-endian), the layout the PST provider uses too. The low five bits of a node id
// give the kind of object, as in PST node ids.
#pragma once

#include "platform/mapi/property_bag.h"

namespace Morwick::platform::memory {

inline constexpr ULONG kNodeTypeInternal = 0x01;
inline constexpr ULONG kNodeTypeFolder = 0x02;
inline constexpr ULONG kNodeTypeMessage = 0x04;
inline constexpr ULONG kNodeTypeAssociatedMessage = 0x08;
// Kinds PST files leave unused, for the address book of a memory store.
inline constexpr ULONG kNodeTypeABContainer = 0x18;
inline constexpr ULONG kNodeTypeMailUser = 0x19;
inline constexpr ULONG kNodeTypeMask = 0x1F;

inline constexpr ULONG kStoreNodeId = 0x21;   // the message store object itself
inline constexpr ULONG kRootNodeId = 0x8022;  // the top of the folder tree

inline constexpr std::size_t kEntryIdSize = 24;

Bytes MakeEntryId(const MAPIUID& recordKey, ULONG nodeId);
// The node id of an entry id of the store with `recordKey`: MAPI_E_INVALID_ENTRYID for an entry
// id of another shape or store.
HRESULT ParseEntryId(ULONG cb, const ENTRYID* entryId, const MAPIUID& recordKey, ULONG* nodeId);

}  // namespace Morwick::platform::memory
