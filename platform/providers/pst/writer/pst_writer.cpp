/*
 * Builds a PST or OST file from folders and messages handed in one at a time. The constructor
 * makes the fixed folders; AddMessage writes a message's node at once and keeps only its
 * contents-table row and the counts in folders_. CloseFolder writes a folder's two contents tables
 * and drops those rows. Hierarchy tables, folder properties, store properties and the name map
 * wait for Finish, when children, counts and names are all known. Finish therefore comes last, and
 * after it adding a folder or message throws.
 */
#include "platform/providers/pst/writer/pst_writer.h"

#include <algorithm>
#include <array>

#include "platform/mapi/mapi_guids.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_password.h"
#include "platform/providers/pst/messaging/pst_store_context.h"
#include "platform/providers/pst/writer/pst_writer_message.h"
#include "platform/providers/pst/writer/pst_writer_name_map.h"
#include "platform/providers/pst/writer/pst_writer_ndb.h"
#include "platform/providers/pst/writer/pst_writer_value.h"

namespace Morwick::platform::pst {
namespace {

constexpr std::uint32_t kNameMapNid = 0x61;
// A node id is an index shifted left by five bits with the node's type in the low bits. Folders
// numbered from 0x401 stay clear of the fixed cache-file folders, whose indexes end at 0x10B.
constexpr std::uint32_t kFirstFolderIndex = 0x401;
constexpr std::uint32_t kFirstMessageIndex = 0x10000;
constexpr std::uint32_t kFirstAssociatedIndex = 0x8000;
constexpr std::int32_t kMsgFlagRead = 0x01;
constexpr std::uint32_t kReminderDeltaLid = 0x8501;
constexpr ULONG kWastebasketEntryId = PROP_TAG(PT_BINARY, 0x35E3);
constexpr ULONG kFinderEntryId = PROP_TAG(PT_BINARY, 0x35E7);
constexpr ULONG kValidFolderMask = PROP_TAG(PT_LONG, 0x35DF);
// The IPM subtree, the deleted items and the search root are there.
constexpr std::int32_t kValidFolders = 0x01 | 0x08 | 0x80;
// What Outlook stores as the password of a cache file, which has none.
constexpr std::int32_t kOstPassword = -1;

// WriteFolder pushes a row's cells in this order without naming the columns, so a column added or
// moved here needs the same change there.
enum HierarchyColumn { kFolderName, kFolderCount, kFolderUnread, kFolderHasChildren, kFolderClass, kHierarchyColumnCount };
constexpr std::array<ULONG, kHierarchyColumnCount> kHierarchyColumns{PR_DISPLAY_NAME_W, PR_CONTENT_COUNT, PR_CONTENT_UNREAD,
                                                                     PR_SUBFOLDERS, PR_CONTAINER_CLASS_W};
static_assert(kHierarchyColumns.size() == kHierarchyColumnCount);

// Missing flags, or flags stored with another type, give 0, and AddMessage then counts the message
// as unread.
std::int32_t FlagsOf(const PropertyBag& bag) {
  if (const StoredProp* p = bag.Find(PR_MESSAGE_FLAGS))
    if (const auto* v = std::get_if<std::int32_t>(&p->data)) return *v;
  return 0;
}

}  // namespace

PstWriter::PstWriter(const std::filesystem::path& path, PstWriterOptions options)
    : options_(std::move(options)),
      names_(std::make_unique<NameMapWriter>()),
      nextFolderIndex_(kFirstFolderIndex),
      nextMessageIndex_(kFirstMessageIndex),
      nextAssociatedIndex_(kFirstAssociatedIndex) {
  // Checked before the NdbWriter is given the path, so a refused combination never gets as far as
  // the file.
  if (options_.format.ost && !options_.password.empty()) throw PstWriteError("a cache file takes no password");
  ndb_ = std::make_unique<NdbWriter>(path, options_.crypt, options_.format);
  // The root has to be in folders_ before the fixed folders are added, because NewFolderAt looks
  // up the parent and throws when it is absent.
  folders_[kRootFolderNid] = Folder{kRootFolderNid, u"", u"", {}, {}, {}, 0, 0, 0, false};
  if (options_.format.ost) {
    AddOstFolders();
  } else {
    AddPstFolders();
  }
  // libpff refuses a store whose name map has no entries, and every store Outlook makes maps
  // the reminder names from its start.
  names_->IdOf(PSETID_Common, kReminderDeltaLid);
}

// These take the indexes 0x401 to 0x403, so the first folder a caller adds to a PST gets 0x404.
// The order of the calls decides the ids.
void PstWriter::AddPstFolders() {
  ipmSubtree_ = NewFolder(kRootFolderNid, u"Top of Personal Folders", u"");
  searchRoot_ = NewFolder(kRootFolderNid, u"Search Root", u"");
  deletedItems_ = NewFolder(ipmSubtree_, u"Deleted Items", u"IPF.Note");
}

// The folders an Exchange cache file opens with, at the node indexes Outlook gives them: the
// public folders' roots beside the mailbox's, and the mailbox's own folders before its
// IPM_SUBTREE. readpst finds the mail of a store without PR_IPM_SUBTREE_ENTRYID by that
// subtree's node id alone (0x2142).
struct OstFolder {
  std::uint32_t index;
  int parent;  // in this table; -1 for the root folder
  const char16_t* name;
};
// Positions in kOstFolders, so both lists must keep the same order. A parent has to stand before
// its children, since AddOstFolders reads the parent's id from the entries it has already made.
enum OstFolderIndex {
  kPublicRoot, kPublicSubtree, kPublicNonIpm, kMailboxRoot, kCommonViews, kFinder, kShortcuts, kViews,
  kMailboxSubtree, kOstDeletedItems, kOstFolderCount
};
constexpr std::array<OstFolder, kOstFolderCount> kOstFolders{{
    {0x100, -1, u"Root - Public"},
    {0x101, kPublicRoot, u"IPM_SUBTREE"},
    {0x102, kPublicRoot, u"NON_IPM_SUBTREE"},
    {0x105, -1, u"Root - Mailbox"},
    {0x106, kMailboxRoot, u"Common Views"},
    {0x107, kMailboxRoot, u"Finder"},
    {0x108, kMailboxRoot, u"Shortcuts"},
    {0x109, kMailboxRoot, u"Views"},
    {0x10A, kMailboxRoot, u"IPM_SUBTREE"},
    {0x10B, kMailboxSubtree, u"Deleted Items"},
}};
static_assert(kOstFolders.size() == kOstFolderCount);

// Uses NewFolderAt with fixed ids and leaves nextFolderIndex_ alone, so a caller's first folder in
// a cache file gets index 0x401. For the mailbox's IPM_SUBTREE, 0x10A shifted by five is 0x2140,
// and the folder type makes it 0x2142.
void PstWriter::AddOstFolders() {
  std::array<FolderId, kOstFolderCount> ids{};
  for (std::size_t i = 0; i < kOstFolders.size(); ++i) {
    const OstFolder& f = kOstFolders[i];
    const FolderId parent = f.parent < 0 ? kRootFolderNid : ids[static_cast<std::size_t>(f.parent)];
    ids[i] = NewFolderAt(parent, (f.index << 5) | kNidNormalFolder, f.name, i == kOstDeletedItems ? u"IPF.Note" : u"");
  }
  searchRoot_ = ids[kFinder];
  ipmSubtree_ = ids[kMailboxSubtree];
  deletedItems_ = ids[kOstDeletedItems];
}

// Defined here, where the types that the unique pointers delete are complete. It does not call
// Finish: a writer destroyed earlier leaves its folder nodes and store properties unwritten.
PstWriter::~PstWriter() = default;

FolderId PstWriter::RootFolder() const { return kRootFolderNid; }
FolderId PstWriter::IpmSubtree() const { return ipmSubtree_; }
FolderId PstWriter::DeletedItems() const { return deletedItems_; }

PstWriter::Folder& PstWriter::FolderAt(FolderId id) {
  // A lookup that never inserts: an unknown id must not create an empty folder, and WriteFolder
  // calls this while Finish is iterating over folders_.
  auto it = folders_.find(id);
  if (it == folders_.end()) throw PstWriteError("no such folder");
  return it->second;
}

FolderId PstWriter::NewFolder(FolderId parent, const std::u16string& name, const std::u16string& containerClass) {
  return NewFolderAt(parent, (nextFolderIndex_++ << 5) | kNidNormalFolder, name, containerClass);
}

// A closed parent is accepted, because CloseFolder writes only the contents tables; the list of
// children is written in Finish.
FolderId PstWriter::NewFolderAt(FolderId parent, FolderId id, const std::u16string& name,
                                const std::u16string& containerClass) {
  if (finished_) throw PstWriteError("store already finished");
  Folder& p = FolderAt(parent);
  // The parent is changed before the new folder goes into folders_, so the reference is not used
  // after the insertion.
  p.children.push_back(id);
  Folder f;
  f.parent = parent;
  f.name = name;
  f.containerClass = containerClass;
  folders_[id] = std::move(f);
  return id;
}

FolderId PstWriter::AddFolder(FolderId parent, const std::u16string& name, const std::u16string& containerClass) {
  return NewFolder(parent, name, containerClass);
}

// The id comes from the name map, which is written during Finish, so a named property's tag has to
// be requested before then.
ULONG PstWriter::NamedTag(const GUID& guid, std::uint32_t lid, ULONG type) {
  return PROP_TAG(type, names_->IdOf(guid, lid));
}

ULONG PstWriter::NamedTag(const GUID& guid, const std::u16string& name, ULONG type) {
  return PROP_TAG(type, names_->IdOf(guid, name));
}

// Returns the new message's node id. A closed folder is refused because its contents table is
// already in the file and could not take another row.
std::uint32_t PstWriter::AddMessage(FolderId folder, const MessageSpec& message, bool associated) {
  if (finished_) throw PstWriteError("store already finished");
  Folder& f = FolderAt(folder);
  if (f.closed) throw PstWriteError("message added to a closed folder");
  const std::uint32_t nid = associated ? (nextAssociatedIndex_++ << 5) | kNidAssociatedMessage
                                       : (nextMessageIndex_++ << 5) | kNidMessage;
  // The node is written before the row and counts are touched, so if writing it throws, the folder
  // does not list a message that is absent.
  ndb_->AddNode(nid, WriteMessageNode(*ndb_, message), folder);
  if (associated) {
    f.associatedRows.push_back(ContentsRow(nid, message));
    ++f.associatedCount;
  } else {
    f.rows.push_back(ContentsRow(nid, message));
    ++f.count;
    // Flags of 0 count as unread, flags with bit 0x01 set do not. Associated messages have their
    // own count and enter neither the content count nor the unread count.
    if ((FlagsOf(message.props) & kMsgFlagRead) == 0) ++f.unread;
  }
  return nid;
}

void PstWriter::WriteTable(std::uint32_t nid, const std::vector<ULONG>& columns, const std::vector<TcRowData>& rows) {
  SubnodeList subnodes;
  // Building the table fills the subnode list, so the list can be written only afterwards.
  const std::uint64_t data = WriteTableContext(*ndb_, columns, rows, subnodes);
  // Outlook gives a folder's tables no parent.
  ndb_->AddNode(nid, {data, subnodes.Write(*ndb_)}, 0);
}

// Lets a caller drop a folder's rows from memory once its last message is in. A second call does
// nothing, which lets WriteFolder close every folder without writing the tables twice.
void PstWriter::CloseFolder(FolderId folder) {
  Folder& f = FolderAt(folder);
  if (f.closed) return;
  WriteTable(RelatedNid(folder, kNidContentsTable), ContentsTableColumns(), f.rows);
  WriteTable(RelatedNid(folder, kNidAssociatedContentsTable), ContentsTableColumns(), f.associatedRows);
  f.rows = {};
  f.associatedRows = {};
  // The counts stay in the folder: WriteFolder still needs them for the folder's own properties
  // and for its row in the parent's table.
  f.closed = true;
}

// A child's row is built from its entry in folders_, not from its node, so it does not matter
// whether parent or child is written first.
void PstWriter::WriteFolder(FolderId id, Folder& folder) {
  CloseFolder(id);
  std::vector<TcRowData> rows;
  const std::vector<ULONG> columns(kHierarchyColumns.begin(), kHierarchyColumns.end());
  for (FolderId child : folder.children) {
    const Folder& c = FolderAt(child);
    TcRowData row{child, {}};
    row.cells.push_back(EncodePropValue(PR_DISPLAY_NAME_W, c.name));
    row.cells.push_back(EncodePropValue(PR_CONTENT_COUNT, c.count));
    row.cells.push_back(EncodePropValue(PR_CONTENT_UNREAD, c.unread));
    row.cells.push_back(EncodePropValue(PR_SUBFOLDERS, !c.children.empty()));
    if (!c.containerClass.empty()) {
      row.cells.push_back(EncodePropValue(PR_CONTAINER_CLASS_W, c.containerClass));
    } else {
      // An empty cell keeps the row as long as the column list; leaving it out would break the
      // match between cells and columns.
      row.cells.push_back(std::nullopt);
    }
    rows.push_back(std::move(row));
  }
  WriteTable(RelatedNid(id, kNidHierarchyTable), columns, rows);

  PropertyBag bag;
  bag.Set(PR_DISPLAY_NAME_W, folder.name);
  bag.Set(PR_CONTENT_COUNT, folder.count);
  bag.Set(PR_CONTENT_UNREAD, folder.unread);
  bag.Set(PR_SUBFOLDERS, !folder.children.empty());
  if (!folder.containerClass.empty()) bag.Set(PR_CONTAINER_CLASS_W, folder.containerClass);
  SubnodeList subnodes;
  const std::uint64_t data = WritePropertyContext(*ndb_, PcPropsOf(bag), subnodes);
  ndb_->AddNode(id, {data, subnodes.Write(*ndb_)}, folder.parent);
}

Bytes PstWriter::EntryId(std::uint32_t nid) const {
  // Four flag bytes, the record key, the node id.
  Bytes id(4 + options_.recordKey.size() + 4, 0);
  std::copy(options_.recordKey.begin(), options_.recordKey.end(), id.begin() + 4);
  // The node id goes in low byte first: 0x8022 becomes 22 80 00 00. With a record key of 16 bytes
  // it starts at offset 20 of 24.
  for (std::size_t i = 0; i < 4; ++i) id[4 + options_.recordKey.size() + i] = static_cast<BYTE>(nid >> (8 * i));
  return id;
}

// A cache file names none of its special folders in the store, as those Outlook writes.
void PstWriter::SetStoreFolders(PropertyBag& bag) {
  if (options_.format.ost) return;
  bag.Set(PR_IPM_SUBTREE_ENTRYID, EntryId(ipmSubtree_));
  bag.Set(kWastebasketEntryId, EntryId(deletedItems_));
  bag.Set(kFinderEntryId, EntryId(searchRoot_));
  bag.Set(kValidFolderMask, kValidFolders);
}

void PstWriter::WriteStore() {
  PropertyBag bag;
  bag.Set(PR_RECORD_KEY, Bytes(options_.recordKey.begin(), options_.recordKey.end()));
  bag.Set(PR_DISPLAY_NAME_W, options_.displayName);
  SetStoreFolders(bag);
  if (options_.format.ost) {
    bag.Set(PR_PST_PASSWORD, kOstPassword);
  } else if (!options_.password.empty()) {
    // The file holds a checksum of the password, not its text. The wipe has to follow the
    // checksum, which is computed from that text.
    bag.Set(PR_PST_PASSWORD, static_cast<std::int32_t>(PasswordCrc(options_.password)));
    WipePassword(options_.password);
  }
  SubnodeList subnodes;
  std::uint64_t data = WritePropertyContext(*ndb_, PcPropsOf(bag), subnodes);
  ndb_->AddNode(kMessageStoreNid, {data, subnodes.Write(*ndb_)}, 0);

  // A list of its own, so that the name map's node does not take over the store's subnodes.
  SubnodeList mapSubnodes;
  data = WritePropertyContext(*ndb_, names_->Props(), mapSubnodes);
  ndb_->AddNode(kNameMapNid, {data, mapSubnodes.Write(*ndb_)}, 0);
}

void PstWriter::Finish() {
  if (finished_) throw PstWriteError("store already finished");
  // Closes the folders still open as well, so callers need not call CloseFolder themselves.
  for (auto& [id, folder] : folders_) WriteFolder(id, folder);
  // The root folder is its own parent.
  WriteStore();
  // nextMessageIndex_ is the first index not given out: after two messages it is 0x10002.
  ndb_->ReserveNid((nextMessageIndex_ << 5) | kNidMessage);
  ndb_->Finish();
  finished_ = true;
}

std::uint64_t PstWriter::BytesWritten() const { return ndb_->FileSize(); }

}  // namespace Morwick::platform::pst
