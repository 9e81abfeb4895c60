// PR_HASATTACH as Outlook's provider answers it. Files rarely store it: the flag lives in
// PR_MESSAGE_FLAGS, and writers decide by PR_HASATTACH whether to read the attachments at all.
#pragma once

#include "platform/mapi/mapi_tags.h"
#include "platform/mapi/property_bag.h"

namespace Morwick::platform::pst {

// Whether the message's own properties answer it: a stored PR_HASATTACH, or MSGFLAG_HASATTACH set.
enum class HasAttachSource { kStored, kFlagged, kTable };
HasAttachSource HasAttachSourceOf(const PropertyBag& bag);

// From MSGFLAG_HASATTACH, or, when the flag is clear or missing, from the attachment table
// having rows, so that a message whose flags were never updated does not lose its attachments.
// `attachmentRows` counts the table's rows, 0 without one; it is called only when needed, as
// it costs a read of the message's subnodes.
template <class AttachmentRows>
void DeriveHasAttach(PropertyBag& bag, AttachmentRows attachmentRows) {
  const HasAttachSource source = HasAttachSourceOf(bag);
  if (source == HasAttachSource::kStored) return;
  bag.Set(PR_HASATTACH, source == HasAttachSource::kFlagged || attachmentRows() > 0);
}

// For contents rows, which answer from the flags alone (opening every attachment table of a
// folder for its rows would cost a read per message).
void DeriveHasAttachFromFlags(PropertyBag& row);

}  // namespace Morwick::platform::pst
