// Stores written by the writer, read back by our reader, by libpff and by readpst: the same
// folders, messages, properties, recipients and attachment bytes in all three.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/testing/skip_or_fail_testutil.h"
#include "platform/mapi/mapi_guids.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/ltp/pst_prop_value.h"
#include "platform/providers/pst/ltp/pst_property_context.h"
#include "platform/providers/pst/ltp/pst_table_context.h"
#include "platform/providers/pst/messaging/pst_name_map.h"
#include "platform/providers/pst/messaging/pst_password.h"
#include "platform/providers/pst/messaging/pst_store_context.h"
#include "platform/providers/pst/writer/pst_writer.h"
#include "platform/providers/pst/writer/pst_writer_libpff_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"

namespace Morwick::platform::pst {
namespace {

constexpr std::size_t kProjectMessages = 500;
// Past what one XBLOCK holds (1021 blocks), so the contents sit under an XXBLOCK.
constexpr std::uint64_t kHugeAttachment = 9u << 20;
constexpr std::size_t kMediumAttachment = 300 * 1024;
constexpr std::uint32_t kCategoryLid = 0x8580;
const std::u16string kSubject = u"Grüße aus Köln — 東京の会議";

// Dividing by 8 makes neighbouring bytes change slowly: at offset 8 with seed 1, 1048 + 7 is 1055,
// which gives 131. Tests compute the expected byte from offset and seed alone, so they need no
// copy of the contents.
std::uint8_t PatternByte(std::uint64_t at, std::uint64_t seed) { return static_cast<std::uint8_t>((at * 131 + seed * 7) >> 3); }

// Contents are made up as they are asked for, so the 9 MiB attachment is never built whole while
// the store is written.
std::shared_ptr<const LargeValue> Pattern(std::uint64_t size, std::uint64_t seed) {
  auto v = std::make_shared<LargeValue>();
  v->size = size;
  v->read = [seed](std::uint64_t offset, std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = PatternByte(offset + i, seed);
  };
  return v;
}

// Each line has 13 UTF-16 units, so the loop stops after 770 lines at 10010 units. The dash and
// the umlaut make sure that more than ASCII survives the round trip.
std::u16string LongBody() {
  std::u16string body;
  for (int i = 0; body.size() < 10000; ++i) body += u"Zeile " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u" — ä\r\n";
  return body;
}

// The type is passed through as a plain number; the store below uses 1 for Anna and 2 for Bob.
PropertyBag Recipient(const std::u16string& name, const std::u16string& address, std::int32_t type) {
  PropertyBag r;
  r.Set(PR_DISPLAY_NAME_W, name);
  r.Set(PR_EMAIL_ADDRESS_W, address);
  r.Set(PR_ADDRTYPE_W, std::u16string(u"SMTP"));
  r.Set(PR_RECIPIENT_TYPE, type);
  return r;
}

// Contents go in through `data` as a LargeValue, not as a PR_ATTACH_DATA_BIN property, which takes
// the writer's path for values delivered in pieces.
AttachmentSpec FileAttachment(const std::u16string& name, std::shared_ptr<const LargeValue> data) {
  AttachmentSpec a;
  a.props.Set(PR_ATTACH_METHOD, std::int32_t{1});
  a.props.Set(PR_ATTACH_FILENAME_W, name);
  a.props.Set(PR_ATTACH_LONG_FILENAME_W, name);
  a.data = std::move(data);
  return a;
}

// The delivery time is fixed, so it does not vary with the clock from run to run.
MessageSpec Note(const std::u16string& subject, std::int32_t flags) {
  MessageSpec m;
  m.props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.Note"));
  m.props.Set(PR_SUBJECT_W, subject);
  m.props.Set(PR_MESSAGE_FLAGS, flags);
  m.props.Set(PR_MESSAGE_DELIVERY_TIME, FILETIME{0x12345678u, 0x01D9A000u});
  m.props.Set(PR_SENDER_NAME_W, std::u16string(u"Jörg Sender"));
  return m;
}

// What a test needs to know of a written store. The category tag is kept because the writer hands
// it out while writing, and the test compares it with what the name map read from the file says.
struct Fixture {
  std::filesystem::path path;
  ULONG categoryTag = 0;
};

// One store with what each reader is checked on: nested folders, a message with a long body,
// named properties, two recipients, attachments from the heap to an XXBLOCK, an embedded
// message with an attachment of its own, and a folder of many small messages.
Fixture WriteStore(const std::filesystem::path& dir, CryptMethod crypt, const std::u16string& password) {
  Fixture f;
  // The file name depends on the crypt method, so both stores can lie in one directory.
  f.path = dir / (crypt == CryptMethod::kNone ? "plain.pst" : "permuted.pst");
  PstWriterOptions options;
  options.crypt = crypt;
  options.displayName = u"Writer test";
  options.password = password;
  PstWriter w(f.path, options);
  const FolderId inbox = w.AddFolder(w.IpmSubtree(), u"Inbox", u"IPF.Note");
  const FolderId projects = w.AddFolder(inbox, u"Projects", u"IPF.Note");
  // The inner call makes the middle folder, whose id serves as the parent of the deepest one.
  const FolderId deep = w.AddFolder(w.AddFolder(projects, u"Tief"), u"Tiefer — 深い");
  w.AddFolder(w.IpmSubtree(), u"Contacts", u"IPF.Contact");
  // Named properties need their tag from the writer before a message can carry them. This one is
  // named by a string and the next by a number, so both kinds of name are read back.
  f.categoryTag = w.NamedTag(PS_PUBLIC_STRINGS, u"Keywords", PT_MV_UNICODE);
  const ULONG reminder = w.NamedTag(PSETID_Common, kCategoryLid, PT_BOOLEAN);

  MessageSpec m = Note(kSubject, 0);
  m.props.Set(PR_BODY_W, LongBody());
  m.props.Set(f.categoryTag, std::vector<std::u16string>{u"Arbeit", u"Köln"});
  m.props.Set(reminder, true);
  // These two texts repeat the names of the recipients below and have to be kept in step with them
  // by hand.
  m.props.Set(PROP_TAG(PT_UNICODE, 0x0E04), std::u16string(u"Anna Ärger"));
  m.props.Set(PROP_TAG(PT_UNICODE, 0x0E03), std::u16string(u"Bob Ng"));
  m.recipients.push_back(Recipient(u"Anna Ärger", u"anna@example.org", 1));
  m.recipients.push_back(Recipient(u"Bob Ng", u"bob@example.org", 2));
  AttachmentSpec small;
  small.props.Set(PR_ATTACH_METHOD, std::int32_t{1});
  small.props.Set(PR_ATTACH_FILENAME_W, std::u16string(u"note.txt"));
  // Three bytes given directly as a property, the counterpart to the attachments below whose
  // contents come from a callback.
  small.props.Set(PR_ATTACH_DATA_BIN, Bytes{'h', 'i', '\n'});
  m.attachments.push_back(small);
  // The seeds 1 and 2 equal the attachments' positions in the message, and the readers' checks use
  // the position as the seed. Inserting an attachment before these would break those checks.
  m.attachments.push_back(FileAttachment(u"medium.bin", Pattern(kMediumAttachment, 1)));
  m.attachments.push_back(FileAttachment(u"huge.bin", Pattern(kHugeAttachment, 2)));
  // The inner message has an attachment of its own, so the writer has to nest one message's
  // subnodes within another's.
  auto inner = std::make_shared<MessageSpec>(Note(u"Forwarded inner", 1));
  inner->attachments.push_back(FileAttachment(u"inner.bin", Pattern(5000, 3)));
  AttachmentSpec embedded;
  embedded.props.Set(PR_ATTACH_METHOD, std::int32_t{5});
  embedded.props.Set(PR_DISPLAY_NAME_W, std::u16string(u"Forwarded inner"));
  embedded.embedded = inner;
  m.attachments.push_back(embedded);
  w.AddMessage(inbox, m);

  // Subjects run through the letters A to Z again and again; many rows push the folder's contents
  // table well past a handful of entries.
  for (std::size_t i = 0; i < kProjectMessages; ++i) w.AddMessage(projects, Note(u"Project " + std::u16string(1, u'A' + i % 26), 1));
  // Closes the folder once its last message is in. The folder two levels below it still takes a
  // message afterwards.
  w.CloseFolder(projects);
  w.AddMessage(deep, Note(u"Deep down", 1));
  w.Finish();
  return f;
}

// Runs each test on both stores. They are written once for the whole suite and shared, so tests
// may only read them.
class WrittenStore : public ::testing::TestWithParam<CryptMethod> {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::filesystem::temp_directory_path() / ("tessaly_pst_writer_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // Only the unencrypted store gets a password; the permuted one covers the case of none.
    plain_ = WriteStore(dir_, CryptMethod::kNone, u"geheim");
    permuted_ = WriteStore(dir_, CryptMethod::kPermute, u"");
  }
  static void TearDownTestSuite() {
    // Setting the variable to whatever value, even an empty one, keeps the stores for a look by
    // hand.
    if (std::getenv("TESSALY_KEEP_PST") == nullptr) std::filesystem::remove_all(dir_);
  }
  const Fixture& Store() const { return GetParam() == CryptMethod::kNone ? plain_ : permuted_; }

