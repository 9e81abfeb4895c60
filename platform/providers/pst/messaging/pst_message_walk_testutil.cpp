#include "platform/providers/pst/messaging/pst_message_walk_testutil.h"

#include <string>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_service.h"

namespace Morwick::platform::pst {
namespace {

ComPtr<IUnknown> OpenRowEntry(IMAPIFolder* folder, std::vector<BYTE>& id) {
  ULONG type = 0;
  ComPtr<IUnknown> opened;
  auto* entry = reinterpret_cast<LPENTRYID>(id.data());
  if (folder->OpenEntry(static_cast<ULONG>(id.size()), entry, nullptr, 0, &type, opened.put()) != S_OK) return {};
  return opened;
}

// False when `visit` asked to stop.
bool WalkTable(IMsgStore* store, IMAPIFolder* folder, bool hierarchy, std::size_t perTable, std::vector<ComPtr<IMAPIFolder>>& pending,
               const std::function<bool(WalkedMessage&)>& visit) {
  ComPtr<IMAPITable> table;
  if (hierarchy ? folder->GetHierarchyTable(0, table.put()) : folder->GetContentsTable(0, table.put())) return true;
  SizedSPropTagArray(2, columns) = {2, {PR_ENTRYID, PR_SENDER_NAME_W}};
  if (table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0) != S_OK) return true;
  LPSRowSet rows = nullptr;
  if (table->QueryRows(static_cast<LONG>(perTable), 0, &rows) != S_OK) return true;
  bool go = true;
  for (ULONG r = 0; go && r < rows->cRows; ++r) {
    const SPropValue& id = rows->aRow[r].lpProps[0];
    if (id.ulPropTag != PR_ENTRYID) continue;
    std::vector<BYTE> entryId(id.Value.bin.lpb, id.Value.bin.lpb + id.Value.bin.cb);
    ComPtr<IUnknown> opened = OpenRowEntry(folder, entryId);
    if (!opened) continue;
    if (hierarchy) {
      pending.emplace_back(static_cast<IMAPIFolder*>(opened.detach()));
      continue;
    }
    WalkedMessage walked{store, folder, std::move(entryId), std::move(opened)};
    go = visit(walked);
  }
  FreeProws(rows);
  return go;
}

}  // namespace

bool WalkMessages(const std::filesystem::path& path, std::size_t perTable,
                  const std::function<bool(WalkedMessage&)>& visit) {
  PropertyBag settings;
  const std::string s = path.string();
  settings.Set(PR_PST_PATH_W, std::u16string(s.begin(), s.end()));
  std::vector<ProviderStore> stores;
  if (LogonFile(settings, 0, 0, stores) != S_OK) return false;
  std::vector<ComPtr<IMAPIFolder>> pending;
  {
    ULONG type = 0;
    ComPtr<IUnknown> root;
    if (stores[0].store->OpenEntry(0, nullptr, nullptr, 0, &type, root.put()) != S_OK) return true;
    pending.emplace_back(static_cast<IMAPIFolder*>(root.detach()));
  }
  // Every folder is opened once; a store's folders are bounded by its file.
  while (!pending.empty()) {
    ComPtr<IMAPIFolder> folder = std::move(pending.back());
    pending.pop_back();
    for (bool hierarchy : {true, false})
      if (!WalkTable(stores[0].store.get(), folder.get(), hierarchy, perTable, pending, visit)) return true;
  }
  return true;
}

}  // namespace Morwick::platform::pst
