#include "mapi/mapi_folder.h"

#include <algorithm>
#include <memory>

#include "mapi/container_class.h"
#include "mapi/mapi_access_error.h"
#include "mapi/message.h"
#include "mapi/message_store.h"
#include "mapi/open_entry.h"
#include "mapi/prop_values.h"
#include "platform/win32/win32_time.h"

namespace Morwick {
namespace {

enum FolderProp : std::size_t {
  kFolderDisplayName,
  kFolderEntryId,
  kFolderContentCount,
  kFolderContainerClass,
  kFolderPropCount,
};
constexpr ULONG kFolderProps[] = {PR_DISPLAY_NAME_W, PR_ENTRYID, PR_CONTENT_COUNT, PR_CONTAINER_CLASS_W};
static_assert(std::size(kFolderProps) == kFolderPropCount);

constexpr ULONG kContentColumns[] = {
    PR_ENTRYID,       PR_SENDER_NAME_W,   PR_CLIENT_SUBMIT_TIME, PR_SUBJECT_W,
    PR_MESSAGE_FLAGS, PR_MESSAGE_CLASS_W, PR_MESSAGE_SIZE,
};
static_assert(std::size(kContentColumns) == MAPIFolder::kLastIndx);

constexpr ULONG kHierarchyColumns[] = {PR_ENTRYID};


std::u16string& FilterText() {
  static std::u16string text;
  return text;
}

}  // namespace

MAPIFolder::MAPIFolder(IMAPIFolder* pMAPIFolder, MessageStore* ownerStore, MAPIFolder* parent,
                       const std::u16string* replacementNameP)
    : _pIMAPIFolder(pMAPIFolder) {
  if (_pIMAPIFolder == nullptr) return;
  ReadProperties(replacementNameP);
  if (!_isValidFolder) return;
  OwnerStore = ownerStore;
  ParentFolder = parent;
  _pIMAPIFolder->GetContentsTable(MAPI_UNICODE, &_pContentsTable);
}

// Built from the parents when asked for: a path kept by every folder would cost the square of
// the depth in a deeply nested tree, which a damaged store may claim.
std::u16string MAPIFolder::FullFolderPath() const {
  if (!_isValidFolder) return {};
  const MAPIFolder* top = this;
  std::size_t below = 0;
  for (; top->ParentFolder != nullptr; top = top->ParentFolder) below += 1 + top->FolderName.size();
  static const std::u16string kNoStore;
  const std::u16string& storeName = top->OwnerStore != nullptr ? top->OwnerStore->StoreName : kNoStore;
  // Filled from its end, each name in front of the one below it; the separators are there.
  std::u16string path(storeName.size() + below, u'\\');
  std::copy(storeName.begin(), storeName.end(), path.begin());
  std::size_t end = path.size();
  for (const MAPIFolder* folder = this; folder != top; folder = folder->ParentFolder) {
    end -= folder->FolderName.size();
    std::copy(folder->FolderName.begin(), folder->FolderName.end(), path.begin() + static_cast<std::ptrdiff_t>(end));
    --end;
  }
  return path;
}

void MAPIFolder::ReadProperties(const std::u16string* replacementNameP) {
  auto tags = mapi_detail::MakeTagList(kFolderProps);
  ULONG count = 0;
  mapi_detail::PropArrayRef props;
  const HRESULT hr = _pIMAPIFolder->GetProps(tags.Get(), MAPI_UNICODE, &count, props.Put());
  if (FAILED(hr) || props.Get() == nullptr) return;

  const auto displayName =
      mapi_detail::TextValue(mapi_detail::FindValue(props.Get(), count, kFolderDisplayName, PR_DISPLAY_NAME_W));
  FolderName = replacementNameP != nullptr ? *replacementNameP : displayName.value_or(u"");
  if (const SBinary* entryId =
          mapi_detail::BinaryValue(mapi_detail::FindValue(props.Get(), count, kFolderEntryId, PR_ENTRYID)))
    Utilities::CloneEntryId(*entryId, &_pEntryId);
  const SPropValue* contentCount = mapi_detail::FindValue(props.Get(), count, kFolderContentCount, PR_CONTENT_COUNT);
  ContentCount = contentCount != nullptr ? contentCount->Value.l : 0;
  m_DefaultItemType = mapi_detail::ContainerClassOf(
      mapi_detail::TextValue(mapi_detail::FindValue(props.Get(), count, kFolderContainerClass, PR_CONTAINER_CLASS_W)));
  _isValidFolder = true;
}

std::vector<std::unique_ptr<MAPIFolder>> MAPIFolder::GetFolders() {
  mapi_detail::MapiRef<IMAPITable> table;
  if (_pIMAPIFolder == nullptr || _pIMAPIFolder->GetHierarchyTable(0, table.Put()) != S_OK || !table)
    throw MapiAccessError(MapiAccessError::Reason::kHierarchyTableFailed);
  auto columns = mapi_detail::MakeTagList(kHierarchyColumns);
  table->SetColumns(columns.Get(), 0);

  std::vector<std::unique_ptr<MAPIFolder>> folders;
  UnreadSubfolders = 0;
  for (;;) {
    mapi_detail::RowSetRef rows;
    const HRESULT queried = table->QueryRows(1, 0, rows.Put());
    if (queried != S_OK || rows.Get() == nullptr || rows.Get()->cRows == 0) {
      // A table that breaks off hides how many rows it had left: at least one.
      if (queried != S_OK) ++UnreadSubfolders;
      break;
    }
    const SBinary* entryId = mapi_detail::BinaryValue(mapi_detail::FindValue(rows.Get()->aRow[0], 0, PR_ENTRYID));
    mapi_detail::MapiRef<IMAPIFolder> opened;
    if (entryId == nullptr ||
        mapi_detail::OpenEntryAs(*_pIMAPIFolder, entryId, MAPI_BEST_ACCESS, MAPI_FOLDER, opened) != S_OK) {
      ++UnreadSubfolders;
      continue;
    }
    auto child = std::make_unique<MAPIFolder>(opened.Detach(), OwnerStore, this, nullptr);
    if (child->IsValid())
      folders.push_back(std::move(child));
    else
      ++UnreadSubfolders;
  }
  return folders;
}

void MAPIFolder::ConfigureColumns() {
  if (_pContentsTable == nullptr) return;
  auto columns = mapi_detail::MakeTagList(kContentColumns);
  _pContentsTable->SetColumns(columns.Get(), 0);
}

std::vector<std::unique_ptr<Message>> MAPIFolder::QueryContent(std::uint32_t count, std::uint32_t flags) {
  std::vector<std::unique_ptr<Message>> messages;
  const ContentRows rows = QueryContentRows(count, flags);
  messages.reserve(rows.Count());
  for (std::size_t i = 0; i < rows.Count(); ++i) {
    if (auto message = OpenContentRow(rows, i)) messages.push_back(std::move(message));
  }
  return messages;
}

std::size_t MAPIFolder::ContentRows::Count() const { return _set == nullptr ? 0 : _set->cRows; }

MAPIFolder::ContentRows MAPIFolder::QueryContentRows(std::uint32_t count, std::uint32_t flags) {
  ContentRows batch;
  if (_pContentsTable == nullptr) return batch;
  auto rows = std::make_shared<mapi_detail::RowSetRef>();
  if (_pContentsTable->QueryRows(mapi_detail::ForwardRowCount(count), flags, rows->Put()) != S_OK ||
      rows->Get() == nullptr)
    return batch;
  batch._set = rows->Get();
  batch._rows = std::move(rows);
  batch._flags = flags;
  batch._haveZone = GetTimeZoneInformation(&batch._zone) != TIME_ZONE_ID_INVALID;
  return batch;
}

std::unique_ptr<Message> MAPIFolder::OpenContentRow(const ContentRows& rows, std::size_t index) {
  if (index >= rows.Count()) return nullptr;
  auto message = OpenRow(rows._set->aRow[index], rows._flags, rows._haveZone ? &rows._zone : nullptr);
  if (message) message->_rowValues = rows._rows;
  return message;
}

std::unique_ptr<Message> MAPIFolder::OpenRow(const SRow& row, std::uint32_t flags,
                                             const TIME_ZONE_INFORMATION* zone) {
  const SBinary* entryId = mapi_detail::BinaryValue(mapi_detail::FindValue(row, kEntryIdIndx, PR_ENTRYID));
  if (entryId == nullptr || _pIMAPIFolder == nullptr) return nullptr;
  mapi_detail::MapiRef<IMessage> opened;
  if (mapi_detail::OpenEntryAs(*_pIMAPIFolder, entryId, flags, MAPI_MESSAGE, opened) != S_OK) return nullptr;

  Session* session = OwnerStore != nullptr ? OwnerStore->OwnerSession : nullptr;
  auto message = std::make_unique<Message>(opened.Detach(), entryId, session);
  message->_senderName = mapi_detail::TextView(mapi_detail::FindValue(row, kSenderNameIndx, PR_SENDER_NAME_W));
  if (const SPropValue* sent = mapi_detail::FindValue(row, kSentTimeIndx, PR_CLIENT_SUBMIT_TIME))
    message->_sentTime = Message::SentTime{sent->Value.ft, zone != nullptr, zone != nullptr ? *zone : TIME_ZONE_INFORMATION{}};
  message->_subject = mapi_detail::TextView(mapi_detail::FindValue(row, kSubjectIndx, PR_SUBJECT_W));
  message->_messageClass = mapi_detail::TextView(mapi_detail::FindValue(row, kMsgClassIndx, PR_MESSAGE_CLASS_W));
  const SPropValue* messageFlags = mapi_detail::FindValue(row, kMsgFlagsIndx, PR_MESSAGE_FLAGS);
  message->_read = messageFlags != nullptr && (messageFlags->Value.ul & MSGFLAG_READ) != 0;
  const SPropValue* size = mapi_detail::FindValue(row, kMsgSizeIndx, PR_MESSAGE_SIZE);
  message->_messageSize = size != nullptr ? size->Value.ul : 0;
  return message;
}

void MAPIFolder::ResetQuery() {
  if (_pContentsTable == nullptr) return;
  _pContentsTable->SeekRow(BOOKMARK_BEGINNING, 0, nullptr);
}

void MAPIFolder::SetRestriction() {
  const std::u16string& filter = FilterText();
  mapi_detail::MapiBuffer chain;
  auto* restriction = chain.Allocate<SRestriction>();
  auto* value = chain.AllocateMore<SPropValue>();
  auto* text = chain.AllocateMore<char16_t>(static_cast<ULONG>((filter.size() + 1) * sizeof(char16_t)));
  if (restriction == nullptr || value == nullptr || text == nullptr)
    throw MapiAccessError(MapiAccessError::Reason::kRestrictFailed);
  std::copy(filter.begin(), filter.end(), text);

  value->ulPropTag = PR_SENDER_NAME_W;
  value->Value.lpszW = text;
  restriction->rt = RES_CONTENT;
  restriction->res.resContent.ulFuzzyLevel = FL_SUBSTRING | FL_IGNORECASE;
  restriction->res.resContent.ulPropTag = PR_SENDER_NAME_W;
  restriction->res.resContent.lpProp = value;

  if (_pContentsTable == nullptr || _pContentsTable->Restrict(restriction, 0) != S_OK)
    throw MapiAccessError(MapiAccessError::Reason::kRestrictFailed);
}

void MAPIFolder::Dispose() {
  Utilities::DeleteEntryId(_pEntryId);
  _pEntryId = nullptr;
  if (_pIMAPIFolder != nullptr) _pIMAPIFolder->Release();
  _pIMAPIFolder = nullptr;
  if (_pContentsTable != nullptr) _pContentsTable->Release();
  _pContentsTable = nullptr;
  FolderName.clear();
}

const std::u16string& MAPIFolder::SenderFilterText() { return FilterText(); }
void MAPIFolder::SetSenderFilterText(std::u16string text) { FilterText() = std::move(text); }

}  // namespace Morwick
