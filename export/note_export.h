// The folder exporter of sticky notes: one UTF-8 text file each, named after the note's first
// line, in the folder's directory (in the package's "Notes" directory, in an Entourage package). A name
// already taken gets " (n)": no earlier file is ever overwritten. The note's colour names
// nothing: a file name is no place for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "api/export_interfaces.h"
#include "export/pim_export_run.h"

namespace Morwick {

class MAPIFolder;
class Message;

class NoteFolderExport {
 public:
  NoteFolderExport(PimExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter, ILogger& logger);

  bool Open();
  ExportResult WriteItem(Message& message);
  bool Close() { return true; }
  void LogDone() const;

 private:
  PimExportRun& _run;
  MAPIFolder& _folder;
  IProgressPresenter& _presenter;
  ILogger& _logger;
  std::filesystem::path _directory;
  std::int32_t _converted = 0;
};

ExportResult ExportNoteFolder(PimExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter, ILogger& logger);

}  // namespace Morwick
