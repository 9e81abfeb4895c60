// The folder exporter of tasks and journal entries: iCalendar files, merged per folder or one
// per item as the events' setting chooses. One class per kind of item: Open makes the folder's
// files, WriteItem writes one item, Close ends them; RunFolderItems drives them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "api/export_interfaces.h"
#include "export/pim_export_run.h"
#include "platform/mapi/mapi.h"

namespace Morwick {

class MAPIFolder;
class Message;

// What tells one kind of iCalendar item from another.
struct IcalItemKind {
  // The merged file of a folder, and the package's directory of the kind.
  std::u16string mergedFileName;
  std::u16string itemDirectory;
  // The first line of the progress message, by which a host counts the item's kind.
  std::u16string progressTitle;
  // 0 once written, -1 when the item's values could not be read.
  std::function<std::int32_t(std::ostream& out, IMessage* message)> write;
};

class IcalItemFolderExport {
 public:
  IcalItemFolderExport(PimExportRun& run, IcalItemKind kind, MAPIFolder& folder, IProgressPresenter& presenter,
                       ILogger& logger);

  // False when a folder file did not open.
  bool Open();
  ExportResult WriteItem(Message& message);
  // False when a file did not close cleanly.
  bool Close();
  void LogDone() const;

 private:
  bool OpenItemFile(const std::u16string& subject);

  PimExportRun& _run;
  IcalItemKind _kind;
  MAPIFolder& _folder;
  IProgressPresenter& _presenter;
  ILogger& _logger;
  std::filesystem::path _directory;
  bool _merged = false;
  std::ofstream _stream;
  std::filesystem::path _itemFile;
  std::int32_t _converted = 0;
  std::int32_t _unreadable = 0;
};

ExportResult ExportTaskFolder(PimExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter, ILogger& logger);
ExportResult ExportJournalFolder(PimExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter,
                                 ILogger& logger);

}  // namespace Morwick
