// The PST reader walking every property, recipient, attachment byte and embedded message of
// each sample store, as an export would. Stores come from TESSALY_PST_DIR (default: the
// shared sample folder); bench/pst_vs_readpst.sh sets it and compares with readpst.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_service.h"

namespace {

using namespace Morwick::platform;

// Counts for one walk of one store. The walking functions share it by reference and only add to
// it; the reset is in WalkStore.
struct Totals {
  std::uint64_t properties = 0;
  std::uint64_t bytes = 0;
};

// Adds the length of a stream to the totals by reading it to its end. The pointer is borrowed: the
// caller's ComPtr keeps the reference. The cast holds only for an object opened with IID_IStream,
// as both callers open it.
void Drain(IUnknown* unknown, Totals& totals) {
  auto* stream = static_cast<IStream*>(unknown);
  BYTE buffer[65536];
  ULONG got = 0;
  while (stream->Read(buffer, sizeof buffer, &got) == S_OK && got > 0) totals.bytes += got;
}

// Counts an object's properties and reads the large ones through. GetProps can succeed with a
// warning when some values fail, which is why only FAILED ends the call; the values that failed
// come back in their slots as PT_ERROR.
void AllProps(IMAPIProp* object, Totals& totals) {
  ULONG count = 0;
  LPSPropValue values = nullptr;
  if (FAILED(object->GetProps(nullptr, MAPI_UNICODE, &count, &values))) return;
  totals.properties += count;
  for (ULONG i = 0; i < count; ++i) {
    // Values too large to answer inline are read as streams, as the writers do.
    if (PROP_TYPE(values[i].ulPropTag) == PT_ERROR && values[i].Value.err == MAPI_E_NOT_ENOUGH_MEMORY) {
      ComPtr<IUnknown> stream;
      // The slot's tag now has the type PT_ERROR. PT_UNSPECIFIED keeps the property's id and
      // leaves the type to the provider.
      if (SUCCEEDED(object->OpenProperty(CHANGE_PROP_TYPE(values[i].ulPropTag, PT_UNSPECIFIED), &IID_IStream, 0,
                                         0, stream.put())))
        Drain(stream.get(), totals);
    }
  }
  MAPIFreeBuffer(values);
}

// Counts the columns of the table's rows, read 100 at a time. The end shows as S_OK with an empty
// row set, which is still allocated and is freed after the loop.
void Rows(IMAPITable* table, Totals& totals) {
  LPSRowSet rows = nullptr;
  while (table->QueryRows(100, 0, &rows) == S_OK && rows->cRows > 0) {
    for (ULONG r = 0; r < rows->cRows; ++r) totals.properties += rows->aRow[r].cValues;
    FreeProws(rows);
    // Cleared so that the free after the loop cannot get a set already freed, should the next
    // QueryRows fail.
    rows = nullptr;
  }
  FreeProws(rows);
}

// Walks a message, its recipients and its attachments, and goes into embedded messages. The
// outermost message has depth 0 and opening stops at depth 8, so at most eight levels below it are
// visited.
void Message(IMessage* message, int depth, Totals& totals) {
  AllProps(message, totals);
  ComPtr<IMAPITable> recipients;
  if (SUCCEEDED(message->GetRecipientTable(MAPI_UNICODE, recipients.put()))) Rows(recipients.get(), totals);
  ComPtr<IMAPITable> attachments;
  if (FAILED(message->GetAttachmentTable(MAPI_UNICODE, attachments.put()))) return;
  ULONG count = 0;
  attachments->GetRowCount(0, &count);
  for (ULONG i = 0; i < count; ++i) {
    ComPtr<IAttach> attach;
    if (FAILED(message->OpenAttach(i, nullptr, 0, attach.put()))) continue;
    AllProps(attach.get(), totals);
    // An attachment is asked for its data both as bytes and as a message; the form it does not
    // have fails to open and adds nothing.
    ComPtr<IUnknown> data;
    if (SUCCEEDED(attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, data.put()))) Drain(data.get(), totals);
    ComPtr<IUnknown> inner;
    if (depth < 8 && SUCCEEDED(attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, inner.put())))
      Message(static_cast<IMessage*>(inner.get()), depth + 1, totals);
  }
}