  static std::filesystem::path dir_;
  static Fixture plain_, permuted_;
};
// Static members that are not inline need a definition outside the class.
std::filesystem::path WrittenStore::dir_;
Fixture WrittenStore::plain_, WrittenStore::permuted_;

// --- our reader --------------------------------------------------------------------------

std::u16string Text(const PropertyContext& pc, ULONG tag) {
  // The lookup goes by property id alone, so the type in the tag plays no part. The marker text
  // below tells a missing property from an empty one and shows up readably in a failed comparison.
  const PcEntry* e = pc.Find(static_cast<std::uint16_t>(PROP_ID(tag)));
  if (e == nullptr) return u"<absent>";
  return DecodeUtf16(pc.Value(*e));
}

// Columns are matched by the whole tag, type included. Two different markers tell a table without
// the column from a row without a value in it.
std::u16string CellText(const TableContext& t, std::size_t row, ULONG tag) {
  const ByteVector bytes = t.Row(row);
  for (const auto& c : t.Columns())
    if (c.tag == tag) {
      auto v = t.Cell(bytes, c);
      return v ? DecodeUtf16(*v) : u"<absent>";
    }
  return u"<no column>";
}

// The node id is read from the four bytes at offset 20 of the entry id.
std::uint32_t NidOfEntryId(const ByteVector& id) { return Le32(id, 20); }

// The child of `folder` named `name` in its hierarchy table.
std::uint32_t Child(const std::shared_ptr<const NodeDatabase>& db, std::uint32_t folder, const std::u16string& name) {
  // Gives 0 both when the folder has no hierarchy table and when no row bears the name; otherwise
  // the first match wins.
  auto node = Node::Find(db, RelatedNid(folder, kNidHierarchyTable));
  if (!node) return 0;
  TableContext table(*node);
  for (std::size_t i = 0; i < table.RowCount(); ++i)
    if (CellText(table, i, PR_DISPLAY_NAME_W) == name) return table.RowId(table.Row(i));
  return 0;
}

// Walks the store as a reader would, from the message store node through the folder tables down to
// the embedded message. Pointers that the later steps depend on are mostly checked with ASSERT, so
// the walk stops where it breaks.
TEST_P(WrittenStore, OurReaderFindsEveryFolderMessageAndValue) {
  std::shared_ptr<const NodeDatabase> db;
  ASSERT_EQ(NodeDatabase::Open(Store().path, db), OpenVerdict::kOk);
  EXPECT_EQ(db->DamagedPages(), 0u);
  EXPECT_EQ(db->GetHeader().crypt, GetParam());

  PropertyContext store(*Node::Find(db, kMessageStoreNid));
  EXPECT_EQ(Text(store, PR_DISPLAY_NAME_W), u"Writer test");
  // The top folder is found through the entry id in the store's properties, not through a node
  // number known beforehand.
  const std::uint32_t ipm = NidOfEntryId(store.Value(*store.Find(PROP_ID(PR_IPM_SUBTREE_ENTRYID))));
  const std::uint32_t inbox = Child(db, ipm, u"Inbox");
  ASSERT_NE(inbox, 0u);
  const std::uint32_t projects = Child(db, inbox, u"Projects");
  const std::uint32_t deep = Child(db, Child(db, projects, u"Tief"), u"Tiefer — 深い");
  ASSERT_NE(deep, 0u);
  EXPECT_NE(Child(db, ipm, u"Deleted Items"), 0u);
  EXPECT_NE(Child(db, ipm, u"Contacts"), 0u);

  TableContext projectRows(*Node::Find(db, RelatedNid(projects, kNidContentsTable)));
  ASSERT_EQ(projectRows.RowCount(), kProjectMessages);
  // The last message has index 499, and 499 % 26 is 5, so its subject ends in F. This shows that
  // rows come back in the order they were added.
  EXPECT_EQ(CellText(projectRows, kProjectMessages - 1, PR_SUBJECT_W), u"Project " + std::u16string(1, u'A' + (kProjectMessages - 1) % 26));
  PropertyContext projectsPc(*Node::Find(db, projects));
  // A count is small enough to stand in the record itself, so hnid is the value and not a
  // reference.
  EXPECT_EQ(projectsPc.Find(PROP_ID(PR_CONTENT_COUNT))->hnid, kProjectMessages);

  TableContext inboxRows(*Node::Find(db, RelatedNid(inbox, kNidContentsTable)));
  ASSERT_EQ(inboxRows.RowCount(), 1u);
  EXPECT_EQ(CellText(inboxRows, 0, PR_SUBJECT_W), kSubject);
  auto messageNode = Node::Find(db, inboxRows.RowId(inboxRows.Row(0)));
  ASSERT_TRUE(messageNode);
  // The message hangs under its folder in the node tree as well, not only through the row in the
  // contents table.
  EXPECT_EQ(db->FindNode(inboxRows.RowId(inboxRows.Row(0)))->nidParent, inbox);
  PropertyContext message(*messageNode);
  EXPECT_EQ(Text(message, PR_SUBJECT_W), kSubject);
  EXPECT_EQ(Text(message, PR_BODY_W), LongBody());

  // Looks the properties up by name in the store's own map, which checks the ids written there
  // against the tags the writer handed out.
  const NameMap names = NameMap::Load(db);
  const auto keywords = names.IdOf(PS_PUBLIC_STRINGS, u"Keywords");
  ASSERT_TRUE(keywords);
  EXPECT_EQ(*keywords, PROP_ID(Store().categoryTag));
  PropData categories;
  ASSERT_TRUE(DecodePropValue(PT_MV_UNICODE, message.Value(*message.Find(*keywords)), categories));
  EXPECT_EQ(std::get<std::vector<std::u16string>>(categories), (std::vector<std::u16string>{u"Arbeit", u"Köln"}));
  const auto reminder = names.IdOf(PSETID_Common, kCategoryLid);
  ASSERT_TRUE(reminder);
  // A boolean is held in the record itself, so true reads as 1.
  EXPECT_EQ(message.Find(*reminder)->hnid, 1u);

  TableContext recipients(*messageNode->Subnode(kRecipientTableNid));
  ASSERT_EQ(recipients.RowCount(), 2u);
  EXPECT_EQ(CellText(recipients, 0, PR_DISPLAY_NAME_W), u"Anna Ärger");
  EXPECT_EQ(CellText(recipients, 1, PR_EMAIL_ADDRESS_W), u"bob@example.org");

  TableContext attachments(*messageNode->Subnode(kAttachmentTableNid));
  ASSERT_EQ(attachments.RowCount(), 4u);
  // In the order the attachments were added. The first entry only keeps the positions aligned,
  // because the loop compares that attachment's bytes directly.
  const std::uint64_t sizes[] = {3, kMediumAttachment, kHugeAttachment};
  for (std::size_t i = 0; i < 3; ++i) {
    PropertyContext a(*messageNode->Subnode(attachments.RowId(attachments.Row(i))));
    const PcEntry* data = a.Find(PROP_ID(PR_ATTACH_DATA_BIN));
    ASSERT_NE(data, nullptr);
    if (i == 0) {
      EXPECT_EQ(a.Value(*data), (ByteVector{'h', 'i', '\n'}));
      continue;
    }
    // The larger attachments are read through a node of their own, and the size is checked before
    // a buffer of that size is filled and compared.
    auto stream = a.ValueNode(*data);
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->Size(), sizes[i]);
    ByteVector bytes(static_cast<std::size_t>(sizes[i]));
    ASSERT_EQ(stream->Read(0, bytes), bytes.size());
    std::size_t wrong = 0;
    for (std::size_t k = 0; k < bytes.size(); ++k) wrong += bytes[k] != PatternByte(k, i);
    EXPECT_EQ(wrong, 0u) << "attachment " << i;
  }
  auto embeddedNode = messageNode->Subnode(attachments.RowId(attachments.Row(3)));
  PropertyContext embedded(*embeddedNode);
  const PcEntry* object = embedded.Find(PROP_ID(PR_ATTACH_DATA_OBJ));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->type, PT_OBJECT);
  // The object's value begins with the node id of the inner message, which is a subnode of the
  // attachment and not of the outer message.
  auto innerNode = embeddedNode->Subnode(Le32(embedded.Value(*object), 0));
  ASSERT_TRUE(innerNode);
  EXPECT_EQ(Text(PropertyContext(*innerNode), PR_SUBJECT_W), u"Forwarded inner");
  EXPECT_EQ(TableContext(*innerNode->Subnode(kAttachmentTableNid)).RowCount(), 1u);
}

