#include "mapi/message.h"

#include <algorithm>
#include <array>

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

namespace {
// The sent-on text must fit, terminator included, in what the exporters' lines allow.
constexpr std::size_t kSentOnChars = 64;
}  // namespace

const std::optional<std::u16string>& Message::SentOn() const {
  if (_sentTime) {
    std::array<char16_t, kSentOnChars> text{};
    Utilities::FileTimeToStringLOCALE(&_sentTime->time, nullptr, text.data(), text.size(),
                                      _sentTime->haveZone ? &_sentTime->zone : nullptr);
    _sentOn = std::u16string(text.data());
    _sentTime.reset();
  }
  return _sentOn;
}

void Message::Dispose() {
  _pEntryId = nullptr;
  _longEntryId.reset();
  if (_pIMessage != nullptr) _pIMessage->Release();
  _pIMessage = nullptr;
}

}  // namespace Morwick
