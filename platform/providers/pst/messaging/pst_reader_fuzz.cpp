// libFuzzer target: any bytes as a store file, logged on and read through every object the
// library would open. Seed it with the sample stores; protected ones are answered the
// password their CRC asks for.
#include <cstdint>
#include <string>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_fuzz_host.h"
#include "platform/providers/pst/messaging/pst_service.h"

namespace Morwick::platform::pst {
namespace {

// Reads to the end and discards the bytes; the point is to run the stream's read path. The caller
// must have asked for IID_IStream, since the cast is unchecked. An error or an empty read ends the
// loop.
void ReadStream(IUnknown* unknown) {
  auto* stream = static_cast<IStream*>(unknown);
  BYTE buffer[4096];
  ULONG got = 0;
  while (stream->Read(buffer, sizeof buffer, &got) == S_OK && got > 0) {
  }
}

void ReadMessage(IMessage* message, int depth);

// Opens each attachment by its row number and tries its properties, its data stream and its
// embedded object in turn. One that fails to open is passed over, so damage in one does not hide
// the others from the run.
void ReadAttachments(IMessage* message, int depth) {
  ComPtr<IMAPITable> table;
  if (FAILED(message->GetAttachmentTable(0, table.put()))) return;
  ULONG count = 0;
  table->GetRowCount(0, &count);
  for (ULONG i = 0; i < count; ++i) {
    ComPtr<IAttach> attach;
    if (FAILED(message->OpenAttach(i, nullptr, 0, attach.put()))) continue;
    ULONG n = 0;
    LPSPropValue values = nullptr;
    if (SUCCEEDED(attach->GetProps(nullptr, MAPI_UNICODE, &n, &values))) MAPIFreeBuffer(values);
    ComPtr<IUnknown> data;
    if (SUCCEEDED(attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, data.put()))) ReadStream(data.get());
    // An OLE object's bytes are reached through the same value an embedded message is, as a stream.
    ComPtr<IUnknown> object;
    if (SUCCEEDED(attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IStream, 0, 0, object.put())))
      ReadStream(object.get());
    ComPtr<IUnknown> inner;
    // Embedded messages may nest without limit in a made-up file. Messages are read at depths 0 to
    // 4; at depth 4 the attachments are still read, but no message inside them is opened.
    if (depth < 4 && SUCCEEDED(attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, inner.put())))
      ReadMessage(static_cast<IMessage*>(inner.get()), depth + 1);
  }
}

// Goes through the properties, the three body forms, the recipients and the attachments
// independently, so a failure in one leaves the rest to be tried. ReadAttachments calls back here
// for embedded messages, hence the declaration further up.
void ReadMessage(IMessage* message, int depth) {
  ULONG n = 0;
  LPSPropValue values = nullptr;
  if (SUCCEEDED(message->GetProps(nullptr, MAPI_UNICODE, &n, &values))) MAPIFreeBuffer(values);
  for (ULONG tag : {PR_BODY_W, PR_HTML, PR_RTF_COMPRESSED}) {
    ComPtr<IUnknown> body;
    if (SUCCEEDED(message->OpenProperty(tag, &IID_IStream, 0, 0, body.put()))) ReadStream(body.get());
  }
  ComPtr<IMAPITable> recipients;
  if (SUCCEEDED(message->GetRecipientTable(MAPI_UNICODE, recipients.put()))) {
    LPSRowSet rows = nullptr;
    if (recipients->QueryRows(1000, 0, &rows) == S_OK) FreeProws(rows);
  }
  ReadAttachments(message, depth);
}

void ReadFolder(IMsgStore* store, IMAPIFolder* folder, int depth) {
  // Bounds the recursion when folders nest deeply or a damaged hierarchy leads back to itself:
  // levels 0 to 16 are read.
  if (depth > 16) return;
  // Contents come first, then subfolders, with at most 200 rows taken from each table.
  for (bool hierarchy : {false, true}) {
    ComPtr<IMAPITable> table;
    if (FAILED(hierarchy ? folder->GetHierarchyTable(0, table.put()) : folder->GetContentsTable(0, table.put())))
      continue;
    LPSRowSet rows = nullptr;
    if (table->QueryRows(200, 0, &rows) != S_OK) continue;
    for (ULONG r = 0; r < rows->cRows; ++r) {
      for (ULONG c = 0; c < rows->aRow[r].cValues; ++c) {
        const SPropValue& v = rows->aRow[r].lpProps[c];
        // The entry id is found by searching the row's columns, so nothing depends on the column
        // order.
        if (v.ulPropTag != PR_ENTRYID) continue;
        ULONG type = 0;
        ComPtr<IUnknown> object;
        if (FAILED(store->OpenEntry(v.Value.bin.cb, reinterpret_cast<LPENTRYID>(v.Value.bin.lpb), nullptr, 0, &type,
                                    object.put())))
          continue;
        // The reported type decides the cast, and whatever is not a folder is read as a message.
        // Message depth starts again at 0, as it counts embedding and not folder levels.
        if (type == MAPI_FOLDER) ReadFolder(store, static_cast<IMAPIFolder*>(object.get()), depth + 1);
        else ReadMessage(static_cast<IMessage*>(object.get()), 0);
      }
    }
    // Freed only after the loop, because the entry ids passed to OpenEntry point into these rows.
    FreeProws(rows);
  }
}

// Follows the path of a real logon: configure the file, log on, read the address book tables, then
// walk the folders from the root. A refusal at any required step ends the run quietly, as most
// damaged input is expected to be refused.
void ReadStore(const std::string& path) {
  PropertyBag settings;
  // Each char becomes one UTF-16 unit with no decoding, which suits an ASCII path.
  settings.Set(PR_PST_PATH_W, std::u16string(path.begin(), path.end()));
  if (FAILED(ConfigureFile(settings, 0, SERVICE_UI_ALLOWED))) return;
  std::vector<ProviderStore> stores;
  if (FAILED(LogonFile(settings, 0, 0, stores)) || stores.empty()) return;
  for (const auto& container : stores[0].addressBook) {
    ComPtr<IMAPITable> table;
    if (container.container && SUCCEEDED(container.container->GetContentsTable(0, table.put()))) {
      LPSRowSet rows = nullptr;
      if (table->QueryRows(1000, 0, &rows) == S_OK) FreeProws(rows);
    }
  }
  ULONG type = 0;
  ComPtr<IUnknown> root;
  // A null entry id of length 0 asks for the root folder, where the walk starts.
  if (FAILED(stores[0].store->OpenEntry(0, nullptr, nullptr, 0, &type, root.put()))) return;
  ReadFolder(stores[0].store.get(), static_cast<IMAPIFolder*>(root.get()), 0);
}

}  // namespace
}  // namespace Morwick::platform::pst

// libFuzzer calls this once before the first input, so the password answers are in place before
// any store is configured.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Morwick::platform::pst::fuzz::AnswerStoredPasswords();
  return 0;
}

// Each input is wrapped as a store file whose path goes to ReadStore. A rejected file still
// returns 0, since libFuzzer looks for crashes and sanitizer reports, not for a result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Morwick::platform::pst::fuzz::WithStoreFile(data, size, Morwick::platform::pst::ReadStore);
  return 0;
}
