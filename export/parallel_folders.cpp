#include "export/parallel_folders.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "export/folder_formats.h"
#include "export/folder_hierarchy.h"
#include "export/non_mail_items.h"
#include "export/run_files.h"
#include "export/run_sinks.h"
#include "export/utf_text.h"
#include "mapi/mapi_folder.h"
#include "mapi/mapi_ref.h"
#include "mapi/message_store.h"
#include "mapi/open_entry.h"
#include "mapi/prop_values.h"
#include "mapi/pst_session.h"
#include "mapi/tag_list.h"
#include "platform/mapi/mapi.h"

namespace Morwick::detail {
namespace {

namespace fs = std::filesystem;

// Text a folder not replayed yet keeps in memory before it moves to a file.
constexpr std::size_t kQueueMemory = std::size_t{4} << 20;
// Folders a thread may run ahead of the one being replayed.
constexpr std::size_t kLookaheadPerThread = 2;
constexpr ULONG kClassColumns[] = {PR_MESSAGE_CLASS_W};
constexpr ULONG kClassRowsAtOnce = 500;

// Directories the formats write into below a folder's tree.
constexpr std::u16string_view kFormatSubdirectories[] = {u"Read Mails", u"Unread Mails", u"Events",
                                                         u"Calendar_References"};

std::vector<fs::path> WrittenDirectories(const fs::path& directory) {
  std::vector<fs::path> written{directory};
  for (std::u16string_view name : kFormatSubdirectories) written.push_back(directory / fs::path(std::u16string(name)));
  return written;
}

std::size_t StoreIndexOf(const MAPIFolder& folder) {
  const PSTSession* session = Utilities::OwningPSTSession(folder);
  if (session == nullptr) return 0;
  const MessageStoreList& stores = const_cast<PSTSession*>(session)->GetStoresList();
  for (std::size_t i = 0; i < stores.size(); ++i)
    if (stores[i].get() == folder.OwnerStore) return i;
  return stores.size();
}

std::set<fs::path> RegularFiles(const std::vector<fs::path>& directories) {
  std::set<fs::path> files;
  std::error_code error;
  for (const fs::path& directory : directories)
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error))
      if (it->is_regular_file(error)) files.insert(it->path());
  return files;
}

// A calendar event numbers on from the events of the folders before it, which a worker cannot
// know; the table says whether the folder holds one without opening any message.
bool ListsCalendarEvents(MAPIFolder& folder) {
  mapi_detail::MapiRef<IMAPITable> table;
  if (folder.GetMAPIFolder() == nullptr || folder.GetMAPIFolder()->GetContentsTable(MAPI_UNICODE, table.Put()) != S_OK ||
      !table)
    return true;
  auto columns = mapi_detail::MakeTagList(kClassColumns);
  if (table->SetColumns(columns.Get(), 0) != S_OK) return true;
  for (;;) {
    mapi_detail::RowSetRef rows;
    if (table->QueryRows(kClassRowsAtOnce, 0, rows.Put()) != S_OK || rows.Get() == nullptr) return true;
    if (rows.Get()->cRows == 0) return false;
    for (ULONG i = 0; i < rows.Get()->cRows; ++i) {
      const auto messageClass = mapi_detail::TextValue(mapi_detail::FindValue(rows.Get()->aRow[i], 0, PR_MESSAGE_CLASS_W));
      if (ItemClassOf(messageClass.value_or(u"")) == ItemClass::kEvent) return true;
    }
  }
}

// A folder whose items take no number from the folders before it. Calendar events number on
// across the run; contacts do only in a package, which is never planned.
bool WritableAlone(ContainerClass type) {
  switch (type) {
    case ContainerClass::Note:
    case ContainerClass::Contact:
    case ContainerClass::Journal:
    case ContainerClass::StickyNote:
    case ContainerClass::Task:
      return true;
    case ContainerClass::Store:
    case ContainerClass::Appointment:
    case ContainerClass::None:
      break;
  }
  return false;
}

}  // namespace

