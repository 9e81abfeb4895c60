// What the library says outside its log: notices (OutputDebugStringW) and message boxes. They
// reach the host through the platform's callbacks; brackwater puts them in the conversion log
// while an export runs, where the display keeps them off the progress line, and on standard
// error, marked as its own, at any other time (standard output carries `list`'s answer).
#pragma once

#include <ostream>

#include "api/export_interfaces.h"

namespace brackwater {

// For the rest of the run, or until StopLibraryNotices.
void RouteLibraryNotices(std::ostream& err);
// Back to the platform's defaults.
void StopLibraryNotices();

class ExportNotices {
 public:
  // Into `logger` until destroyed; then back to where RouteLibraryNotices sent them.
  explicit ExportNotices(Morwick::ILogger& logger);
  ~ExportNotices();
  ExportNotices(const ExportNotices&) = delete;
  ExportNotices& operator=(const ExportNotices&) = delete;
};

}  // namespace brackwater
