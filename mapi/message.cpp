#include "mapi/message.h"

#include <algorithm>

namespace Morwick {

Message::Message(IMessage* pMessage, const SBinary* pEntryId, Session* ownerSession)
    : _pIMessage(pMessage), _ownerSession(ownerSession) {
  if (pEntryId == nullptr) return;
  BYTE* bytes = _entryIdBytes;
  if (pEntryId->cb > kInlineEntryIdBytes) {
    _longEntryId = std::make_unique<BYTE[]>(pEntryId->cb);
    bytes = _longEntryId.get();
  }
  if (pEntryId->cb > 0 && pEntryId->lpb != nullptr) std::copy_n(pEntryId->lpb, pEntryId->cb, bytes);
  _entryId = SBinary{pEntryId->cb, bytes};
  _pEntryId = &_entryId;
}

void Message::Dispose() {
  _pEntryId = nullptr;
  _longEntryId.reset();
  if (_pIMessage != nullptr) _pIMessage->Release();
  _pIMessage = nullptr;
}

}  // namespace Morwick
