// PR_HASATTACH as Outlook's provider answers it. Files rarely store it: the flag lives in
// PR_MESSAGE_FLAGS, and writers decide by PR_HASATTACH whether to read the attachments at all.
#pragma once

#include "platform/mapi/property_bag.h"
#include "platform/providers/pst/ndb/pst_node.h"

namespace Morwick::platform::pst {

// From MSGFLAG_HASATTACH, or, when the flag is missing, from the attachment table having rows,
// so that a message whose flags were never updated does not lose its attachments.
void DeriveHasAttach(const Node& message, PropertyBag& bag);

// For contents rows, which answer from the flags alone (opening every attachment table of a
// folder for its rows would cost a read per message).
void DeriveHasAttachFromFlags(PropertyBag& row);

}  // namespace Morwick::platform::pst
