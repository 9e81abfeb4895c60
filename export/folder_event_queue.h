// What a folder exported on a worker thread tells the run (log lines, report entries, progress,
// items written), kept in order until the run's own thread replays it in the folder's place.
// Memory stays bounded: a folder not replayed yet moves what it tells into an unnamed file
// beside the output once its share of memory is full, and a folder being replayed waits for
// the replay to catch up.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "api/export_interfaces.h"

namespace Morwick::detail {

class FolderEventQueue : public IProgressPresenter, public ILogger {
 public:
  enum class Kind : std::uint8_t {
    kLog,
    kReport,
    kItemWritten,
    kCurrentValue,
    kCurrentLabel,
    kOverallValue,
    kFoldersLabel,
    kItemsLabel,
    kProgressMessage,
    kItemKind,
  };
  struct Event {
    Kind kind = Kind::kLog;
    double value = 0;
    std::u16string text;
  };

  // `spillDirectory` takes the unnamed file; `memoryLimit` is in bytes of text.
  FolderEventQueue(std::filesystem::path spillDirectory, std::size_t memoryLimit);
  FolderEventQueue(const FolderEventQueue&) = delete;
  FolderEventQueue& operator=(const FolderEventQueue&) = delete;
  ~FolderEventQueue() override;

  void SetCurrentProgressValue(double value) override { Push({Kind::kCurrentValue, value, {}}); }
  void SetCurrentProgressLabel(const std::u16string& label) override { Push({Kind::kCurrentLabel, 0, label}); }
  void SetOverAllProgressValue(double value) override { Push({Kind::kOverallValue, value, {}}); }
  void SetOverAllFoldersLabel(const std::u16string& label) override { Push({Kind::kFoldersLabel, 0, label}); }
  void SetOverAllItemsLabel(const std::u16string& label) override { Push({Kind::kItemsLabel, 0, label}); }
  void SetProgressMessage(const std::u16string& message) override { Push({Kind::kProgressMessage, 0, message}); }
  void SetCancelable(ICancelable*) override {}
  // Answers for the run's presenter, which lives on another thread, as it answered at the start.
  bool WantsItemText() override { return _itemText; }
  void WantItemText(bool wanted) { _itemText = wanted; }
  void SetItemKind(ExportedItemKind kind) override { Push({Kind::kItemKind, static_cast<double>(kind), {}}); }
  void WriteLog(const std::u16string& text) override { Push({Kind::kLog, 0, text}); }
  void WriteReport(std::u16string_view text) { Push({Kind::kReport, 0, std::u16string(text)}); }
  void ItemWritten() { Push({Kind::kItemWritten, 0, {}}); }
  // Nothing more will be told.
  void Finish();
  // Nothing told from now on is kept, and a producer waiting for room goes on.
  void Abandon();

  // Hands every event to `take` in the order told, as it comes, until Finish; called once, by
  // the run's thread.
  void Replay(const std::function<void(const Event&)>& take);
  // True once any event went into the file.
  bool Spilled() const;

 private:
  // An event as kept: items written one after another are kept as one event and a count, as
  // most of what a quiet run's folder tells is such items.
  struct Kept {
    Event event;
    std::uint32_t times = 1;
  };

  void Push(Event event);
  bool Fits(std::size_t size) const;
  bool SpillLocked(const Kept& kept);
  bool ReadSpilled(Kept& kept);
  static void Hand(const Kept& kept, const std::function<void(const Event&)>& take);

  std::filesystem::path _spillDirectory;
  std::size_t _memoryLimit;
  mutable std::mutex _mutex;
  std::condition_variable _changed;
  std::deque<Kept> _events;
  std::size_t _bytes = 0;
  std::FILE* _spill = nullptr;
  bool _spilling = false;
  bool _spilled = false;
  bool _abandoned = false;
  bool _replaying = false;
  bool _finished = false;
  bool _consumerWaiting = false;
  bool _producerWaiting = false;
  bool _itemText = true;
};

}  // namespace Morwick::detail
