/*
 * Keeps the latest counts and file name of a batch run and turns each change into output that
 * suits the mode. FileStarted and Progress store their values first and then ask Redraw to show
 * them, so a skipped redraw loses nothing: the next one draws the newest state.
 */
#include "cli/host_jobs_display.h"

#include <filesystem>

namespace brackwater {

BatchDisplay::BatchDisplay(DisplayMode mode, std::ostream& status, bool logElsewhere, std::uint64_t totalItems,
                           std::size_t totalFiles, int columns)
    : _mode(mode),
      _status(status),
      _logElsewhere(logElsewhere),
      _total(totalItems),
      _files(totalFiles),
      _line(status, columns) {}

void BatchDisplay::FileStarted(std::size_t number, const std::string& path) {
  _current = std::filesystem::path(path).filename().string();
  if (_mode == DisplayMode::kPlain && _logElsewhere)
    _status << "brackwater: file " << number << " of " << _files << ": " << path << '\n' << std::flush;
  Redraw(false);
}

void BatchDisplay::Progress(std::uint64_t itemsDone, std::size_t filesDone) {
  _done = itemsDone;
  _filesDone = filesDone;
  Redraw(false);
}

void BatchDisplay::Print(const std::string& text) {
  if (text.empty()) return;
  _line.Clear();
  _status << text << std::flush;
  // Forced, because Clear has just taken the status line away and it would otherwise stay gone
  // until it is next due.
  Redraw(true);
}

void BatchDisplay::Finish() { _line.Clear(); }

void BatchDisplay::Redraw(bool force) {
  if (_mode != DisplayMode::kTerminal || (!force && !_line.Due())) return;
  const std::string files = std::to_string(_filesDone) + "/" + std::to_string(_files) + " files";
  _line.Draw({_done, _total, 0, files, _current}, force);
}

}  // namespace brackwater