// The store written without a password must lack the property altogether; the other must hold the
// checksum and nowhere the password as single-byte text.
TEST_P(WrittenStore, StoresOnlyThePasswordChecksum) {
  std::shared_ptr<const NodeDatabase> db;
  ASSERT_EQ(NodeDatabase::Open(Store().path, db), OpenVerdict::kOk);
  PropertyContext store(*Node::Find(db, kMessageStoreNid));
  const PcEntry* crc = store.Find(PROP_ID(PR_PST_PASSWORD));
  if (GetParam() == CryptMethod::kPermute) {
    EXPECT_EQ(crc, nullptr);
    return;
  }
  ASSERT_NE(crc, nullptr);
  EXPECT_EQ(crc->hnid, PasswordCrc(u"geheim"));
  // Reads the raw file. This store is the unencrypted one, so the search sees its contents as they
  // were written.
  std::ifstream in(Store().path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes.find("geheim"), std::string::npos);
}

// Formats no Outlook writes are refused before any file is made.
TEST(PstWriterFormat, RefusesACacheFileWithAPasswordAndCompressionInSmallPages) {
  // One path serves all cases, since none of them may leave a file there.
  const auto path = std::filesystem::temp_directory_path() / ("tessaly_pst_format_" + std::to_string(::getpid()) + ".ost");
  struct Case {
    const char* what;
    StoreFormat format;
    std::u16string password;
  };
  const Case cases[] = {
      {"a cache file with a password", {true, PageSize::k512, false}, u"geheim"},
      {"compression in 512-byte pages", {true, PageSize::k512, true}, u""},
      {"compression in a personal store of 512-byte pages", {false, PageSize::k512, true}, u""},
  };
  for (const Case& c : cases) {
    PstWriterOptions options;
    options.format = c.format;
    options.password = c.password;
    // The constructor itself has to refuse the options; no folder or message is added first. The
    // existence check after it shows that the refusal came before the file was created.
    EXPECT_THROW(PstWriter(path, options), PstWriteError) << c.what;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
  }
}