std::optional<FolderFormat> FormatOf(const ExportSettings& settings, ContainerClass type) {
  switch (type) {
    case ContainerClass::Note:
    case ContainerClass::Store:
      return settings.MailFormat == MailFormatType::kExportFormatMBOX ? FolderFormat::kMbox : FolderFormat::kEml;
    case ContainerClass::Contact: return FolderFormat::kContacts;
    case ContainerClass::Appointment: return FolderFormat::kCalendar;
    case ContainerClass::Journal: return FolderFormat::kJournal;
    case ContainerClass::StickyNote: return FolderFormat::kNotes;
    case ContainerClass::Task: return FolderFormat::kTasks;
    case ContainerClass::None: break;
  }
  return std::nullopt;
}

// One thread's own logon to one store file: its own file handle, caches and index.
class ParallelFolders::Reader {
 public:
  explicit Reader(const PSTSession& host) : _session(std::make_unique<PSTSession>(host.PSTFilePath())) {
    _session->SetAnsiCodePage(host.AnsiCodePage());
  }
  ~Reader() {
    if (_session->IsLoggedOn()) _session->Logoff(0, SessionLogoffFlags::kNone);
    _session->Dispose();
  }

  // The worker's own copy of `host`, named and placed as the host's; null when it cannot be
  // opened.
  std::unique_ptr<MAPIFolder> Open(MAPIFolder& host, std::size_t storeIndex) {
    if (!LoggedOn()) return nullptr;
    try {
      const MessageStoreList& stores = _session->GetStoresList();
      if (storeIndex >= stores.size()) return nullptr;
      MessageStore& store = *stores[storeIndex];
      if (store.GetMsgStore() == nullptr) store.Open(0);
      mapi_detail::MapiRef<IMAPIFolder> opened;
      if (store.GetMsgStore() == nullptr ||
          mapi_detail::OpenEntryAs(*store.GetMsgStore(), host.EntryId(), MAPI_BEST_ACCESS, MAPI_FOLDER, opened) != S_OK)
        return nullptr;
      auto folder = std::make_unique<MAPIFolder>(opened.Detach(), &store, host.ParentFolder, &host.FolderName);
      if (!folder->IsValid() || folder->FullFolderPath() != host.FullFolderPath()) return nullptr;
      return folder;
    } catch (...) {
      return nullptr;
    }
  }

 private:
  bool LoggedOn() {
    if (!_tried) {
      _tried = true;
      try {
        _session->LogOn(0, SessionLogonFlags::kMAPI_NEW_SESSION | SessionLogonFlags::kMAPI_NO_MAIL |
                               SessionLogonFlags::kMAPI_EXTENDED);
      } catch (...) {
      }
    }
    return _session->IsLoggedOn();
  }

  std::unique_ptr<PSTSession> _session;
  bool _tried = false;
};

struct ParallelFolders::Slot {
  Slot(const PlannedFolder& planned, std::size_t at, const fs::path& spillDirectory)
      : plan(planned), position(at), queue(spillDirectory, kQueueMemory) {}

  const PlannedFolder& plan;
  std::size_t position;
  FolderEventQueue queue;
  std::atomic<bool> abandoned{false};
  // Set by the worker before the queue finishes.
  bool started = false;
  bool handedBack = false;
  WorkerOutcome outcome;
  std::set<fs::path> filesBefore;
  // The format directories below its tree that the worker found already there.
  std::set<fs::path> directoriesBefore;
  bool released = false;
};

bool PlansFolders(const ExportSettings& settings) {
  return settings.FolderThreads > 1 && settings.PreserveFolderHierarchy &&
         settings.ExportPacking == ExportPackingType::kSeparateAssets && settings.MailFormat.has_value();
}

std::size_t MinimumWorkerItems(const char* setting) {
  if (setting == nullptr || *setting == '\0') return kDefaultMinimumWorkerItems;
  std::size_t value = 0;
  const char* end = setting + std::strlen(setting);
  const auto [stop, error] = std::from_chars(setting, end, value);
  return error == std::errc() && stop == end ? value : kDefaultMinimumWorkerItems;
}

