// The MAPI objects of the memory provider, each a new object with one reference. They keep the
// store alive; the builder objects they serve must not be destroyed before them (the builders
// never remove an object).
#pragma once

#include <memory>

#include "platform/mapi/faults.h"
#include "platform/mapi/mapi_interfaces.h"
#include "platform/providers/memory/memory_store.h"
#include "platform/providers/memory/stream_source.h"

namespace Morwick::platform::memory {

IMsgStore* NewStoreObject(std::shared_ptr<Store> store, const MAPIUID& providerUid);
IMAPIFolder* NewFolderObject(std::shared_ptr<Store> store, Folder* folder);
IMessage* NewMessageObject(std::shared_ptr<Store> store, Message* message);
IAttach* NewAttachObject(std::shared_ptr<Store> store, Attachment* attachment);
IABContainer* NewABContainerObject(std::shared_ptr<Store> store, ABContainer* container);
IMailUser* NewMailUserObject(std::shared_ptr<Store> store, MailUser* user);
// `faults` may be null.
IStream* NewStreamObject(StreamSourcePtr source, std::shared_ptr<FaultPlan> faults);

}  // namespace Morwick::platform::memory