// --- libpff ------------------------------------------------------------------------------
#ifdef TESSALY_HAVE_LIBPFF
libpff_item_t* SubFolder(libpff_item_t* folder, const std::string& name) {
  // The caller owns the folder returned and must free it; the ones that do not match are freed
  // here. The count stays 0 if the call fails, which ends in a null result.
  int count = 0;
  libpff_folder_get_number_of_sub_folders(folder, &count, nullptr);
  for (int i = 0; i < count; ++i) {
    libpff_item_t* sub = nullptr;
    if (libpff_folder_get_sub_folder(folder, i, &sub, nullptr) != 1) continue;
    if (LibpffFolderName(sub) == name) return sub;
    libpff_item_free(&sub, nullptr);
  }
  return nullptr;
}

// Follows the same tree with an independent library, so a mistake shared by our writer and our
// reader would still show.
TEST_P(WrittenStore, LibpffReadsTheSameFoldersMessagesAndAttachments) {
  libpff_file_t* file = nullptr;
  ASSERT_EQ(libpff_file_initialize(&file, nullptr), 1);
  ASSERT_EQ(libpff_file_open(file, Store().path.c_str(), LIBPFF_OPEN_READ, nullptr), 1);
  libpff_item_t* root = nullptr;
  ASSERT_EQ(libpff_file_get_root_folder(file, &root, nullptr), 1);
  libpff_item_t* top = SubFolder(root, "Top of Personal Folders");
  ASSERT_NE(top, nullptr);
  libpff_item_t* inbox = SubFolder(top, "Inbox");
  ASSERT_NE(inbox, nullptr);
  libpff_item_t* projects = SubFolder(inbox, "Projects");
  ASSERT_NE(projects, nullptr);
  int count = 0;
  libpff_folder_get_number_of_sub_messages(projects, &count, nullptr);
  EXPECT_EQ(count, static_cast<int>(kProjectMessages));

  libpff_item_t* message = nullptr;
  ASSERT_EQ(libpff_folder_get_sub_message(inbox, 0, &message, nullptr), 1);
  EXPECT_EQ(LibpffSubject(message), "Grüße aus Köln — 東京の会議");
  int recipients = 0, attachments = 0;
  libpff_item_t* recipientSet = nullptr;
  // The count starts at 0, so a failure to get the recipients shows up in the comparison with 2
  // below.
  if (libpff_message_get_recipients(message, &recipientSet, nullptr) == 1) {
    libpff_item_get_number_of_record_sets(recipientSet, &recipients, nullptr);
    libpff_item_free(&recipientSet, nullptr);
  }
  EXPECT_EQ(recipients, 2);
  libpff_message_get_number_of_attachments(message, &attachments, nullptr);
  ASSERT_EQ(attachments, 4);
  libpff_item_t* huge = nullptr;
  ASSERT_EQ(libpff_message_get_attachment(message, 2, &huge, nullptr), 1);
  size64_t size = 0;
  ASSERT_EQ(libpff_attachment_get_data_size(huge, &size, nullptr), 1);
  EXPECT_EQ(size, kHugeAttachment);
  // Reads only the last 4096 bytes, from offset 9433088. To get there the library has to follow
  // the block tree to its far end, which a read from the start would not show.
  std::vector<uint8_t> tail(4096);
  ASSERT_EQ(libpff_attachment_data_seek_offset(huge, static_cast<off64_t>(kHugeAttachment - tail.size()), SEEK_SET, nullptr),
            static_cast<off64_t>(kHugeAttachment - tail.size()));
  ASSERT_EQ(libpff_attachment_data_read_buffer(huge, tail.data(), tail.size(), nullptr), static_cast<ssize_t>(tail.size()));
  // Stops at the first wrong byte and prints its place in the buffer.
  for (std::size_t k = 0; k < tail.size(); ++k) ASSERT_EQ(tail[k], PatternByte(kHugeAttachment - tail.size() + k, 2)) << k;
  libpff_item_t* embedded = nullptr;
  ASSERT_EQ(libpff_message_get_attachment(message, 3, &embedded, nullptr), 1);
  libpff_item_t* inner = nullptr;
  ASSERT_EQ(libpff_attachment_get_item(embedded, &inner, nullptr), 1);
  EXPECT_EQ(LibpffSubject(inner), "Forwarded inner");

  // Items are freed from the innermost outwards, and all of them before the file they came from is
  // closed.
  for (libpff_item_t* item : {inner, embedded, huge, message, projects, inbox, top, root}) libpff_item_free(&item, nullptr);
  libpff_file_close(file, nullptr);
  libpff_file_free(&file, nullptr);
}