void AssignWorkers(std::vector<PlannedFolder>& plan) {
  const std::size_t minimumItems = MinimumWorkerItems(std::getenv(kMinimumWorkerItemsVariable));
  std::map<fs::path, std::size_t> writers;
  for (PlannedFolder& planned : plan) {
    if (!planned.directory.empty())
      for (const fs::path& written : WrittenDirectories(planned.directory)) ++writers[written];
    planned.storeIndex = StoreIndexOf(*planned.folder);
  }
  std::size_t onWorkers = 0;
  for (PlannedFolder& planned : plan) {
    const MAPIFolder& folder = *planned.folder;
    if (!WritableAlone(folder.DefaultItemType()) || folder.ParentFolder == nullptr || planned.directory.empty() ||
        Utilities::OwningPSTSession(folder) == nullptr || folder.EntryId() == nullptr ||
        static_cast<std::size_t>(std::max(folder.ContentCount, 0)) < minimumItems)
      continue;
    const std::vector<fs::path> written = WrittenDirectories(planned.directory);
    // A directory two folders write into holds files whose names depend on which came first.
    planned.onWorker = std::all_of(written.begin(), written.end(), [&](const fs::path& p) { return writers[p] == 1; });
    if (planned.onWorker) ++onWorkers;
  }
  if (onWorkers < 2)
    for (PlannedFolder& planned : plan) planned.onWorker = false;
}

ParallelFolders::ParallelFolders(std::vector<PlannedFolder> plan, std::uint32_t threads, Shared shared)
    : _plan(std::move(plan)), _shared(std::move(shared)) {
  const fs::path output = ExportText::ToPath(_shared.settings.OutputFolderPath);
  for (std::size_t i = 0; i < _plan.size(); ++i) {
    _positions.emplace(_plan[i].folder, i);
    if (!_plan[i].onWorker) continue;
    _slots.push_back(std::make_unique<Slot>(_plan[i], i, output));
    _slots.back()->queue.WantItemText(_shared.itemText);
    _slotOf.emplace(_plan[i].folder, _slots.back().get());
  }
  if (_slots.empty()) return;
  const std::size_t count = std::min<std::size_t>(threads, _slots.size());
  _lookahead = count * kLookaheadPerThread;
  // Sessions are numbered, and so made, on this thread; each logs on in its own thread.
  _readers.resize(count);
  for (auto& readers : _readers)
    for (const auto& slot : _slots) {
      const PSTSession* host = Utilities::OwningPSTSession(*slot->plan.folder);
      if (!readers.contains(host)) readers.emplace(host, std::make_unique<Reader>(*host));
    }
  for (std::size_t t = 0; t < count; ++t) _threads.emplace_back([this, t] { Work(t); });
}

ParallelFolders::~ParallelFolders() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
    for (auto& slot : _slots) {
      slot->abandoned = true;
      slot->queue.Abandon();
    }
  }
  _changed.notify_all();
  for (std::thread& thread : _threads) thread.join();
  _readers.clear();
  TakeBack();
}

const PlannedFolder* ParallelFolders::PlanOf(const MAPIFolder& folder) const {
  const auto found = _positions.find(&folder);
  return found != _positions.end() ? &_plan[found->second] : nullptr;
}

ParallelFolders::Slot* ParallelFolders::NextSlot() {
  std::unique_lock lock(_mutex);
  _changed.wait(lock, [this] {
    return _stopping || _nextSlot >= _slots.size() || _slots[_nextSlot]->position < _reached + _lookahead;
  });
  if (_stopping || _nextSlot >= _slots.size()) return nullptr;
  return _slots[_nextSlot++].get();
}

void ParallelFolders::Work(std::size_t thread) {
  while (Slot* slot = NextSlot()) {
    Reader& reader = *_readers[thread].at(Utilities::OwningPSTSession(*slot->plan.folder));
    ExportOnWorker(*slot, reader);
    slot->queue.Finish();
  }
}

