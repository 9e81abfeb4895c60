// Values both writers take alike from a contact: the days as the user entered them, the
// identifier of the card, the members of a list and the body as escaped note text.
#pragma once

#include <string>
#include <vector>

#include "encoding/content_lines.h"
#include "platform/mapi/mapi_interfaces.h"
#include "writers/vcard/contact_props.h"
#include "writers/vcard/distribution_list_members.h"

namespace Morwick::vcard_detail {

// "yyyy-mm-dd" of the birthday or the anniversary, or empty when the contact has none: the
// local day Outlook kept beside the instant when there is one, else the day of the instant in
// the machine's zone.
std::string BirthdayText(const ContactProps& props);
std::string AnniversaryText(const ContactProps& props);

// The card's UID when the caller gives none: stable for the same contact of the same store.
// Empty when the contact has no entry identifier.
std::u16string ContactUid(IMessage* pMessage);

// A personal distribution list, which becomes a group card.
bool IsDistributionList(IMessage* pMessage);
struct ListMembersFound {
  std::vector<ListMember> members;
  std::size_t unreadable = 0;
};
ListMembersFound MembersOf(const ContactProps& props);
// "Name <address>" for the note, or the one that is there.
std::u16string MemberText(const ListMember& member);
// The Internet address a reader can write to, or empty (an Exchange address is none).
std::u16string MemberMailAddress(const ListMember& member);

// The group card's lines, one member line per Internet address, and a note entry per member.
void AppendGroupLines(const ContactProps& props, std::u16string& card, std::u16string& note);

// The body, escaped as note text, going on as text of the current line.
void AppendEscapedBody(IStream* body, ContentLineWriter& lines);

}  // namespace Morwick::vcard_detail
