// Every interface call of every object consults that object's plan by the method's name.
#include <gtest/gtest.h>

#include <functional>

#include "platform/providers/memory/memory_store.h"
#include "platform/providers/memory/memory_testutil.h"

namespace Morwick::platform::memory {
namespace {

// A small store with the objects the cases call. The order of the members matters: each reference
// is bound to an object made through a member declared above it, so moving one up would use a
// member that is not initialised yet. The store owns the whole tree, so the references last as
// long as `store` does.
class Objects {
 public:
  Objects() {
    // Names looks up this same named property, so the set and id here must match the ones there.
    message.Set(PR_SUBJECT_W, u"Hello").SetNamed(PSETID_Common, 0x8580, PT_UNICODE, u"x");
    // Gives the cases that open PR_ATTACH_DATA_BIN as a stream something to open.
    attachment.SetData(Bytes{1, 2});
    // Adding a second user leaves the `user` reference valid, because the container holds its
    // users by pointer and a growing vector moves only the pointers.
    contacts.AddMailUser(u"Ann", u"ann@example.com");
  }

  std::shared_ptr<Store> store = Store::Create(u"Mailbox");
  Folder& inbox = store->Root().AddFolder(u"Inbox", u"IPF.Note");
  Message& message = inbox.AddMessage();
  Attachment& attachment = message.AddAttachment();
  ABContainer& contacts = store->AddABContainer(u"Contacts");
  MailUser& user = contacts.AddMailUser(u"Bob", u"bob@example.com");
};

// The pair of tags makes the normal result depend on the object: a message has both and answers
// S_OK, while a folder has no subject and answers MAPI_W_ERRORS_RETURNED.
HRESULT Props(IMAPIProp* object) { return testing::GetProps(object, {PR_SUBJECT_W, PR_ENTRYID}).hr; }

// Only the result is of interest here; what OpenStream returns is dropped at once.
HRESULT Stream(IMAPIProp* object, ULONG tag) {
  HRESULT hr = S_OK;
  testing::OpenStream(object, tag, &hr);
  return hr;
}

HRESULT Names(IMAPIProp* object) {
  // MAPINAMEID holds a non-const GUID pointer, hence the cast. MNID_ID says that the union holds
  // the numeric id and not a string name.
  MAPINAMEID name{const_cast<GUID*>(&PSETID_Common), MNID_ID, {0x8580}};
  LPMAPINAMEID names[] = {&name};
  LPSPropTagArray tags = nullptr;
  const HRESULT hr = object->GetIDsFromNames(1, names, 0, &tags);
  // Freed whatever the result, so an answer that comes with a warning does not leak.
  MAPIFreeBuffer(tags);
  return hr;
}

// A pointer to a member has the type of the class that declares the method, which may be a base of
// the object's class. Two template parameters let both be deduced without a conflict.
template <class Object, class Declaring>
HRESULT Table(Object* object, HRESULT (Declaring::*call)(ULONG, LPMAPITABLE*)) {
  LPMAPITABLE table = nullptr;
  const HRESULT hr = (object->*call)(MAPI_UNICODE, &table);
  // The pointer and not the result decides about the release, so a table handed out together with
  // a warning is released as well.
  if (table != nullptr) table->Release();
  return hr;
}

// Serves stores, folders and address-book containers alike. The id is taken by value because
// OpenEntry wants a non-const pointer to its bytes.
template <class Container>
HRESULT Entry(Container* container, Bytes entryId) {
  LPUNKNOWN unknown = nullptr;
  ULONG type = 0;
  // The null interface id leaves the choice of interface to the provider, and MAPI_BEST_ACCESS is
  // among the flags that CheckOpenFlags lets through.
  const HRESULT hr = container->OpenEntry(static_cast<ULONG>(entryId.size()), reinterpret_cast<LPENTRYID>(entryId.data()),
                                          nullptr, MAPI_BEST_ACCESS, &type, &unknown);
  if (unknown != nullptr) unknown->Release();
  return hr;
}

// Number 0 is the attachment that Objects adds: it is the first of its message and has no
// PR_ATTACH_NUM of its own.
HRESULT Attach(IMessage* message) {
  LPATTACH attach = nullptr;
  const HRESULT hr = message->OpenAttach(0, nullptr, 0, &attach);
  if (attach != nullptr) attach->Release();
  return hr;
}

// One call and the plan that should govern it. `plan` and `run` may concern different objects: an
// "Open" fault belongs to the node being opened, but the call that meets it is made on another
// object.
struct CallCase {
  const char* object;
  const char* call;
  std::function<FaultPlan&(Objects&)> plan;
  std::function<HRESULT(Objects&)> run;
};

// The "Open" cases go through OpenEntry, OpenAttach or OpenProperty, because the Open methods of
// the builder objects make the MAPI object directly and consult no plan. The `plan` lambdas spell
// out their return type, since a deduced one would drop the reference and the fault would not
// reach the object's own plan.
const CallCase kCases[] = {
    {"store", "GetProps", [](Objects& o) -> FaultPlan& { return o.store->Faults(); },
     [](Objects& o) { return Props(o.store->Open().get()); }},
    {"store", "OpenEntry", [](Objects& o) -> FaultPlan& { return o.store->Faults(); },
     [](Objects& o) { return Entry(o.store->Open().get(), o.inbox.EntryId()); }},
    {"store", "GetIDsFromNames", [](Objects& o) -> FaultPlan& { return o.store->Faults(); },
     [](Objects& o) { return Names(o.store->Open().get()); }},
    {"folder", "GetProps", [](Objects& o) -> FaultPlan& { return o.inbox.Faults(); },
     [](Objects& o) { return Props(o.inbox.Open().get()); }},
    {"folder", "GetContentsTable", [](Objects& o) -> FaultPlan& { return o.inbox.Faults(); },
     [](Objects& o) { return Table(o.inbox.Open().get(), &IMAPIFolder::GetContentsTable); }},
    {"folder", "GetHierarchyTable", [](Objects& o) -> FaultPlan& { return o.inbox.Faults(); },
     [](Objects& o) { return Table(o.inbox.Open().get(), &IMAPIFolder::GetHierarchyTable); }},
    {"folder", "OpenEntry", [](Objects& o) -> FaultPlan& { return o.inbox.Faults(); },
     [](Objects& o) { return Entry(o.inbox.Open().get(), o.message.EntryId()); }},
    {"folder", "Open", [](Objects& o) -> FaultPlan& { return o.inbox.Faults(); },
     [](Objects& o) { return Entry(o.store->Open().get(), o.inbox.EntryId()); }},
    {"message", "GetProps", [](Objects& o) -> FaultPlan& { return o.message.Faults(); },
     [](Objects& o) { return Props(o.message.Open().get()); }},
    {"message", "OpenProperty", [](Objects& o) -> FaultPlan& { return o.message.Faults(); },
     [](Objects& o) { return Stream(o.message.Open().get(), PR_SUBJECT_W); }},
    {"message", "GetIDsFromNames", [](Objects& o) -> FaultPlan& { return o.message.Faults(); },
     [](Objects& o) { return Names(o.message.Open().get()); }},
    {"message", "GetRecipientTable", [](Objects& o) -> FaultPlan& { return o.message.Faults(); },
     [](Objects& o) { return Table(o.message.Open().get(), &IMessage::GetRecipientTable); }},
    {"message", "GetAttachmentTable", [](Objects& o) -> FaultPlan& { return o.message.Faults(); },
     [](Objects& o) { return Table(o.message.Open().get(), &IMessage::GetAttachmentTable); }},
    {"message", "OpenAttach", [](Objects& o) -> FaultPlan& { return o.message.Faults(); },
     [](Objects& o) { return Attach(o.message.Open().get()); }},
    {"message", "Open", [](Objects& o) -> FaultPlan& { return o.message.Faults(); },
     [](Objects& o) { return Entry(o.inbox.Open().get(), o.message.EntryId()); }},
    {"attachment", "GetProps", [](Objects& o) -> FaultPlan& { return o.attachment.Faults(); },
     [](Objects& o) { return Props(o.attachment.Open().get()); }},
    {"attachment", "OpenProperty", [](Objects& o) -> FaultPlan& { return o.attachment.Faults(); },
     [](Objects& o) { return Stream(o.attachment.Open().get(), PR_ATTACH_DATA_BIN); }},
    {"attachment", "Open", [](Objects& o) -> FaultPlan& { return o.attachment.Faults(); },
     [](Objects& o) { return Attach(o.message.Open().get()); }},
    {"attachment data", "Open", [](Objects& o) -> FaultPlan& { return o.attachment.StreamFaults(PR_ATTACH_DATA_BIN); },
     [](Objects& o) { return Stream(o.attachment.Open().get(), PR_ATTACH_DATA_BIN); }},
    {"container", "GetProps", [](Objects& o) -> FaultPlan& { return o.contacts.Faults(); },
     [](Objects& o) { return Props(o.contacts.Open().get()); }},
    {"container", "GetContentsTable", [](Objects& o) -> FaultPlan& { return o.contacts.Faults(); },
     [](Objects& o) { return Table(o.contacts.Open().get(), &IABContainer::GetContentsTable); }},
    {"container", "GetHierarchyTable", [](Objects& o) -> FaultPlan& { return o.contacts.Faults(); },
     [](Objects& o) { return Table(o.contacts.Open().get(), &IABContainer::GetHierarchyTable); }},
    {"container", "OpenEntry", [](Objects& o) -> FaultPlan& { return o.contacts.Faults(); },
     [](Objects& o) { return Entry(o.contacts.Open().get(), o.user.EntryId()); }},
    {"mail user", "GetProps", [](Objects& o) -> FaultPlan& { return o.user.Faults(); },
     [](Objects& o) { return Props(o.user.Open().get()); }},
    {"mail user", "Open", [](Objects& o) -> FaultPlan& { return o.user.Faults(); },
     [](Objects& o) { return Entry(o.contacts.Open().get(), o.user.EntryId()); }},
};

// Runs each case three times: without a fault, with one planned failure and once more after it.
TEST(FaultInjection, EachCallFailsAsPlannedAndThenRecovers) {
  for (const CallCase& c : kCases) {
    // Built anew for each case, so that no plan carries over to the next one.
    Objects objects;
    // Kept for the comparison below, since the normal answer of some calls is a warning and not
    // S_OK, as with GetProps on a folder.
    const HRESULT clean = c.run(objects);
    EXPECT_TRUE(SUCCEEDED(clean)) << c.object << " " << c.call;
    // The count of 1 limits the fault to the next matching call, which is why the third run gets
    // through.
    c.plan(objects).FailCall(c.call, MAPI_E_DISK_ERROR, 1);
    EXPECT_EQ(c.run(objects), MAPI_E_DISK_ERROR) << c.object << " " << c.call;
    EXPECT_EQ(c.run(objects), clean) << c.object << " " << c.call;
  }
}

// The last check proves that the fault was in place all along: the folder's GetProps and the
// message's OpenProperty passed it by, and the message's own GetProps still meets it.
TEST(FaultInjection, OtherCallsAndOtherObjectsAreUntouched) {
  Objects objects;
  objects.message.Faults().FailCall("GetProps", MAPI_E_DISK_ERROR);
  EXPECT_EQ(Props(objects.inbox.Open().get()), MAPI_W_ERRORS_RETURNED);  // folders have no subject
  EXPECT_EQ(Stream(objects.message.Open().get(), PR_SUBJECT_W), S_OK);
  EXPECT_EQ(Props(objects.message.Open().get()), MAPI_E_DISK_ERROR);
}

// An injected warning is the answer of a call that otherwise did all its work.
TEST(FaultInjection, InjectedWarningsComeWithAFullAnswer) {
  Objects objects;
  objects.message.Faults().FailCall("GetProps", MAPI_W_ERRORS_RETURNED, 1);
  // Asking for the subject alone would normally give S_OK, so the warning can come only from the
  // plan.
  const auto answer = testing::GetProps(objects.message.Open().get(), {PR_SUBJECT_W});
  EXPECT_EQ(answer.hr, MAPI_W_ERRORS_RETURNED);
  ASSERT_EQ(answer.count, 1u);
  EXPECT_EQ(testing::TextOf(answer[0]), u"Hello");
}

// An open object looks at its node's current plan on each call and keeps no state from the time it
// was opened.
TEST(FaultInjection, PlansChangedWhileObjectsAreOpenTakeEffect) {
  Objects objects;
  // Held for the whole test; a new object for each call would not show that the change reaches one
  // already open.
  ComPtr<IMessage> opened = objects.message.Open();
  EXPECT_EQ(Props(opened.get()), S_OK);
  objects.message.Faults().FailCall("GetProps", MAPI_E_NO_ACCESS);
  EXPECT_EQ(Props(opened.get()), MAPI_E_NO_ACCESS);
  objects.message.Faults().Clear();
  EXPECT_EQ(Props(opened.get()), S_OK);
}

}  // namespace
}  // namespace Morwick::platform::memory