void Folder(IMsgStore* store, IMAPIFolder* folder, Totals& totals) {
  AllProps(folder, totals);
  // Contents first, then subfolders, which recurse through this same function.
  for (bool hierarchy : {false, true}) {
    ComPtr<IMAPITable> table;
    if (FAILED(hierarchy ? folder->GetHierarchyTable(0, table.put()) : folder->GetContentsTable(0, table.put())))
      continue;
    LPSRowSet rows = nullptr;
    while (table->QueryRows(100, 0, &rows) == S_OK && rows->cRows > 0) {
      for (ULONG r = 0; r < rows->cRows; ++r) {
        for (ULONG c = 0; c < rows->aRow[r].cValues; ++c) {
          // The entry id is looked for by tag among the columns, so its position in the row does
          // not matter.
          const SPropValue& v = rows->aRow[r].lpProps[c];
          if (v.ulPropTag != PR_ENTRYID) continue;
          ULONG type = 0;
          ComPtr<IUnknown> object;
          if (FAILED(store->OpenEntry(v.Value.bin.cb, reinterpret_cast<LPENTRYID>(v.Value.bin.lpb), nullptr, 0,
                                      &type, object.put())))
            continue;
          // The casts rest on the type OpenEntry reported: anything that is not a folder is taken
          // for a message.
          if (type == MAPI_FOLDER) Folder(store, static_cast<IMAPIFolder*>(object.get()), totals);
          else Message(static_cast<IMessage*>(object.get()), 0, totals);
        }
      }
      FreeProws(rows);
      rows = nullptr;
    }
    FreeProws(rows);
  }
}

void WalkStore(benchmark::State& state, const std::string& path) {
  Totals totals;
  for (auto _ : state) {
    // Opening the store is part of the timed loop. Starting from zero here makes the counters tell
    // of one walk, however many iterations run.
    totals = {};
    PropertyBag settings;
    settings.Set(PR_PST_PATH_W, std::u16string(path.begin(), path.end()));
    std::vector<ProviderStore> stores;
    if (FAILED(Morwick::platform::pst::LogonFile(settings, 0, 0, stores)) || stores.empty()) {
      state.SkipWithError("the store does not open (a protected one needs its password)");
      return;
    }
    ULONG type = 0;
    ComPtr<IUnknown> root;
    // An entry id of length zero asks the store for its root folder.
    if (SUCCEEDED(stores[0].store->OpenEntry(0, nullptr, nullptr, 0, &type, root.put())))
      Folder(stores[0].store.get(), static_cast<IMAPIFolder*>(root.get()), totals);
    benchmark::DoNotOptimize(totals);
  }
  state.counters["properties"] = static_cast<double>(totals.properties);
  state.counters["stream_bytes"] = static_cast<double>(totals.bytes);
  // The rate is in bytes of the store file per second, not in the stream bytes counted above.
  state.SetBytesProcessed(static_cast<std::int64_t>(std::filesystem::file_size(path)) *
                          static_cast<std::int64_t>(state.iterations()));
}

int Register() {
  const char* dir = std::getenv("TESSALY_PST_DIR");
  const std::filesystem::path folder = dir != nullptr ? dir : "../shared/testdata/pst";
  std::error_code ec;
  // With the error code, a folder that does not exist gives an empty loop and no benchmarks
  // instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const auto ext = entry.path().extension();
    if (ext != ".pst" && ext != ".ost") continue;
    const std::string path = entry.path().string();
    // The path is captured by value because the benchmark runs after Register has returned.
    benchmark::RegisterBenchmark(("PstWalk/" + entry.path().filename().string()).c_str(),
                                 [path](benchmark::State& state) { WalkStore(state, path); })
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}

// The int result exists for this line: initialising the constant registers the benchmarks before
// main starts.
const int registered = Register();

}  // namespace