// No call to NamedTag is made here, so the store's name map gets no entry from the test; libpff
// must open such a file too.
TEST(PstWriterLibpff, OpensAStoreWhoseMessagesUseNoNamedProperty) {
  const auto path = std::filesystem::temp_directory_path() / ("tessaly_pst_unnamed_" + std::to_string(::getpid()) + ".pst");
  {
    // The inner scope destroys the writer before the file is opened for reading.
    PstWriter w(path, PstWriterOptions{});
    w.AddMessage(w.AddFolder(w.IpmSubtree(), u"Inbox"), Note(u"plain", 1));
    w.Finish();
  }
  libpff_file_t* file = nullptr;
  ASSERT_EQ(libpff_file_initialize(&file, nullptr), 1);
  // An EXPECT, so that a failure still lets the lines below free the handle and remove the file.
  EXPECT_EQ(libpff_file_open(file, path.c_str(), LIBPFF_OPEN_READ, nullptr), 1);
  libpff_file_close(file, nullptr);
  libpff_file_free(&file, nullptr);
  std::filesystem::remove(path);
}
#endif

// --- readpst -----------------------------------------------------------------------------

std::string ReadAll(const std::filesystem::path& p) {
  // A file that cannot be opened gives an empty string, which the callers then see as a wrong
  // count or a missing text.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts lines that begin with `start`. The search looks for a line break before the text, so the
// very first line is tested apart: "From a\nFrom b" gives 1 + 1.
std::size_t CountLines(const std::string& text, const std::string& start) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find("\n" + start, at)) != std::string::npos; ++at) ++n;
  return n + (text.rfind(start, 0) == 0 ? 1 : 0);
}

