// Writes a Unicode store that Outlook's readers open: folders of any depth, messages with any
// properties, recipients, attachments of any size, embedded messages, a password. Messages are
// written as they are added; a folder's contents table when it is closed, the folders, their
// hierarchy tables, the indexes and the maps when the store is finished. It writes personal
// stores, or cache files laid out as Outlook keeps an Exchange mailbox, of either page size.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/mapi/property_bag.h"
#include "platform/providers/pst/ndb/pst_crypt.h"
#include "platform/providers/pst/writer/pst_writer_format.h"
#include "platform/providers/pst/writer/pst_writer_pc.h"
#include "platform/providers/pst/writer/pst_writer_tc.h"

namespace Morwick::platform::pst {

struct MessageSpec;

struct AttachmentSpec {
  PropertyBag props;                            // PR_ATTACH_METHOD, names, small contents
  std::shared_ptr<const LargeValue> data;       // PR_ATTACH_DATA_BIN of any size, streamed
  std::shared_ptr<const MessageSpec> embedded;  // the message of an ATTACH_EMBEDDED_MSG
  // The storage of an ATTACH_OLE, the bytes of the subnode that PR_ATTACH_DATA_OBJ names.
  std::shared_ptr<const LargeValue> storage;
};

struct MessageSpec {
  PropertyBag props;
  std::vector<PropertyBag> recipients;
  std::vector<AttachmentSpec> attachments;
};

struct PstWriterOptions {
  CryptMethod crypt = CryptMethod::kNone;
  StoreFormat format;
  std::u16string displayName = u"Personal Folders";
  // None when empty; only its checksum is stored, as Outlook does. A cache file takes none: it
  // stores the value Outlook gives its OSTs instead.
  std::u16string password;
  std::array<std::uint8_t, 16> recordKey{0x54, 0x45, 0x53, 0x53, 0x41, 0x4C, 0x59, 0x20,
                                         0x50, 0x53, 0x54, 0x47, 0x45, 0x4E, 0x00, 0x01};
};

using FolderId = std::uint32_t;  // the folder's node id

class NdbWriter;
class NameMapWriter;

class PstWriter {
 public:
  PstWriter(const std::filesystem::path& path, PstWriterOptions options);
  ~PstWriter();
  PstWriter(const PstWriter&) = delete;
  PstWriter& operator=(const PstWriter&) = delete;

  FolderId RootFolder() const;
  // The top of the mail folders: in a cache file the IPM_SUBTREE below "Root - Mailbox".
  FolderId IpmSubtree() const;
  FolderId DeletedItems() const;
  FolderId AddFolder(FolderId parent, const std::u16string& name, const std::u16string& containerClass = {});

  // The tag of a named property in this store, `type` its property type.
  ULONG NamedTag(const GUID& guid, std::uint32_t lid, ULONG type);
  ULONG NamedTag(const GUID& guid, const std::u16string& name, ULONG type);

  // Writes the message now; its node id.
  std::uint32_t AddMessage(FolderId folder, const MessageSpec& message, bool associated = false);
  // Writes the folder's contents tables now, so that their rows leave memory; no message can
  // be added to it afterwards.
  void CloseFolder(FolderId folder);
  void Finish();
  std::uint64_t BytesWritten() const;
  // The entry id this store gives a node, as the reader builds it.
  Bytes EntryId(std::uint32_t nid) const;

 private:
  struct Folder {
    FolderId parent = 0;
    std::u16string name;
    std::u16string containerClass;
    std::vector<FolderId> children;
    std::vector<TcRowData> rows, associatedRows;
    std::int32_t count = 0, unread = 0, associatedCount = 0;
    bool closed = false;
  };
  Folder& FolderAt(FolderId id);
  FolderId NewFolder(FolderId parent, const std::u16string& name, const std::u16string& containerClass);
  FolderId NewFolderAt(FolderId parent, FolderId id, const std::u16string& name, const std::u16string& containerClass);
  void AddPstFolders();
  void AddOstFolders();
  void WriteFolder(FolderId id, Folder& folder);
  void WriteTable(std::uint32_t nid, const std::vector<ULONG>& columns, const std::vector<TcRowData>& rows);
  void WriteStore();
  void SetStoreFolders(PropertyBag& bag);

  PstWriterOptions options_;
  std::unique_ptr<NdbWriter> ndb_;
  std::unique_ptr<NameMapWriter> names_;
  std::map<FolderId, Folder> folders_;
  std::uint32_t nextFolderIndex_;
  std::uint32_t nextMessageIndex_;
  std::uint32_t nextAssociatedIndex_;
  FolderId ipmSubtree_ = 0, deletedItems_ = 0, searchRoot_ = 0;
  bool finished_ = false;
};

}  // namespace Morwick::platform::pst
