// Contents, hierarchy, recipient and attachment tables list the built objects in order.
#include <gtest/gtest.h>

#include "platform/providers/memory/memory_store.h"
#include "platform/providers/memory/memory_testutil.h"

namespace Morwick::platform::memory {
namespace {

using testing::BytesOf;
using testing::ReadTable;
using testing::TextOf;

// The level of a hierarchy row below the folder the table was asked of.
constexpr ULONG kTagDepth = PROP_TAG(PT_LONG, 0x3005);

// Takes the getter as a member pointer, so the contents, hierarchy, recipient and attachment
// getters, which share the flags and out-pointer signature, go through one helper.
template <class Object, class Call>
ComPtr<IMAPITable> TableOf(Object* object, Call call, ULONG flags = MAPI_UNICODE) {
  LPMAPITABLE table = nullptr;
  EXPECT_EQ((object->*call)(flags, &table), S_OK);
  return ComPtr<IMAPITable>(table);
}

class Tables : public ::testing::Test {
 protected:
  void SetUp() override {
    // Five messages whose subjects end in their index. Only the second has an attachment, and the
    // associated message added afterwards must stay out of the ordinary contents table.
    for (int i = 0; i < 5; ++i) {
      Message& message = inbox_.AddMessage().Set(PR_SUBJECT_W, u"Message " + std::u16string(1, u'0' + i));
      if (i == 1) message.AddAttachment(u"a.txt", Bytes{'a'});
    }
    inbox_.AddAssociatedMessage().Set(PR_MESSAGE_CLASS_W, u"IPM.Configuration");
  }

