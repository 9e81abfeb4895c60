// One opened message of a contents batch, with the row values that progress and log lines
// show, and the message object the writers read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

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
  // The texts of the message's row in its contents table, valid while the message lives; empty
  // when the row had no value, or the message did not come from a row.
  std::u16string_view SenderName() const { return _senderName; }
  // The text is formatted on first use: a run that shows no dates formats none.
  std::u16string_view SentOn() const;
  std::u16string_view Subject() const { return _subject; }
  std::u16string_view MessageClass() const { return _messageClass; }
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
  // The row values the texts below point into, shared by the messages of one batch: a copy of
  // each text would cost an allocation a message.
  std::shared_ptr<const void> _rowValues;
  std::u16string_view _senderName;
  // Room for the sent-on text, terminator included, as long as the exporters' lines allow.
  static constexpr std::size_t kSentOnChars = 64;
  mutable char16_t _sentOnText[kSentOnChars] = {};
  mutable std::size_t _sentOnLength = 0;
  // What _sentOn is formatted from, while it has not been.
  struct SentTime {
    FILETIME time;
    bool haveZone;
    TIME_ZONE_INFORMATION zone;
  };
  mutable std::optional<SentTime> _sentTime;
  std::u16string_view _subject;
  std::u16string_view _messageClass;
  bool _read = false;
  std::uint32_t _messageSize = 0;
};

}  // namespace Morwick
