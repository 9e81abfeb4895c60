// IMsgStore over a memory store.
#include "platform/providers/memory/computed_props.h"
#include "platform/providers/memory/entry_open.h"
#include "platform/providers/memory/prop_object.h"

namespace Morwick::platform::memory {
namespace {

class StoreObject final : public PropObject<IMsgStore, Store> {
 public:
  // `store` is copied, not moved, into the base: the order in which the two arguments are
  // evaluated is unspecified, so a move could empty it before get() runs.
  StoreObject(std::shared_ptr<Store> store, const MAPIUID& providerUid)
      : PropObject(store, store.get()), providerUid_(providerUid) {}

  HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                    ULONG* lpulObjType, LPUNKNOWN* lppUnk) override {
    // A failing fault ends the call before the entry is looked up. A code that is not a failure
    // goes on to WithInjected together with the real result.
    const HRESULT injected = CheckFault(Faults(), "OpenEntry");
    if (FAILED(injected)) return injected;
    return WithInjected(OpenStoreEntry(store_, EntryScope::kFolders, cbEntryID, lpEntryID, lpInterface,
                                       ulFlags, lpulObjType, lppUnk),
                        injected);
  }

 protected:
  bool Answers(REFIID riid) const override { return AnswersStore(riid); }
  // The provider UID is kept per object rather than taken from the store, so each object builds
  // its views with the UID it was created for.
  PropView View(const WantedIds* wanted, ViewFor purpose) override {
    return ViewOf(*node_, providerUid_, wanted, purpose);
  }

 private:
  MAPIUID providerUid_;
};

}  // namespace

IMsgStore* NewStoreObject(std::shared_ptr<Store> store, const MAPIUID& providerUid) {
  return new StoreObject(std::move(store), providerUid);
}

}  // namespace Morwick::platform::memory
