// One opened message of a contents batch, with the row values that progress and log lines
// show, and the message object the writers read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/mapi/mapi_interfaces.h"
#include "platform/win32/win32_types.h"

namespace Morwick {

class Session;

class Message {
 public:
  // Takes ownership of pMessage; copies pEntryId, which the caller may free right after.
  Message(IMessage* pMessage, const SBinary* pEntryId, Session* ownerSession);
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  ~Message() { Dispose(); }

  void Dispose();

  IMessage* GetIMessage() const { return _pIMessage; }
  const SBinary* EntryId() const { return _pEntryId; }
  Session* OwnerSession() const { return _ownerSession; }
  // Absent until QueryContent fills them; then empty text when the row had no value.
  const std::optional<std::u16string>& SenderName() const { return _senderName; }
  // The text is formatted on first use: a run that shows no dates formats none.
  const std::optional<std::u16string>& SentOn() const;
  const std::optional<std::u16string>& Subject() const { return _subject; }
  const std::optional<std::u16string>& MessageClass() const { return _messageClass; }
  bool Read() const { return _read; }
  std::uint32_t MessageSize() const { return _messageSize; }

 private:
  friend class MAPIFolder;

  // Store entry ids are short: most fit the inline bytes, and a message costs no allocation for
  // its id.
  static constexpr std::size_t kInlineEntryIdBytes = 32;

  IMessage* _pIMessage = nullptr;
  SBinary* _pEntryId = nullptr;
  SBinary _entryId{};
  BYTE _entryIdBytes[kInlineEntryIdBytes] = {};
  std::unique_ptr<BYTE[]> _longEntryId;
  Session* _ownerSession = nullptr;
  std::optional<std::u16string> _senderName;
  mutable std::optional<std::u16string> _sentOn;
  // What _sentOn is formatted from, while it has not been.
  struct SentTime {
    FILETIME time;
    bool haveZone;
    TIME_ZONE_INFORMATION zone;
  };
  mutable std::optional<SentTime> _sentTime;
  std::optional<std::u16string> _subject;
  std::optional<std::u16string> _messageClass;
  bool _read = false;
  std::uint32_t _messageSize = 0;
};

}  // namespace Morwick