TEST_P(WrittenStore, ReadpstExportsTheSameFoldersAndMessages) {
  // Checks for the tool through the shell first, so its absence is reported as such and not as a
  // failed export.
  if (std::system("command -v readpst >/dev/null 2>&1") != 0) TESSALY_SKIP_OR_FAIL() << "readpst is not installed";
  // Each crypt method exports into its own directory, so the second run cannot find files left by
  // the first.
  const auto out = dir_ / ("readpst_" + std::to_string(static_cast<int>(GetParam())));
  std::filesystem::create_directories(out);
  // One process (-j 0): readpst's forked children now and then write a folder wrong under load.
  const std::string command = "readpst -j 0 -q -r -D -o '" + out.string() + "' '" + Store().path.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // readpst names the top of the tree after the store.
  const auto top = out / "Writer test";
  ASSERT_TRUE(std::filesystem::is_directory(top)) << top;
  const std::string inbox = ReadAll(top / "Inbox" / "mbox");
  // The embedded message must not count as a second one in the folder; its subject is looked for
  // within the outer message below.
  EXPECT_EQ(CountLines(inbox, "From "), 1u);
  EXPECT_NE(inbox.find("filename=\"huge.bin\""), std::string::npos);
  EXPECT_NE(inbox.find("Forwarded inner"), std::string::npos);
  // readpst takes the To and Cc lines from the display lists, not the recipient table.
  EXPECT_NE(inbox.find("Cc: Bob Ng"), std::string::npos);
  const std::string projects = ReadAll(top / "Inbox" / "Projects" / "mbox");
  // One separator line for each message written, so a message lost or split in the export changes
  // the count.
  EXPECT_EQ(CountLines(projects, "From "), kProjectMessages);
  EXPECT_TRUE(std::filesystem::exists(top / "Inbox" / "Projects" / "Tief" / "Tiefer — 深い" / "mbox"));
}

// The function at the end gives the two runs readable names in place of bare indexes.
INSTANTIATE_TEST_SUITE_P(Crypt, WrittenStore, ::testing::Values(CryptMethod::kNone, CryptMethod::kPermute),
                         [](const auto& info) { return info.param == CryptMethod::kNone ? "Plain" : "Permuted"; });

}  // namespace
}  // namespace Morwick::platform::pst
