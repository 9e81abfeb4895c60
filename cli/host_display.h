// The host's presenter and logger: a progress line on a terminal, plain log lines elsewhere,
// nothing but errors when quiet; and the per-kind counts the summary reports. Item texts are
// asked for, and turned into display text, only when the status line is about to be drawn.
#pragma once

#include <chrono>
#include <functional>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "api/export_interfaces.h"
#include "cli/host_cancel.h"
#include "mapi/enums.h"
#include "mapi/mapi_folder.h"

namespace brackwater {

enum class DisplayMode { kTerminal, kPlain, kQuiet };

enum class ItemKind { kMail, kContact, kEvent, kTask, kJournal, kNote, kOther, kCount };

ItemKind KindOf(Morwick::ContainerClass folderType);
ItemKind KindOf(Morwick::ExportedItemKind written);

// A folder by its path, or by the folder itself, whose path is built only when shown: the paths
// of every folder of a deeply nested tree would cost the square of its depth.
struct SelectedFolder {
  std::u16string path;
  Morwick::ContainerClass type = Morwick::ContainerClass::Note;
  const Morwick::MAPIFolder* folder = nullptr;
  std::u16string Path() const { return folder != nullptr ? folder->FullFolderPath() : path; }
};

// What the status line shows at one moment.
struct ProgressSnapshot {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  double seconds = 0;
  std::string_view folderLabel;
  std::string_view itemLabel;
};

// One terminal line of at most `columns` characters: bar, percent, counts, rate, time left,
// then the folder and item, cut where the line ends; written over `line`, whose room is kept.
void BuildStatusLine(std::string& line, const ProgressSnapshot& snapshot, int columns);
std::string StatusLine(const ProgressSnapshot& snapshot, int columns);

// Draws the status line on a terminal at most every 100 ms, unless forced, and clears it
// before other text is written there.
class StatusLineDrawer {
 public:
  StatusLineDrawer(std::ostream& out, int columns);
  // Whether an unforced Draw now would draw.
  bool Due() const;
  // `snapshot.seconds` is filled in with the time since the drawer was made.
  void Draw(ProgressSnapshot snapshot, bool force);
  void Clear();

 private:
  std::ostream& _out;
  int _columns;
  bool _shown = false;
  std::chrono::steady_clock::time_point _start;
  std::chrono::steady_clock::time_point _lastDraw;
  std::string _line;
};

// The first "Subject : " line of a progress message, else its first non-empty line.
std::string ItemLabelOf(const std::u16string& progressMessage);

class RunDisplay : public Morwick::IProgressPresenter, public Morwick::ILogger {
 public:
  // `status` takes the progress display (standard error); `log` takes the conversion log, null
  // to drop it. `statusColumns` is the terminal width in terminal mode.
  RunDisplay(DisplayMode mode, std::ostream& status, std::ostream* log, std::vector<SelectedFolder> folders,
             std::uint64_t totalItems, CancelWatch* cancel, int statusColumns = 80);

  void SetCurrentProgressValue(double value) override;
  void SetCurrentProgressLabel(const std::u16string& label) override;
  void SetOverAllProgressValue(double value) override;
  void SetOverAllFoldersLabel(const std::u16string& label) override;
  void SetOverAllItemsLabel(const std::u16string& label) override;
  void SetProgressMessage(const std::u16string& message) override;
  void SetCancelable(Morwick::ICancelable* cancelable) override;
  // Yes only on a terminal, when the status line is due to be drawn again.
  bool WantsItemText() override;
  void SetItemKind(Morwick::ExportedItemKind kind) override;
  void WriteLog(const std::u16string& logString) override;

  // Called after every item the agent wrote, once the counts include it.
  void OnItemWritten(std::function<void()> listener) { _itemWritten = std::move(listener); }

  // Clears the status line; call once the run has returned.
  void Finish();

  std::uint64_t ItemsDone() const { return _done; }
  std::uint64_t ItemsOf(ItemKind kind) const { return _byKind[static_cast<std::size_t>(kind)]; }
  // The reason of the library's last failure message, on one line; empty when none came.
  const std::string& LastError() const { return _lastError; }
  // Items the library found announced by their folders and not written.
  std::uint64_t ItemsLost() const { return _lost; }

 private:
  void Redraw(bool force);
  // True while a log line without its end holds the terminal the status line is drawn on.
  bool LineHeldByLog() const { return _log == &_status && _logLineOpen; }
  void ClearStatus();
  void NoteFailure(const std::string& text);
  void NoteLoss(const std::string& text);

  DisplayMode _mode;
  std::ostream& _status;
  std::ostream* _log;
  std::vector<SelectedFolder> _folders;
  std::uint64_t _total;
  CancelWatch* _cancel;
  StatusLineDrawer _line;

  std::size_t _folderNumber = 0;
  std::uint64_t _done = 0;
  std::uint64_t _lost = 0;
  std::uint64_t _byKind[static_cast<std::size_t>(ItemKind::kCount)] = {};
  // The kind the library told for the item being written, when not its folder's.
  std::optional<ItemKind> _itemKind;
  std::string _folderLabel;
  std::string _itemLabel;
  std::string _lastError;
  bool _awaitingErrorText = false;
  // Between a folder's start and its label, which is kept even when the line is not due.
  bool _folderStarting = false;
  bool _logLineOpen = false;
  std::function<void()> _itemWritten;
};

}  // namespace brackwater
