// The one progress display of a batch run: on a terminal a status line over all workers (items
// done of the items counted up front), elsewhere a line as each file starts when the log goes
// to a file; and every other line printed above the status line.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "cli/host_display.h"

namespace brackwater {

class BatchDisplay {
 public:
  BatchDisplay(DisplayMode mode, std::ostream& status, bool logElsewhere, std::uint64_t totalItems,
               std::size_t totalFiles, int columns);

  void FileStarted(std::size_t number, const std::string& path);
  void Progress(std::uint64_t itemsDone, std::size_t filesDone);
  // Text for standard error, printed whole above the status line.
  void Print(const std::string& text);
  void Finish();

 private:
  void Redraw(bool force);

  DisplayMode _mode;
  std::ostream& _status;
  bool _logElsewhere;
  std::uint64_t _total;
  std::size_t _files;
  StatusLineDrawer _line;
  std::uint64_t _done = 0;
  std::size_t _filesDone = 0;
  std::string _current;
};

}  // namespace brackwater
