#include "mapi/session.h"

#include "mapi/mapi_access_error.h"
#include "mapi/mapi_ref.h"
#include "mapi/message_store.h"
#include "mapi/owned_entry_id.h"
#include "mapi/prop_values.h"
#include "mapi/store_provider_uids.h"
#include "platform/mapi/mapi.h"

namespace Morwick {
namespace {

enum StoreColumn : std::size_t {
  kStoreEntryId,
  kStoreDisplayName,
  kStoreDefault,
  kStoreProvider,
  kStoreColumnCount,
};
constexpr ULONG kStoreColumns[] = {PR_ENTRYID, PR_DISPLAY_NAME_W, PR_DEFAULT_STORE, PR_MDB_PROVIDER};
static_assert(std::size(kStoreColumns) == kStoreColumnCount);

// MAPI takes UTF-16 text through its narrow parameters when MAPI_UNICODE is set.
LPTSTR AsMapiText(std::u16string& text) { return reinterpret_cast<LPTSTR>(text.data()); }

}  // namespace

Session::Session() = default;

Session::~Session() { ReleaseSession(0, SessionLogoffFlags::kNone); }

void Session::LogOn(std::uint64_t hwndParent, std::optional<std::u16string_view> profileName,
                    std::optional<std::u16string_view> password, SessionLogonFlags logonFlags) {
  if (m_lpMAPISession != nullptr) ReleaseSession(hwndParent, SessionLogoffFlags::kNone);

  std::u16string profile(profileName.value_or(u""));
  std::u16string secret(password.value_or(u""));
  const ULONG flags = static_cast<ULONG>(logonFlags) | MAPI_UNICODE;
  LPMAPISESSION session = nullptr;
  const HRESULT hr = MAPILogonEx(hwndParent, profileName ? AsMapiText(profile) : nullptr,
                                 password ? AsMapiText(secret) : nullptr, flags, &session);
  if (hr != S_OK) {
    if (session != nullptr) session->Release();
    throw MapiAccessError(MapiAccessError::Reason::kConnectFailed);
  }
  m_lpMAPISession = session;
}

void Session::Logoff(std::uint64_t hwndParent, SessionLogoffFlags logoffFlags) {
  ReleaseSession(hwndParent, logoffFlags);
}

void Session::ReleaseSession(std::uint64_t hwndParent, SessionLogoffFlags logoffFlags) {
  ReleaseStores();
  if (m_lpMAPISession == nullptr) return;
  m_lpMAPISession->Logoff(hwndParent, static_cast<ULONG>(logoffFlags), 0);
  m_lpMAPISession->Release();
  m_lpMAPISession = nullptr;
}

const MessageStoreList& Session::GetStoresList() {
  if (_storesList) return *_storesList;
  mapi_detail::MapiRef<IMAPITable> table;
  if (m_lpMAPISession == nullptr || m_lpMAPISession->GetMsgStoresTable(0, table.Put()) != S_OK || !table)
    throw MapiAccessError(MapiAccessError::Reason::kStoreTableFailed);
  // Rows read by position need the columns in this order; a table that will not take them
  // cannot be listed.
  auto columns = mapi_detail::MakeTagList(kStoreColumns);
  if (table->SetColumns(columns.Get(), 0) != S_OK)
    throw MapiAccessError(MapiAccessError::Reason::kStoreTableFailed);

  auto stores = std::make_unique<MessageStoreList>();
  for (;;) {
    mapi_detail::RowSetRef rows;
    if (table->QueryRows(1, 0, rows.Put()) != S_OK || rows.Get() == nullptr || rows.Get()->cRows == 0)
      break;
    const SRow& row = rows.Get()->aRow[0];
    auto store = std::make_unique<MessageStore>();
    if (const SBinary* entryId = mapi_detail::BinaryValue(mapi_detail::FindValue(row, kStoreEntryId, PR_ENTRYID)))
      store->pEntryId = mapi_detail::CopyEntryId(*entryId).release();
    store->StoreName =
        mapi_detail::TextValue(mapi_detail::FindValue(row, kStoreDisplayName, PR_DISPLAY_NAME_W)).value_or(u"");
    if (store->StoreName.empty()) store->StoreName = NameOfUnnamedStore();
    store->OwnerSession = this;
    const SPropValue* isDefault = mapi_detail::FindValue(row, kStoreDefault, PR_DEFAULT_STORE);
    store->_isDefaultStore = isDefault != nullptr && isDefault->Value.b == 1;
    store->_storeProvider = mapi_detail::StoreProviderOf(
        mapi_detail::BinaryValue(mapi_detail::FindValue(row, kStoreProvider, PR_MDB_PROVIDER)));
    stores->push_back(std::move(store));
  }
  _storesList = std::move(stores);
  return *_storesList;
}

void Session::ReleaseStores() {
  if (!_storesList) return;
  for (auto& store : *_storesList) store->Dispose();
  _storesList.reset();
}

}  // namespace Morwick
