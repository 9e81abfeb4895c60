#include "mapi/message.h"

#include <algorithm>
#include <string>

#include "mapi/utilities.h"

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

std::u16string_view Message::SentOn() const {
  if (_sentTime) {
    _sentOnText[0] = u'\0';
    Utilities::FileTimeToStringLOCALE(&_sentTime->time, nullptr, _sentOnText, kSentOnChars,
                                      _sentTime->haveZone ? &_sentTime->zone : nullptr);
    _sentOnText[kSentOnChars - 1] = u'\0';
    _sentOnLength = std::char_traits<char16_t>::length(_sentOnText);
    _sentTime.reset();
  }
  return {_sentOnText, _sentOnLength};
}

void Message::Dispose() {
  _pEntryId = nullptr;
  _longEntryId.reset();
  if (_pIMessage != nullptr) _pIMessage->Release();
  _pIMessage = nullptr;
}

}  // namespace Morwick