  // inbox_ is made from store_, so store_ has to be declared first.
  std::shared_ptr<Store> store_ = Store::Create(u"Mailbox");
  Folder& inbox_ = store_->Root().AddFolder(u"Inbox", u"IPF.Note");
};

TEST_F(Tables, ContentsRowsComeInOrderWithEntryIdsThatOpen) {
  ComPtr<IMAPIFolder> folder = inbox_.Open();
  auto table = TableOf(folder.get(), &IMAPIFolder::GetContentsTable);
  // The final 2 is the batch size: the five rows arrive as 2, 2 and 1, so the order is also
  // checked across batches.
  const auto rows = ReadTable(table.get(), {PR_ENTRYID, PR_SUBJECT_W, PR_HASATTACH, PR_MESSAGE_SIZE}, 2);
  ASSERT_EQ(rows.hr, S_OK);
  ASSERT_EQ(rows.rows.size(), 5u);
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    const SPropValue* row = rows.rows[i]->lpProps;
    // The entry id in the row equals the one of the message built at that index, which ties the
    // row to its object and not just to its subject.
    EXPECT_EQ(BytesOf(row[0]), inbox_.MessageAt(i).EntryId());
    EXPECT_EQ(TextOf(row[1]), u"Message " + std::u16string(1, u'0' + i));
    EXPECT_EQ(row[2].Value.b, i == 1 ? 1 : 0);
    // Only the type is checked, since the test sets no size to compare the value with.
    EXPECT_EQ(PROP_TYPE(row[3].ulPropTag), PT_LONG);
  }
  ULONG count = 0;
  EXPECT_EQ(table->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 5u);
}

TEST_F(Tables, AssociatedContentsAreTheirOwnTable) {
  ComPtr<IMAPIFolder> folder = inbox_.Open();
  auto table = TableOf(folder.get(), &IMAPIFolder::GetContentsTable, MAPI_UNICODE | MAPI_ASSOCIATED);
  const auto rows = ReadTable(table.get(), {PR_MESSAGE_CLASS_W});
  // One row and not six: the ordinary messages are left out when MAPI_ASSOCIATED is given.
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(TextOf(rows.rows[0]->lpProps[0]), u"IPM.Configuration");
}

TEST_F(Tables, RowsFollowTheMessagesDroppedPropertiesAndUnreadableRows) {
  // The two faults differ in reach. A dropped property costs one column of its row, while a
  // failing "ReadRow" makes NodeRows::ReadRow return false and costs the whole row.
  inbox_.MessageAt(2).Faults().DropProperty(PR_SUBJECT_W);
  inbox_.MessageAt(3).Faults().FailCall("ReadRow", MAPI_E_CORRUPT_DATA);
  ComPtr<IMAPIFolder> folder = inbox_.Open();
  auto table = TableOf(folder.get(), &IMAPIFolder::GetContentsTable);
  const auto rows = ReadTable(table.get(), {PR_SUBJECT_W, PR_ENTRYID});
  // The unreadable row keeps its place, so the count stays 5 and the rows after it keep their
  // index.
  ASSERT_EQ(rows.rows.size(), 5u);
  EXPECT_EQ(rows.rows[2]->lpProps[0].Value.err, MAPI_E_NOT_FOUND);
  EXPECT_EQ(BytesOf(rows.rows[2]->lpProps[1]), inbox_.MessageAt(2).EntryId());
  EXPECT_EQ(PROP_TYPE(rows.rows[3]->lpProps[0].ulPropTag), PT_ERROR);
  EXPECT_EQ(PROP_TYPE(rows.rows[3]->lpProps[1].ulPropTag), PT_ERROR);
}

TEST_F(Tables, LargeValuesInRowsAnswerNotEnoughMemory) {
  // With a limit of 64, the 100 characters of the first body are too many even counted as one byte
  // each. The second body claims 1 GiB but is held as a two-byte pattern, so the test allocates
  // none of it.
  store_->SetMaxInlineSize(64);
  inbox_.MessageAt(0).Set(PR_BODY_W, std::u16string(100, u'b'));
  inbox_.MessageAt(1).SetStream(PR_BODY_W, PatternSource({'x', 0}, 1 << 30));
  inbox_.MessageAt(2).SetStream(PR_BODY_W, TextSource(u"tiny"));
  ComPtr<IMAPIFolder> folder = inbox_.Open();
  auto table = TableOf(folder.get(), &IMAPIFolder::GetContentsTable);
  const auto rows = ReadTable(table.get(), {PR_BODY_W});
  ASSERT_EQ(rows.rows.size(), 5u);
  EXPECT_EQ(rows.rows[0]->lpProps[0].Value.err, MAPI_E_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(rows.rows[1]->lpProps[0].Value.err, MAPI_E_NOT_ENOUGH_MEMORY);
  // A stream source under the limit is answered inline, like a plain value.
  EXPECT_EQ(TextOf(rows.rows[2]->lpProps[0]), u"tiny");
}

// A table lists the messages of the moment it was made; the count may then disagree.
TEST_F(Tables, TablesKeepTheirRowsWhenTheFolderGrows) {
  ComPtr<IMAPIFolder> folder = inbox_.Open();
  auto table = TableOf(folder.get(), &IMAPIFolder::GetContentsTable);
  // Added after the table was made, so the first table still reads 5 rows and only the fresh one
  // reads 6.
  inbox_.AddMessage();
  EXPECT_EQ(ReadTable(table.get(), {PR_ENTRYID}).rows.size(), 5u);
  auto fresh = TableOf(folder.get(), &IMAPIFolder::GetContentsTable);
  EXPECT_EQ(ReadTable(fresh.get(), {PR_ENTRYID}).rows.size(), 6u);
}

TEST_F(Tables, HierarchyListsDirectChildrenOrTheWholeTreeWithDepth) {
  // The tree below the inbox is Work, with Projects inside it, and then Home, so a direct listing
  // has two rows and a full one has three.
  Folder& work = inbox_.AddFolder(u"Work");
  work.AddFolder(u"Projects");
  inbox_.AddFolder(u"Home", u"IPF.Note");
  ComPtr<IMAPIFolder> folder = inbox_.Open();
  auto direct = TableOf(folder.get(), &IMAPIFolder::GetHierarchyTable, 0);
  const auto children = ReadTable(direct.get(), {PR_DISPLAY_NAME_W, PR_ENTRYID, PR_SUBFOLDERS, PR_CONTENT_COUNT});
  ASSERT_EQ(children.rows.size(), 2u);
  EXPECT_EQ(TextOf(children.rows[0]->lpProps[0]), u"Work");
  EXPECT_EQ(BytesOf(children.rows[0]->lpProps[1]), work.EntryId());
  // Work reports a subfolder because of Projects; Home, the second row, has no messages.
  EXPECT_EQ(children.rows[0]->lpProps[2].Value.b, 1);
  EXPECT_EQ(children.rows[1]->lpProps[3].Value.l, 0);
  auto deep = TableOf(folder.get(), &IMAPIFolder::GetHierarchyTable, 0x1);  // CONVENIENT_DEPTH
  const auto all = ReadTable(deep.get(), {PR_DISPLAY_NAME_W, kTagDepth});
  // Depth first order puts Projects between its parent and Home: Work at depth 0, Projects at 1,
  // Home at 0. Listing level by level would put Home at index 1 instead.
  ASSERT_EQ(all.rows.size(), 3u);
  EXPECT_EQ(TextOf(all.rows[1]->lpProps[0]), u"Projects");
  EXPECT_EQ(all.rows[1]->lpProps[1].Value.l, 1);
}

TEST_F(Tables, TableFaultsFailTheirCalls) {
  // One QueryRows call passes and the next fails. With batches of two, rows 0 and 1 arrive before
  // the error, and the helper returns them along with it.
  inbox_.ContentsTableFaults().FailCall("QueryRows", MAPI_E_NETWORK_ERROR, 1, 1);
  ComPtr<IMAPIFolder> folder = inbox_.Open();
  auto table = TableOf(folder.get(), &IMAPIFolder::GetContentsTable);
  const auto rows = ReadTable(table.get(), {PR_SUBJECT_W}, 2);
  EXPECT_EQ(rows.hr, MAPI_E_NETWORK_ERROR);
  EXPECT_EQ(rows.rows.size(), 2u);  // the first batch came through
  // The fault is on the table's calls, not on its making: TableOf still expects S_OK, and the
  // error appears when ReadTable sets its columns.
  inbox_.HierarchyTableFaults().FailCall("SetColumns", MAPI_E_BAD_COLUMN);
  auto hierarchy = TableOf(folder.get(), &IMAPIFolder::GetHierarchyTable, 0);
  EXPECT_EQ(ReadTable(hierarchy.get(), {PR_ENTRYID}).hr, MAPI_E_BAD_COLUMN);
}

TEST_F(Tables, UnknownTableFlagsAreRefused) {
  ComPtr<IMAPIFolder> folder = inbox_.Open();
  LPMAPITABLE table = nullptr;
  // A refused flag must leave the out pointer untouched, so it is still null afterwards. A null
  // out pointer is itself an error, even with valid flags.
  EXPECT_EQ(folder->GetContentsTable(0x4, &table), MAPI_E_UNKNOWN_FLAGS);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(folder->GetContentsTable(MAPI_UNICODE, nullptr), MAPI_E_INVALID_PARAMETER);
}

TEST(MessageTables, RecipientsAndAttachmentsListWithTheirNumbers) {
  auto store = Store::Create(u"Mailbox");
  Message& message = store->Root().AddMessage();
  message.AddRecipient(1, u"Bob", u"bob@example.com");
  // The first argument is the recipient type, read back below as 2. Row ids count from 0, so
  // Carol, added second, has 1.
  message.AddRecipient(2, u"Carol", u"carol@example.com", u"EX");
  message.AddAttachment(u"a.txt", Bytes{'a'});
  // The number is set to 7 although this is the second attachment, so the table must show the
  // property and not count rows. Embedded() returns the inner message, so the last Set gives the
  // subject to that message and not to the attachment.
  message.AddAttachment().Set(PR_ATTACH_NUM, 7).Embedded().Set(PR_SUBJECT_W, u"inner");
  ComPtr<IMessage> opened = message.Open();

  auto recipients = TableOf(opened.get(), &IMessage::GetRecipientTable);
  const auto people = ReadTable(recipients.get(), {PR_ROWID, PR_DISPLAY_NAME_W, PR_EMAIL_ADDRESS_W, PR_ADDRTYPE_W,
                                                   PR_RECIPIENT_TYPE});
  ASSERT_EQ(people.rows.size(), 2u);
  EXPECT_EQ(people.rows[1]->lpProps[0].Value.l, 1);
  EXPECT_EQ(TextOf(people.rows[1]->lpProps[1]), u"Carol");
  EXPECT_EQ(TextOf(people.rows[1]->lpProps[2]), u"carol@example.com");
  EXPECT_EQ(TextOf(people.rows[1]->lpProps[3]), u"EX");
  EXPECT_EQ(people.rows[1]->lpProps[4].Value.l, 2);

  auto attachments = TableOf(opened.get(), &IMessage::GetAttachmentTable);
  const auto parts = ReadTable(attachments.get(), {PR_ATTACH_NUM, PR_ATTACH_METHOD, PR_ATTACH_LONG_FILENAME_W});
  ASSERT_EQ(parts.rows.size(), 2u);
  EXPECT_EQ(parts.rows[0]->lpProps[0].Value.l, 0);
  EXPECT_EQ(parts.rows[0]->lpProps[1].Value.l, static_cast<LONG>(ATTACH_BY_VALUE));
  EXPECT_EQ(TextOf(parts.rows[0]->lpProps[2]), u"a.txt");
  EXPECT_EQ(parts.rows[1]->lpProps[0].Value.l, 7);
  // The test sets no method itself; making the embedded message is what gives the attachment this
  // one.
  EXPECT_EQ(parts.rows[1]->lpProps[1].Value.l, static_cast<LONG>(ATTACH_EMBEDDED_MSG));

  // Table columns before SetColumns depend on MAPI_UNICODE.
  auto narrow = TableOf(opened.get(), &IMessage::GetRecipientTable, 0);
  // No columns are passed, so the rows show the table's default set. The table was asked for
  // without MAPI_UNICODE, which is why the name in column 1 is read through lpszA.
  const auto defaults = ReadTable(narrow.get());
  ASSERT_EQ(defaults.rows.size(), 2u);
  EXPECT_EQ(std::string(defaults.rows[0]->lpProps[1].Value.lpszA), "Bob");
}

}  // namespace
}  // namespace Morwick::platform::memory
