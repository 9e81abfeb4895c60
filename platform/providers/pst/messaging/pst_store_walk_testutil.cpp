/*
 * Logs on to a store file, opens its root folder and descends recursively, tallying what opens
 * into one StoreWalk shared by the whole descent. Each folder is read through two tables, contents
 * then hierarchy, and their rows are opened by entry ID through the store. A failed call skips
 * that table, row or attachment and the walk goes on, so a damaged file yields smaller counts
 * instead of an error.
 */
#include "platform/providers/pst/messaging/pst_store_walk_testutil.h"

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_service.h"
#include "platform/win32/win32_utf8.h"

namespace Morwick::platform::pst {
namespace {

// Bounds the recursion, so a folder that turns up beneath itself cannot exhaust the stack. The
// root is depth 0, so depth 64 is still read and depth 65 returns at once.
constexpr int kMaxDepth = 64;

std::string Utf8(const char16_t* text) { return text == nullptr ? std::string() : Utf8FromUtf16(text); }

class Walker {
 public:
  Walker(IMsgStore* store, StoreWalk& walk) : store_(store), walk_(walk) {}

  void Folder(IMAPIContainer* folder, const std::string& path, int depth) {
    if (depth > kMaxDepth) return;
    ++walk_.opened;
    for (bool hierarchy : {false, true}) {
      ComPtr<IMAPITable> table;
      const HRESULT hr = hierarchy ? folder->GetHierarchyTable(0, table.put()) : folder->GetContentsTable(0, table.put());
      if (FAILED(hr)) continue;
      // As the export asks for them: a table rebuilt from the node tree has no columns of its own.
      SizedSPropTagArray(2, columns) = {2, {PR_ENTRYID, PR_DISPLAY_NAME_W}};
      if (table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0) != S_OK) continue;
      LPSRowSet rows = nullptr;
      if (table->QueryRows(100000, 0, &rows) != S_OK) continue;
      for (ULONG r = 0; r < rows->cRows; ++r) Row(rows->aRow[r], hierarchy, path, depth);
      FreeProws(rows);
    }
  }

 private:
  // Finds the name in a first pass because the entry ID, which triggers the descent, may come
  // before it among the columns. A row lacking a name still opens, with an empty name; one lacking
  // an entry ID is passed over.
  void Row(const SRow& row, bool hierarchy, const std::string& path, int depth) {
    std::string name;
    for (ULONG c = 0; c < row.cValues; ++c)
      if (row.lpProps[c].ulPropTag == PR_DISPLAY_NAME_W) name = Utf8(row.lpProps[c].Value.lpszW);
    for (ULONG c = 0; c < row.cValues; ++c) {
      if (row.lpProps[c].ulPropTag != PR_ENTRYID) continue;
      ULONG type = 0;
      ComPtr<IUnknown> object;
      const SBinary& id = row.lpProps[c].Value.bin;
      if (FAILED(store_->OpenEntry(id.cb, reinterpret_cast<LPENTRYID>(id.lpb), nullptr, 0, &type, object.put())))
        continue;
      if (type == MAPI_FOLDER) {
        const std::string child = path + "\\" + name;
        // Makes an empty folder show up with a count of 0. Siblings with the same name share one
        // key, and try_emplace keeps the count already gathered there.
        walk_.messagesByFolder.try_emplace(child, 0);
        Folder(static_cast<IMAPIFolder*>(object.get()), child, depth + 1);
      } else if (!hierarchy && Message(static_cast<IMessage*>(object.get()))) {
        ++walk_.opened;
        ++walk_.messagesByFolder[path];
      }
    }
  }

  bool Message(IMessage* message) {
    ULONG count = 0;
    LPSPropValue values = nullptr;
    // A null tag array asks for all properties. Warnings count as success, so a message with some
    // unreadable properties is still counted.
    const bool opened = SUCCEEDED(message->GetProps(nullptr, MAPI_UNICODE, &count, &values));
    MAPIFreeBuffer(values);
    ComPtr<IMAPITable> attachments;
    if (SUCCEEDED(message->GetAttachmentTable(0, attachments.put()))) {
      ULONG n = 0;
      attachments->GetRowCount(0, &n);
      for (ULONG a = 0; a < n; ++a) {
        ComPtr<IAttach> attach;
        if (FAILED(message->OpenAttach(a, nullptr, 0, attach.put()))) continue;
        ComPtr<IUnknown> stream;
        if (SUCCEEDED(attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, stream.put()))) {
          BYTE buffer[4096];
          ULONG got = 0;
          // The end of the data may be reported as S_OK with zero bytes, hence the test on got:
          // 5000 bytes arrive as 4096, 904, then 0.
          while (static_cast<IStream*>(stream.get())->Read(buffer, sizeof buffer, &got) == S_OK && got > 0)
            walk_.attachmentBytes += got;
        }
      }
    }
    return opened;
  }

  IMsgStore* store_;
  StoreWalk& walk_;
};

}  // namespace

StoreWalk WalkStore(const std::filesystem::path& path) {
  StoreWalk walk;
  PropertyBag settings;
  const std::string s = path.string();
  settings.Set(PR_PST_PATH_W, std::u16string(s.begin(), s.end()));
  if (FAILED(ConfigureFile(settings, 0, 0))) return walk;
  std::vector<ProviderStore> stores;
  if (FAILED(LogonFile(settings, 0, 0, stores)) || stores.empty()) return walk;
  ULONG type = 0;
  ComPtr<IUnknown> root;
  // A zero-length entry ID asks the store for its root folder.
  if (FAILED(stores[0].store->OpenEntry(0, nullptr, nullptr, 0, &type, root.put()))) {
    walk.opened = 1;
    return walk;
  }
  Walker(stores[0].store.get(), walk).Folder(static_cast<IMAPIFolder*>(root.get()), "", 0);
  return walk;
}

}  // namespace Morwick::platform::pst
