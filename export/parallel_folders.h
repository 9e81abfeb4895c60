// Folders of the selection read and written on worker threads, each thread with its own logon
// to the store file, while the run's thread takes the folders in selection order and replays
// what each one told. A folder a worker should not write (one whose calendar events number on
// from the folders before it, one whose copy could not be opened) is handed back to the run's
// thread, which exports it in its place as a run on one thread would. What the run never
// reached (it failed or was cancelled first) is taken back from the disk.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/export_interfaces.h"
#include "api/export_settings.h"
#include "export/folder_event_queue.h"
#include "export/folder_export_run.h"
#include "export/folder_formats.h"
#include "mapi/enums.h"

namespace Morwick {
class MAPIFolder;
class PSTSession;
}  // namespace Morwick

namespace Morwick::detail {

struct PlannedFolder {
  MAPIFolder* folder = nullptr;
  FolderFormat format = FolderFormat::kMbox;
  // Its tree below the output folder, made in selection order before any folder starts.
  std::filesystem::path directory;
  // The directories of that tree that did not exist before, top down.
  std::vector<std::filesystem::path> made;
  // Its levels whose names were cut to fit the path limit, as the log tells them.
  std::vector<std::u16string> shortened;
  // The position of its store in its session's store list.
  std::size_t storeIndex = 0;
  bool onWorker = false;
};

// What a worker's folder came to, for the run's thread.
struct WorkerOutcome {
  ExportResult result = ExportResult::Completed;
  // The text of the error that ended it, if one did.
  std::optional<std::u16string> error;
  // Items inside its written items that were left out, counted with the folder's losses.
  std::uint32_t nestedItemsLost = 0;
};

class ParallelFolders {
 public:
  struct Shared {
    ExportSettings& settings;
    RunNumbers numbers;
    std::function<bool()> canceled;
    std::u16string fileStreamFailMessage;
    // Whether the folders' items build their progress texts for the run's presenter.
    bool itemText = true;
    // Whether the run writes a report, which the folders' entries are built for.
    bool reporting = true;
  };

  ParallelFolders(std::vector<PlannedFolder> plan, std::uint32_t threads, Shared shared);
  ParallelFolders(const ParallelFolders&) = delete;
  ParallelFolders& operator=(const ParallelFolders&) = delete;
  // Stops the workers and takes back what the run did not reach.
  ~ParallelFolders();

  // The folder's planned tree, when it has one.
  const PlannedFolder* PlanOf(const MAPIFolder& folder) const;
  // The run's thread has come to `folder`: a worker's events are handed to `take` as they
  // come; none when the run's thread exports it itself.
  std::optional<WorkerOutcome> Release(const MAPIFolder& folder,
                                       const std::function<void(const FolderEventQueue::Event&)>& take);

 private:
  struct Slot;
  class Reader;

  void Work(std::size_t thread);
  Slot* NextSlot();
  void ExportOnWorker(Slot& slot, Reader& reader);
  void TakeBack();

  std::vector<PlannedFolder> _plan;
  // Each folder's position in the plan, and its worker's slot when it has one.
  std::map<const MAPIFolder*, std::size_t> _positions;
  std::map<const MAPIFolder*, Slot*> _slotOf;
  std::vector<std::unique_ptr<Slot>> _slots;
  Shared _shared;
  // One reader for every thread and store file.
  std::vector<std::map<const PSTSession*, std::unique_ptr<Reader>>> _readers;
  std::mutex _mutex;
  std::condition_variable _changed;
  std::size_t _nextSlot = 0;
  // Selection positions up to here have been reached by the run's thread.
  std::size_t _reached = 0;
  std::size_t _lookahead = 0;
  std::atomic<bool> _stopping{false};
  std::vector<std::thread> _threads;
};

// The format a folder of `type` is exported in; none for a folder the run passes over.
std::optional<FolderFormat> FormatOf(const ExportSettings& settings, ContainerClass type);
// True when the layout gives every folder files of its own, so that folders may be planned.
bool PlansFolders(const ExportSettings& settings);
// Chooses the folders a worker takes: folders of mail, contacts, tasks, journal entries or notes
// below a store's top whose directories no other folder writes into, holding at least
// MinimumWorkerItems items; none unless two or more qualify.
void AssignWorkers(std::vector<PlannedFolder>& plan);
// The environment variable that sets that minimum, for tests only: the thread tests set it to
// 0 so that their small stores still go to workers.
inline constexpr char kMinimumWorkerItemsVariable[] = "TESSALY_PARALLEL_MIN_ITEMS";
// `setting` (the variable's value, or null) when it is a decimal number, kDefaultMinimumWorkerItems
// otherwise.
std::size_t MinimumWorkerItems(const char* setting);
// A worker's logon costs a few milliseconds, about what a hundred items take to write: a folder
// of fewer items than this is done sooner on the run's thread than a worker could start on it.
inline constexpr std::size_t kDefaultMinimumWorkerItems = 500;

}  // namespace Morwick::detail
