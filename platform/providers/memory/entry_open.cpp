/*
 * Turns an entry id into a new MAPI object. OpenStoreEntry checks the arguments, parses the id
 * against the store's record key and passes the node id to the folder or address-book lookup. Each
 * lookup tries the container kind first and the leaf kind second, and both end in Hand, which puts
 * every node through the same checks before an object is made. The Answers functions list the
 * interfaces of each kind of object, so opening by entry id accepts what they accept.
 */
#include "platform/providers/memory/entry_open.h"

#include "platform/providers/memory/entry_ids.h"
#include "platform/providers/memory/mapi_objects.h"

namespace Morwick::platform::memory {
namespace {

bool Base(const IID& iid) { return iid == IID_IUnknown || iid == IID_IMAPIProp; }

// The order of the checks decides which error the caller sees, and a request refused for a missing
// node or a wrong interface does not reach the fault plan. A null `iid` skips the interface check.
// When a check fails, neither output is written.
template <class Node, class Make>
HRESULT Hand(Node* node, bool (*answers)(const IID&), LPCIID iid, ULONG objType, Make make,
             ULONG* lpulObjType, LPUNKNOWN* lppUnk) {
  if (node == nullptr) return MAPI_E_NOT_FOUND;
  if (iid != nullptr && !answers(*iid)) return MAPI_E_INTERFACE_NOT_SUPPORTED;
  if (HRESULT refused = node->Faults().Check("Open"); FAILED(refused)) return refused;
  *lppUnk = make();
  if (lpulObjType != nullptr) *lpulObjType = objType;
  return S_OK;
}

HRESULT OpenFolderNode(const std::shared_ptr<Store>& store, ULONG nodeId, LPCIID iid, ULONG* type, LPUNKNOWN* out) {
  if (Folder* folder = store->FindFolder(nodeId))
    return Hand(folder, AnswersFolder, iid, MAPI_FOLDER,
                [&] { return static_cast<LPUNKNOWN>(NewFolderObject(store, folder)); }, type, out);
  // A null result is passed on as it is: Hand answers MAPI_E_NOT_FOUND and never runs the lambda.
  Message* message = store->FindMessage(nodeId);
  return Hand(message, AnswersMessage, iid, MAPI_MESSAGE,
              [&] { return static_cast<LPUNKNOWN>(NewMessageObject(store, message)); }, type, out);
}

HRESULT OpenAddressNode(const std::shared_ptr<Store>& store, ULONG nodeId, LPCIID iid, ULONG* type, LPUNKNOWN* out) {
  if (ABContainer* container = store->FindABContainer(nodeId))
    return Hand(container, AnswersABContainer, iid, MAPI_ABCONT,
                [&] { return static_cast<LPUNKNOWN>(NewABContainerObject(store, container)); }, type, out);
  MailUser* user = store->FindMailUser(nodeId);
  return Hand(user, AnswersMailUser, iid, MAPI_MAILUSER,
              [&] { return static_cast<LPUNKNOWN>(NewMailUserObject(store, user)); }, type, out);
}

}  // namespace

HRESULT CheckOpenFlags(ULONG flags) {
  if ((flags & ~(MAPI_MODIFY | MAPI_BEST_ACCESS | MAPI_DEFERRED_ERRORS)) != 0) return MAPI_E_UNKNOWN_FLAGS;
  // MAPI_MODIFY alone is refused, but MAPI_MODIFY | MAPI_BEST_ACCESS passes, since the caller then
  // accepts less access than it asked for.
  if ((flags & MAPI_MODIFY) != 0 && (flags & MAPI_BEST_ACCESS) == 0) return MAPI_E_NO_ACCESS;
  return S_OK;
}

HRESULT OpenStoreEntry(const std::shared_ptr<Store>& store, EntryScope scope, ULONG cbEntryID,
                       LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                       LPUNKNOWN* lppUnk) {
  if (lppUnk == nullptr) return MAPI_E_INVALID_PARAMETER;
  if (HRESULT hr = CheckOpenFlags(ulFlags); FAILED(hr)) return hr;
  // The default for an empty id in the folder scope; ParseEntryId replaces it only when it
  // succeeds.
  ULONG nodeId = kRootNodeId;
  // The address book has no default node, so an empty id must stop here and not go on with the
  // root folder's node id.
  if (cbEntryID == 0 && scope == EntryScope::kAddressBook) return MAPI_E_INVALID_ENTRYID;
  if (cbEntryID != 0)
    if (HRESULT hr = ParseEntryId(cbEntryID, lpEntryID, store->RecordKey(), &nodeId); FAILED(hr)) return hr;
  return scope == EntryScope::kFolders ? OpenFolderNode(store, nodeId, lpInterface, lpulObjType, lppUnk)
                                       : OpenAddressNode(store, nodeId, lpInterface, lpulObjType, lppUnk);
}

bool AnswersStore(const IID& iid) { return Base(iid) || iid == IID_IMsgStore; }
bool AnswersFolder(const IID& iid) { return Base(iid) || iid == IID_IMAPIContainer || iid == IID_IMAPIFolder; }
bool AnswersMessage(const IID& iid) { return Base(iid) || iid == IID_IMessage; }
bool AnswersAttachment(const IID& iid) { return Base(iid) || iid == IID_IAttachment; }
bool AnswersABContainer(const IID& iid) { return Base(iid) || iid == IID_IMAPIContainer || iid == IID_IABContainer; }
bool AnswersMailUser(const IID& iid) { return Base(iid) || iid == IID_IMailUser; }

}  // namespace Morwick::platform::memory
