// The loop of the task, journal and note folder exporters, with Open, WriteItem, Close and
// LogDone: every item of the folder through WriteItem until one fails or the run is cancelled. A folder file that does
// not open fails the folder at once, also when it has no item.
#pragma once

#include <memory>
#include <vector>

#include "api/export_interfaces.h"
#include "export/utf_text.h"
#include "mapi/mapi_folder.h"
#include "mapi/message.h"

namespace Morwick::detail {

template <class FolderExport, class Canceled>
ExportResult RunFolderItems(FolderExport& exporter, MAPIFolder& folder, const Canceled& canceled, ILogger& logger,
                            const std::u16string& failMessage) {
  ExportResult result = exporter.Open() ? (canceled() ? ExportResult::Canceled : ExportResult::Completed)
                                        : ExportResult::Failed;
  folder.ConfigureColumns();
  while (result == ExportResult::Completed) {
    std::vector<std::unique_ptr<Message>> batch = folder.QueryContent(100, 0);
    if (batch.empty()) break;
    for (std::unique_ptr<Message>& message : batch) {
      if (result == ExportResult::Completed) result = exporter.WriteItem(*message);
      message.reset();
    }
  }
  if (!exporter.Close() && result == ExportResult::Completed) result = ExportResult::Failed;
  exporter.LogDone();
  if (result == ExportResult::Failed) logger.WriteLog(failMessage);
  folder.ResetQuery();
  return result;
}

}  // namespace Morwick::detail
