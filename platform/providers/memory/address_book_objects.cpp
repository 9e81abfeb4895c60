// IABContainer and IMailUser over the address book of a memory store.
#include "platform/providers/memory/computed_props.h"
#include "platform/providers/memory/entry_open.h"
#include "platform/providers/memory/memory_tags.h"
#include "platform/providers/memory/prop_object.h"
#include "platform/providers/memory/row_sources.h"

namespace Morwick::platform::memory {
namespace {

// Each call that hands out a table or an object first asks CheckFault for a result set for it by
// name. A failure there ends the call; any other result goes to WithInjected together with the
// outcome of the real work.
class ABContainerObject final : public PropObject<IABContainer, ABContainer> {
 public:
  using PropObject::PropObject;

  HRESULT GetContentsTable(ULONG ulFlags, LPMAPITABLE* lppTable) override {
    const HRESULT injected = CheckFault(Faults(), "GetContentsTable");
    // This comes before the argument checks, so a call with both an injected failure and a null
    // lppTable returns the injected code.
    if (FAILED(injected)) return injected;
    if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
    if (HRESULT hr = CheckTableFlags(ulFlags); FAILED(hr)) return hr;
    std::vector<MailUser*> users;
    // The rows are pointers to the users, not copies, so they are good only while the store keeps
    // those users. Users of sub-containers are not collected.
    for (std::size_t i = 0; i < node_->MailUserCount(); ++i) users.push_back(&node_->MailUserAt(i));
    return WithInjected(HandTable(store_, std::move(users), DefaultColumns(kAddressColumns, ulFlags),
                                  node_->SharedContentsTableFaults(), lppTable),
                        injected);
  }

  HRESULT GetHierarchyTable(ULONG ulFlags, LPMAPITABLE* lppTable) override {
    const HRESULT injected = CheckFault(Faults(), "GetHierarchyTable");
    if (FAILED(injected)) return injected;
    // The two member pointers, one to count and one to fetch, tell HandHierarchyTable how to walk
    // the children of node_.
    const ChildList<ABContainer> subcontainers{&ABContainer::ContainerCount, &ABContainer::ContainerAt};
    return WithInjected(
        HandHierarchyTable(store_, *node_, subcontainers, kABHierarchyColumns, ulFlags, lppTable), injected);
  }

  HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                    ULONG* lpulObjType, LPUNKNOWN* lppUnk) override {
    const HRESULT injected = CheckFault(Faults(), "OpenEntry");
    if (FAILED(injected)) return injected;
    // node_ is not passed, so the lookup does not depend on which container is asked. The scope is
    // what makes a folder's entry id end in MAPI_E_NOT_FOUND.
    return WithInjected(OpenStoreEntry(store_, EntryScope::kAddressBook, cbEntryID, lpEntryID, lpInterface,
                                       ulFlags, lpulObjType, lppUnk),
                        injected);
  }

 protected:
  bool Answers(REFIID riid) const override { return AnswersABContainer(riid); }
  PropView View(const WantedIds* wanted, ViewFor purpose) override { return ViewOf(*node_, wanted, purpose); }
};

class MailUserObject final : public PropObject<IMailUser, MailUser> {
 public:
  using PropObject::PropObject;

 protected:
  bool Answers(REFIID riid) const override { return AnswersMailUser(riid); }
  PropView View(const WantedIds* wanted, ViewFor purpose) override { return ViewOf(*node_, wanted, purpose); }
};

}  // namespace

// container is a plain pointer, so it must belong to the store whose shared_ptr goes in beside it.
IABContainer* NewABContainerObject(std::shared_ptr<Store> store, ABContainer* container) {
  return new ABContainerObject(std::move(store), container);
}

IMailUser* NewMailUserObject(std::shared_ptr<Store> store, MailUser* user) {
  return new MailUserObject(std::move(store), user);
}

}  // namespace Morwick::platform::memory
