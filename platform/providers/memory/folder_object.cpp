// IMAPIFolder over a folder of a memory store.
#include "platform/providers/memory/computed_props.h"
#include "platform/providers/memory/entry_open.h"
#include "platform/providers/memory/memory_tags.h"
#include "platform/providers/memory/prop_object.h"
#include "platform/providers/memory/row_sources.h"

namespace Morwick::platform::memory {
namespace {

// Each interface method here asks the folder's plan first, so an injected failure wins even over
// bad arguments. An injected warning is held back until the end, where WithInjected puts it in
// place of S_OK only; a failure or warning of the call itself is kept.
class FolderObject final : public PropObject<IMAPIFolder, Folder> {
 public:
  using PropObject::PropObject;

  HRESULT GetContentsTable(ULONG ulFlags, LPMAPITABLE* lppTable) override {
    const HRESULT injected = CheckFault(Faults(), "GetContentsTable");
    if (FAILED(injected)) return injected;
    if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
    if (HRESULT hr = CheckTableFlags(ulFlags, MAPI_ASSOCIATED); FAILED(hr)) return hr;
    const bool associated = (ulFlags & MAPI_ASSOCIATED) != 0;
    std::vector<Message*> messages;
    // The count and the accessor below must use the same list, as `at` throws for an index past
    // the end.
    const std::size_t count = associated ? node_->AssociatedCount() : node_->MessageCount();
    for (std::size_t i = 0; i < count; ++i)
      messages.push_back(associated ? &node_->AssociatedAt(i) : &node_->MessageAt(i));
    // The table receives the folder's own plan for contents tables, which is separate from the
    // plan checked above for the call itself.
    return WithInjected(HandTable(store_, std::move(messages), DefaultColumns(kContentsColumns, ulFlags),
                                  node_->SharedContentsTableFaults(), lppTable),
                        injected);
  }

  HRESULT GetHierarchyTable(ULONG ulFlags, LPMAPITABLE* lppTable) override {
    const HRESULT injected = CheckFault(Faults(), "GetHierarchyTable");
    if (FAILED(injected)) return injected;
    // Tells the shared helper how to count and reach the children of the node it is given.
    const ChildList<Folder> subfolders{&Folder::FolderCount, &Folder::FolderAt};
    return WithInjected(HandHierarchyTable(store_, *node_, subfolders, kHierarchyColumns, ulFlags, lppTable),
                        injected);
  }

  HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                    ULONG* lpulObjType, LPUNKNOWN* lppUnk) override {
    const HRESULT injected = CheckFault(Faults(), "OpenEntry");
    if (FAILED(injected)) return injected;
    // The lookup goes through the store and not through this folder: a message of another folder
    // opens too, and an empty id gives the root folder, not this one.
    return WithInjected(OpenStoreEntry(store_, EntryScope::kFolders, cbEntryID, lpEntryID, lpInterface,
                                       ulFlags, lpulObjType, lppUnk),
                        injected);
  }

 protected:
  bool Answers(REFIID riid) const override { return AnswersFolder(riid); }
  PropView View(const WantedIds* wanted, ViewFor purpose) override { return ViewOf(*node_, wanted, purpose); }
};

}  // namespace

IMAPIFolder* NewFolderObject(std::shared_ptr<Store> store, Folder* folder) {
  return new FolderObject(std::move(store), folder);
}

}  // namespace Morwick::platform::memory
