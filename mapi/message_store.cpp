#include "mapi/message_store.h"

#include "mapi/mapi_access_error.h"
#include "mapi/mapi_folder.h"
#include "mapi/open_entry.h"
#include "mapi/prop_values.h"
#include "mapi/session.h"

namespace Morwick {
namespace {

enum RootColumn : std::size_t { kSubtreeEntryId, kStoreDisplayName, kRootColumnCount };
constexpr ULONG kRootProps[] = {PR_IPM_SUBTREE_ENTRYID, PR_DISPLAY_NAME_W};
static_assert(std::size(kRootProps) == kRootColumnCount);

}  // namespace

void MessageStore::Open(std::uint64_t uiParam) {
  IMAPISession* session = OwnerSession != nullptr ? OwnerSession->GetMAPISession() : nullptr;
  LPMDB store = nullptr;
  const HRESULT hr = session == nullptr
                         ? MAPI_E_NOT_INITIALIZED
                         : session->OpenMsgStore(uiParam, mapi_detail::EntryIdSize(pEntryId),
                                                 mapi_detail::EntryIdBytes(pEntryId), nullptr, 0, &store);
  if (hr != S_OK || store == nullptr) {
    if (store != nullptr) store->Release();
    throw MapiAccessError(MapiAccessError::Reason::kOpenStoreFailed);
  }
  // A second Open replaces the first store object rather than leaking it.
  if (pIMessageStore != nullptr) pIMessageStore->Release();
  pIMessageStore = store;
}

std::unique_ptr<MAPIFolder> MessageStore::GetSubTreeFolder() {
  if (pIMessageStore == nullptr) throw MapiAccessError(MapiAccessError::Reason::kStorePropsFailed);
  auto tags = mapi_detail::MakeTagList(kRootProps);
  ULONG count = 0;
  mapi_detail::PropArrayRef props;
  const HRESULT hr = pIMessageStore->GetProps(tags.Get(), MAPI_UNICODE, &count, props.Put());
  if (hr != S_OK && hr != MAPI_W_ERRORS_RETURNED) throw MapiAccessError(MapiAccessError::Reason::kStorePropsFailed);
  // Without the subtree there is nothing to walk; a damaged store name costs only the name.
  const SBinary* subtree =
      mapi_detail::BinaryValue(mapi_detail::FindValue(props.Get(), count, kSubtreeEntryId, PR_IPM_SUBTREE_ENTRYID));
  if (subtree == nullptr) throw MapiAccessError(MapiAccessError::Reason::kStorePropsFailed);
  const std::u16string displayName =
      mapi_detail::TextValue(mapi_detail::FindValue(props.Get(), count, kStoreDisplayName, PR_DISPLAY_NAME_W))
          .value_or(u"");

  mapi_detail::MapiRef<IMAPIFolder> folder;
  if (mapi_detail::OpenEntryAs(*pIMessageStore, subtree, MAPI_BEST_ACCESS, MAPI_FOLDER, folder) != S_OK)
    return nullptr;
  // A store without a readable name of its own was given one when it was listed.
  const std::u16string& rootName = displayName.empty() ? StoreName : displayName;
  auto root = std::make_unique<MAPIFolder>(folder.Detach(), this, nullptr, &rootName);
  root->m_DefaultItemType = ContainerClass::Store;
  return root;
}

void MessageStore::Dispose() {
  Utilities::DeleteEntryId(pEntryId);
  pEntryId = nullptr;
  if (pIMessageStore != nullptr) pIMessageStore->Release();
  pIMessageStore = nullptr;
}

}  // namespace Morwick