void ParallelFolders::ExportOnWorker(Slot& slot, Reader& reader) {
  if (slot.abandoned) {
    slot.handedBack = true;
    return;
  }
  std::unique_ptr<MAPIFolder> folder = reader.Open(*slot.plan.folder, slot.plan.storeIndex);
  if (!folder || ListsCalendarEvents(*folder)) {
    slot.handedBack = true;
    return;
  }
  const std::vector<fs::path> written = WrittenDirectories(slot.plan.directory);
  slot.filesBefore = RegularFiles(written);
  for (const fs::path& directory : written) {
    std::error_code error;
    if (fs::is_directory(directory, error)) slot.directoriesBefore.insert(directory);
  }
  slot.started = true;
  RunNumbers numbers = _shared.numbers;
  const std::uint32_t firstEvent = numbers.calendarSuffix;
  RunFiles files;
  const fs::path directory = slot.plan.directory;
  FolderExportRun run{
      .settings = _shared.settings,
      .numbers = numbers,
      .entourage = false,
      .canceled = [this, &slot, &numbers, firstEvent] {
        return slot.abandoned || _shared.canceled() || numbers.calendarSuffix != firstEvent;
      },
      .folderDirectory = [directory](const fs::path&) { return directory; },
      .folderTree = [directory](const fs::path&) { return directory; },
      .writeReport = [&slot](std::u16string_view text) { slot.queue.WriteReport(text); },
      .reporting = _shared.reporting,
      .countItem =
          [&slot](std::int32_t& converted, std::int32_t) {
            ++converted;
            slot.queue.ItemWritten();
          },
      .fileStreamFailMessage = _shared.fileStreamFailMessage,
      .openShared = [&files](std::ofstream& stream, const fs::path& path,
                             const RunFiles::TakenTest& alsoTaken) { return files.OpenShared(stream, path, alsoTaken); },
  };
  try {
    slot.outcome.result = ExportFolderAs(slot.plan.format, run, *folder, slot.queue, slot.queue);
    slot.outcome.nestedItemsLost = run.nestedItemsLost;
    // The table listed no calendar event, yet the folder wrote one: its number cannot be right.
    if (numbers.calendarSuffix != firstEvent && !slot.abandoned && !_shared.canceled()) {
      slot.outcome.result = ExportResult::Failed;
      slot.outcome.error = u"A calendar event was found that the folder's contents table did not list.";
    }
  } catch (...) {
    slot.outcome.result = ExportResult::Failed;
    slot.outcome.error = ErrorText(std::current_exception());
  }
}

std::optional<WorkerOutcome> ParallelFolders::Release(const MAPIFolder& folder,
                                                      const std::function<void(const FolderEventQueue::Event&)>& take) {
  if (const auto position = _positions.find(&folder); position != _positions.end()) {
    std::lock_guard lock(_mutex);
    _reached = std::max(_reached, position->second + 1);
  }
  _changed.notify_all();
  const auto slot = _slotOf.find(&folder);
  Slot* found = slot != _slotOf.end() ? slot->second : nullptr;
  if (found == nullptr) return std::nullopt;
  found->released = true;
  found->queue.Replay(take);
  if (found->handedBack) return std::nullopt;
  return found->outcome;
}

void ParallelFolders::TakeBack() {
  for (auto& slot : _slots) {
    if (slot->released || !slot->started) continue;
    const std::vector<fs::path> written = WrittenDirectories(slot->plan.directory);
    for (const fs::path& file : RegularFiles(written))
      if (!slot->filesBefore.contains(file)) {
        std::error_code ignored;
        fs::remove(file, ignored);
      }
    for (const fs::path& directory : written)
      if (!slot->directoriesBefore.contains(directory)) {
        std::error_code ignored;
        fs::remove(directory, ignored);
      }
  }
  for (std::size_t i = _plan.size(); i-- > _reached;)
    for (auto it = _plan[i].made.rbegin(); it != _plan[i].made.rend(); ++it) {
      std::error_code ignored;
      fs::remove(*it, ignored);
    }
}

}  // namespace Morwick::detail
