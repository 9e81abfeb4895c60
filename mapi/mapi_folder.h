// One MAPI folder: its name, path, item count and default item type, its direct subfolders,
// and its contents table read in batches of opened messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mapi/enums.h"
#include "platform/mapi/mapi_interfaces.h"
#include "platform/win32/win32_types.h"

namespace Morwick {

class MessageStore;
class Message;

class MAPIFolder {
 public:
  // Positions of the contents-table columns that ConfigureColumns sets and QueryContent reads.
  enum ColumnIndex : std::size_t {
    kEntryIdIndx,
    kSenderNameIndx,
    kSentTimeIndx,
    kSubjectIndx,
    kMsgFlagsIndx,
    kMsgClassIndx,
    kMsgSizeIndx,
    kLastIndx,
  };

  // Takes ownership of pMAPIFolder, also when the folder turns out invalid. A replacement name
  // wins over the folder's own display name.
  MAPIFolder(IMAPIFolder* pMAPIFolder, MessageStore* ownerStore, MAPIFolder* parent,
             const std::u16string* replacementNameP);
  MAPIFolder(const MAPIFolder&) = delete;
  MAPIFolder& operator=(const MAPIFolder&) = delete;
  ~MAPIFolder() { Dispose(); }

  // Direct subfolders in table order, each the caller's. Raises MapiAccessError
  // "Gethierarchy table failed for root folder." without a hierarchy table.
  std::vector<std::unique_ptr<MAPIFolder>> GetFolders();
  void ConfigureColumns();
  // The next `count` rows of the contents table, opened with `flags`; rows whose message
  // cannot be opened are left out, so an empty batch also comes from a batch of such rows.
  std::vector<std::unique_ptr<Message>> QueryContent(std::uint32_t count, std::uint32_t flags);
  // The same rows with their messages opened one at a time, each when its turn comes: a message
  // let go before the next is made has its memory back from the allocator's per-thread cache,
  // while a batch of a hundred opened messages at once overflows that cache for each of them.
  class ContentRows {
   public:
    std::size_t Count() const;

   private:
    friend class MAPIFolder;
    std::shared_ptr<const void> _rows;  // the row set, which opened messages keep alive
    LPSRowSet _set = nullptr;
    std::uint32_t _flags = 0;
    bool _haveZone = false;
    TIME_ZONE_INFORMATION _zone{};
  };
  ContentRows QueryContentRows(std::uint32_t count, std::uint32_t flags);
  // The message of row `index`; null when it cannot be opened.
  std::unique_ptr<Message> OpenContentRow(const ContentRows& rows, std::size_t index);
  void ResetQuery();
  // Keeps only messages whose sender name holds SenderFilterText(), in any case. Raises
  // MapiAccessError "Error in setting search" when the table refuses it.
  void SetRestriction();
  void Dispose();

  // The store's name, then the folder names from the top down, joined by backslashes; empty
  // for a folder that is not valid.
  std::u16string FullFolderPath() const;
  ContainerClass DefaultItemType() const { return m_DefaultItemType; }
  bool IsValid() const { return _isValidFolder; }
  IMAPIFolder* GetMAPIFolder() const { return _pIMAPIFolder; }
  IMAPITable* GetContentsTable() const { return _pContentsTable; }
  const SBinary* EntryId() const { return _pEntryId; }

  // The host's sender filter; empty unless the host sets one.
  static const std::u16string& SenderFilterText();
  static void SetSenderFilterText(std::u16string text);

  std::int32_t ContentCount = 0;
  // Rows of the hierarchy table that the last GetFolders could not open as folders.
  std::uint32_t UnreadSubfolders = 0;
  std::u16string FolderName;
  // Not owned: the store and the parent must outlive the folder.
  MessageStore* OwnerStore = nullptr;
  MAPIFolder* ParentFolder = nullptr;

 private:
  friend class MessageStore;

  void ReadProperties(const std::u16string* replacementNameP);
  std::unique_ptr<Message> OpenRow(const SRow& row, std::uint32_t flags,
                                   const TIME_ZONE_INFORMATION* zone);

  IMAPIFolder* _pIMAPIFolder = nullptr;
  IMAPITable* _pContentsTable = nullptr;
  SBinary* _pEntryId = nullptr;
  bool _isValidFolder = false;
  ContainerClass m_DefaultItemType = ContainerClass::Note;
};

}  // namespace Morwick
