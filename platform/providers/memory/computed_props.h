// The view of each kind of object: what it stores plus the properties a provider computes for
// it (entry ids, counts, sizes), each computed only when not stored.
#pragma once

#include <cstdint>

#include "platform/providers/memory/memory_store.h"
#include "platform/providers/memory/prop_view.h"

namespace Morwick::platform::memory {

PropView ViewOf(Store& store, const MAPIUID& providerUid, const WantedIds* wanted,
                ViewFor purpose = ViewFor::kAnswer);
PropView ViewOf(Folder& folder, const WantedIds* wanted,
                ViewFor purpose = ViewFor::kAnswer);
PropView ViewOf(Message& message, const WantedIds* wanted,
                ViewFor purpose = ViewFor::kAnswer);
PropView ViewOf(Attachment& attachment, const WantedIds* wanted,
                ViewFor purpose = ViewFor::kAnswer);
PropView ViewOf(Recipient& recipient, const WantedIds* wanted,
                ViewFor purpose = ViewFor::kAnswer);
PropView ViewOf(ABContainer& container, const WantedIds* wanted,
                ViewFor purpose = ViewFor::kAnswer);
PropView ViewOf(MailUser& user, const WantedIds* wanted,
                ViewFor purpose = ViewFor::kAnswer);

// Every stored and streamed byte of the message, its recipients and attachments, embedded
// messages included.
std::uint64_t MessageSize(Message& message);
std::uint64_t AttachmentSize(Attachment& attachment);

}  // namespace Morwick::platform::memory
