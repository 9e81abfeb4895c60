#include "mapi/address_book_container.h"

#include <string_view>

#include "mapi/container_list.h"
#include "mapi/mail_user.h"
#include "mapi/mapi_ref.h"
#include "mapi/open_entry.h"
#include "mapi/prop_values.h"
#include "platform/win32/win32_shell.h"

namespace Morwick {
namespace {

constexpr ULONG kContentColumns[] = {PR_ENTRYID, PR_NORMALIZED_SUBJECT_W, PR_ADDRTYPE_W};
static_assert(std::size(kContentColumns) == AddressBookContainer::kColumnCount);

constexpr std::u16string_view kSmtpAddressType = u"SMTP";

}  // namespace

AddressBookContainer::AddressBookContainer(SBinary* entryP, IABContainer* contentsTable, IAddrBook* adrBookP)
    : thisInvalid(entryP == nullptr || contentsTable == nullptr || adrBookP == nullptr),
      thisEntryIDP(entryP),
      thisContainerP(contentsTable),
      thisOwnerAdrBookP(adrBookP) {
  if (thisContainerP == nullptr) return;
  IMAPITable* table = nullptr;
  if (thisContainerP->GetContentsTable(MAPI_UNICODE, &table) == S_OK) thisContentsTableP = table;
  else if (table != nullptr) table->Release();
  if (thisContentsTableP == nullptr) return;
  ULONG rows = 0;
  if (thisContentsTableP->GetRowCount(0, &rows) == S_OK) ContentCount = rows;
}

std::vector<std::unique_ptr<AddressBookContainer>> AddressBookContainer::GetSubContainers() {
  if (thisInvalid) return {};
  return mapi_detail::ListContainers(*thisContainerP, *thisOwnerAdrBookP);
}

void AddressBookContainer::ConfigureColumns() {
  if (thisContentsTableP == nullptr) return;
  auto columns = mapi_detail::MakeTagList(kContentColumns);
  // Said where the host can see it; the library has no console of its own.
  if (thisContentsTableP->SetColumns(columns.Get(), 0) != S_OK) OutputDebugStringW(u"Error");
}

std::vector<std::unique_ptr<MailUser>> AddressBookContainer::QueryContent(std::uint32_t count,
                                                                          std::uint32_t flags) {
  std::vector<std::unique_ptr<MailUser>> users;
  if (thisContentsTableP == nullptr) return users;
  mapi_detail::RowSetRef rows;
  if (thisContentsTableP->QueryRows(mapi_detail::ForwardRowCount(count), flags, rows.Put()) != S_OK ||
      rows.Get() == nullptr)
    return users;
  for (ULONG i = 0; i < rows.Get()->cRows; ++i) {
    const SRow& row = rows.Get()->aRow[i];
    const auto addressType = mapi_detail::TextValue(mapi_detail::FindValue(row, kAdrType, PR_ADDRTYPE_W));
    if (!addressType || *addressType != kSmtpAddressType) continue;
    const SBinary* entryId = mapi_detail::BinaryValue(mapi_detail::FindValue(row, kEntryId, PR_ENTRYID));
    if (entryId == nullptr || thisOwnerAdrBookP == nullptr) continue;
    mapi_detail::OwnedEntryId copy = mapi_detail::CopyEntryId(*entryId);
    mapi_detail::MapiRef<IMailUser> opened;
    if (mapi_detail::OpenEntryAs(*thisOwnerAdrBookP, copy.get(), MAPI_BEST_ACCESS, MAPI_MAILUSER, opened) != S_OK)
      continue;
    auto user = std::make_unique<MailUser>(opened.Detach(), copy.release());
    user->DisplayName = mapi_detail::TextValue(mapi_detail::FindValue(row, kDisplayName, PR_NORMALIZED_SUBJECT_W));
    users.push_back(std::move(user));
  }
  return users;
}

void AddressBookContainer::ResetQuery() {
  if (thisContentsTableP == nullptr) return;
  thisContentsTableP->SeekRow(BOOKMARK_BEGINNING, 0, nullptr);
}

void AddressBookContainer::Dispose() {
  Utilities::DeleteEntryId(thisEntryIDP);
  thisEntryIDP = nullptr;
  if (thisContainerP != nullptr) thisContainerP->Release();
  thisContainerP = nullptr;
  if (thisContentsTableP != nullptr) thisContentsTableP->Release();
  thisContentsTableP = nullptr;
  thisInvalid = true;
}

}  // namespace Morwick
