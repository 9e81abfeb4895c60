// The members of a personal distribution list, from the one-off entry identifiers Outlook keeps
// for them: each holds the member's display name, address type and address.
#pragma once

#include <string>
#include <vector>

#include "platform/mapi/mapi_types.h"

namespace Morwick::vcard_detail {

struct ListMember {
  std::u16string displayName;
  std::u16string addressType;
  std::u16string address;
};

// The member of one entry identifier, or false when it is no one-off entry identifier (a member
// kept as a wrapped entry identifier of a contact, say) or is cut short.
bool ParseOneOffEntryId(const SBinary& entryId, ListMember& member);

// The members of the one-off list, or, where it is missing, those of the member list that are
// one-off entries themselves. Entries that give no member are counted in `unreadable`.
std::vector<ListMember> ListMembers(const SBinaryArray* oneOffMembers, const SBinaryArray* members,
                                    std::size_t& unreadable);

}  // namespace Morwick::vcard_detail
