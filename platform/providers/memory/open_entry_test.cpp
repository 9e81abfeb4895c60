// Entry ids name the objects of one store; OpenEntry finds them again.
#include <gtest/gtest.h>

#include "platform/providers/memory/memory_store.h"
#include "platform/providers/memory/memory_testutil.h"

namespace Morwick::platform::memory {
namespace {

using testing::GetProps;
using testing::TextOf;

// object stays null when the open fails, which the tests of refused requests rely on.
struct Opened {
  HRESULT hr;
  ULONG type = 0;
  ComPtr<IUnknown> object;
};

// A template because IMsgStore and IMAPIFolder each declare OpenEntry themselves, with no common
// base that has it.
template <class Container>
Opened Open(Container* container, const Bytes& entryId, LPCIID iid = nullptr, ULONG flags = MAPI_BEST_ACCESS) {
  Opened opened{};
  LPUNKNOWN unknown = nullptr;
  opened.hr = container->OpenEntry(static_cast<ULONG>(entryId.size()),
                                   reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(entryId.data())), iid, flags,
                                   &opened.type, &unknown);
  opened.object = ComPtr<IUnknown>(unknown);
  return opened;
}

// The cast holds only for objects that implement IMAPIProp, as stores, folders and messages do.
// TextOf copies the text before the temporary answer frees its memory.
std::u16string NameOf(IUnknown* object, ULONG tag) {
  return TextOf(GetProps(static_cast<IMAPIProp*>(object), {tag})[0]);
}

// The members build on one another, so their order matters. The message lies two folders below the
// root, which lets the tests open it from places other than its parent.
class OpenEntry : public ::testing::Test {
 protected:
  std::shared_ptr<Store> store_ = Store::Create(u"Mailbox");
  Folder& inbox_ = store_->Root().AddFolder(u"Inbox", u"IPF.Note");
  Folder& work_ = inbox_.AddFolder(u"Work");
  Message& message_ = work_.AddMessage().Set(PR_SUBJECT_W, u"Deep");
  ComPtr<IMsgStore> opened_ = store_->Open();
};

TEST_F(OpenEntry, EntryIdsHaveFlagsRecordKeyAndNodeId) {
  const Bytes id = message_.EntryId();
  // 4 flag bytes, 16 bytes of record key and 4 bytes of node id.
  ASSERT_EQ(id.size(), 24u);
  EXPECT_EQ(Bytes(id.begin(), id.begin() + 4), Bytes(4, 0));
  EXPECT_EQ(Bytes(id.begin() + 4, id.begin() + 20),
            Bytes(std::begin(store_->RecordKey().ab), std::end(store_->RecordKey().ab)));
  // The node id is stored lowest byte first. The top byte is widened to ULONG before the shift,
  // since as an int a value of 0x80 or more would run into the sign bit.
  const ULONG nodeId = id[20] | (id[21] << 8) | (id[22] << 16) | (static_cast<ULONG>(id[23]) << 24);
  EXPECT_EQ(nodeId, message_.NodeId());
}

TEST_F(OpenEntry, StoreAndFoldersOpenAnyFolderOrMessageOfTheStore) {
  const auto folder = Open(opened_.get(), work_.EntryId());
  ASSERT_EQ(folder.hr, S_OK);
  EXPECT_EQ(folder.type, MAPI_FOLDER);
  EXPECT_EQ(NameOf(folder.object.get(), PR_DISPLAY_NAME_W), u"Work");
  // The folder opened from the store serves as the container here, so the object returned must
  // work as a full IMAPIFolder and not only answer properties.
  const auto fromFolder = Open(static_cast<IMAPIFolder*>(folder.object.get()), message_.EntryId());
  ASSERT_EQ(fromFolder.hr, S_OK);
  EXPECT_EQ(fromFolder.type, MAPI_MESSAGE);
  EXPECT_EQ(NameOf(fromFolder.object.get(), PR_SUBJECT_W), u"Deep");
  // Inbox is not the message's parent, only the parent of Work, and still opens it.
  const auto fromInbox = Open(inbox_.Open().get(), message_.EntryId(), &IID_IMessage, 0);
  EXPECT_EQ(fromInbox.hr, S_OK);
}

TEST_F(OpenEntry, WithoutAnEntryIdTheRootOpens) {
  LPUNKNOWN unknown = nullptr;
  ULONG type = 0;
  ASSERT_EQ(opened_->OpenEntry(0, nullptr, nullptr, MAPI_BEST_ACCESS, &type, &unknown), S_OK);
  ComPtr<IUnknown> root(unknown);
  EXPECT_EQ(type, MAPI_FOLDER);
  EXPECT_EQ(NameOf(root.get(), PR_DISPLAY_NAME_W), u"Top of Personal Folders");
}

// Follows the path a client takes: read the id of the top folder from the store, open it, then
// list its folders.
TEST_F(OpenEntry, RootEntryIdFromTheStoreOpensTheRoot) {
  const auto subtree = GetProps(opened_.get(), {PR_IPM_SUBTREE_ENTRYID});
  const auto root = Open(opened_.get(), testing::BytesOf(subtree[0]));
  ASSERT_EQ(root.hr, S_OK);
  LPMAPITABLE table = nullptr;
  ASSERT_EQ(static_cast<IMAPIFolder*>(root.object.get())->GetHierarchyTable(0, &table), S_OK);
  // Takes over the table's reference, so the raw pointer used below is valid until the end of the
  // test.
  ComPtr<IMAPITable> hierarchy(table);
  const auto rows = testing::ReadTable(table, {PR_DISPLAY_NAME_W});
  // Only direct children are listed: Inbox is there, while Work, one level deeper, is not.
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(TextOf(rows.rows[0]->lpProps[0]), u"Inbox");
}

TEST_F(OpenEntry, RefusedEntryIdsAndRequests) {
  // The other store is gone after this line, but only the bytes of its id are needed. They have
  // the right length and differ in the record key.
  Bytes foreign = Store::Create(u"Other")->Root().EntryId();
  Bytes unknown = message_.EntryId();
  // Flips a bit in the highest byte of the node id. Flags and record key stay right, so the id is
  // well formed but names nothing, which gives MAPI_E_NOT_FOUND and not MAPI_E_INVALID_ENTRYID.
  unknown[23] ^= 0x40;
  Bytes truncated = message_.EntryId();
  // Cuts off the node id and leaves flags and record key whole.
  truncated.resize(20);
  struct Case {
    const char* what;
    Bytes entryId;
    LPCIID iid;
    ULONG flags;
    HRESULT expected;
  } cases[] = {
      {"another store's entry id", foreign, nullptr, 0, MAPI_E_INVALID_ENTRYID},
      {"a node the store does not have", unknown, nullptr, 0, MAPI_E_NOT_FOUND},
      {"a short entry id", truncated, nullptr, 0, MAPI_E_INVALID_ENTRYID},
      {"a message asked as a folder", message_.EntryId(), &IID_IMAPIFolder, 0, MAPI_E_INTERFACE_NOT_SUPPORTED},
      {"write access to a read-only store", message_.EntryId(), nullptr, MAPI_MODIFY, MAPI_E_NO_ACCESS},
      {"unknown flags", message_.EntryId(), nullptr, 0x40000000, MAPI_E_UNKNOWN_FLAGS},
  };
  for (const Case& c : cases) {
    const auto opened = Open(opened_.get(), c.entryId, c.iid, c.flags);
    EXPECT_EQ(opened.hr, c.expected) << c.what;
    // A refused open must also hand out no object.
    EXPECT_FALSE(opened.object) << c.what;
  }
  // MAPI_MODIFY alone is refused above; with MAPI_BEST_ACCESS the caller accepts less, so the same
  // message opens.
  EXPECT_EQ(Open(opened_.get(), message_.EntryId(), nullptr, MAPI_MODIFY | MAPI_BEST_ACCESS).hr, S_OK);
}

TEST_F(OpenEntry, OpenedObjectsAnswerTheirInterfaces) {
  const auto folder = Open(opened_.get(), work_.EntryId());
  void* asFolder = nullptr;
  EXPECT_EQ(folder.object->QueryInterface(IID_IMAPIFolder, &asFolder), S_OK);
  // A successful QueryInterface adds a reference, which is given back here.
  static_cast<IUnknown*>(asFolder)->Release();
  void* asMessage = nullptr;
  EXPECT_EQ(folder.object->QueryInterface(IID_IMessage, &asMessage), E_NOINTERFACE);
  // On E_NOINTERFACE the out pointer must be null, as COM requires.
  EXPECT_EQ(asMessage, nullptr);
}

// A test makes a row that cannot be opened by refusing the object it names.
TEST_F(OpenEntry, OpenFaultOfTheTargetRefusesIt) {
  // The last argument limits the fault to one call, so the same open succeeds the second time.
  message_.Faults().FailCall("Open", MAPI_E_NOT_FOUND, 1);
  EXPECT_EQ(Open(opened_.get(), message_.EntryId()).hr, MAPI_E_NOT_FOUND);
  EXPECT_EQ(Open(opened_.get(), message_.EntryId()).hr, S_OK);
  opened_->AddRef();
  // Now the container refuses instead of the target: work_ has no fault of its own, but the call
  // on the store fails.
  store_->Faults().FailCall("OpenEntry", MAPI_E_CALL_FAILED);
  EXPECT_EQ(Open(opened_.get(), work_.EntryId()).hr, MAPI_E_CALL_FAILED);
  opened_->Release();
}

// The objects keep the store alive after the test dropped its own reference.
TEST(OpenEntryLifetime, OpenObjectsOutliveTheBuilderHandle) {
  auto store = Store::Create(u"Short-lived");
  Message& message = store->Root().AddMessage().Set(PR_SUBJECT_W, u"still here");
  ComPtr<IMessage> opened = message.Open();
  // The message reference belongs to the store, so from here on only the opened object keeps both
  // alive.
  store.reset();
  EXPECT_EQ(TextOf(GetProps(opened.get(), {PR_SUBJECT_W})[0]), u"still here");
}

}  // namespace
}  // namespace Morwick::platform::memory
