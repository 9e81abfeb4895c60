#include "export/folder_item_loop.h"

#include <memory>
#include <vector>

#include "export/folder_export_run.h"
#include "export/mail_export_steps.h"
#include "mapi/mapi_folder.h"
#include "mapi/message.h"

namespace Morwick {

namespace {

constexpr std::uint32_t kBatchSize = 100;

// One folder's walk, with its counts.
class FolderItemWalk {
 public:
  FolderItemWalk(FolderItemExport& format, FolderExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter,
                 ILogger& logger)
      : _format(format), _run(run), _folder(folder), _presenter(presenter), _logger(logger), _labels(folder) {}

  ExportResult Run() {
    const bool opened = _format.Open();
    _folder.ConfigureColumns();
    _folderTotal = _folder.ContentCount;
    ExportResult result = _run.canceled() ? ExportResult::Canceled : ExportResult::Completed;
    if (!opened) result = ExportResult::Failed;
    while (result == ExportResult::Completed) {
      const MAPIFolder::ContentRows batch = _folder.QueryContentRows(kBatchSize, 0);
      // Only the end of the table ends the walk: a damaged stretch of the store can hold a whole
      // batch of messages that will not open, and the ones after it are still the user's. Those
      // that did not open are counted against what the folder announced. The rest of a batch
      // after a failed or cancelled item is let go unopened.
      if (batch.Count() == 0) break;
      for (std::size_t i = 0; i < batch.Count() && result == ExportResult::Completed; ++i) {
        const std::unique_ptr<Message> item = _folder.OpenContentRow(batch, i);
        if (item) result = ExportItem(*item);
      }
    }
    if (!_format.Close() && result == ExportResult::Completed) result = ExportResult::Failed;
    _run.nestedItemsLost += _format.NestedItemsLeftOut();
    _format.LogDone(_logger, _converted, _unreadable);
    if (result == ExportResult::Failed) _logger.WriteLog(_run.fileStreamFailMessage);
    _folder.ResetQuery();
    return result;
  }

 private:
  ExportResult ExportItem(Message& item) {
    if (_presenter.WantsItemText()) {
      _presenter.SetProgressMessage(_format.ShownProgressMessage(item));
      _presenter.SetCurrentProgressLabel(_labels.For(_converted));
    }
    switch (_format.WriteItem(item)) {
      case ItemOutcome::kFailed:
        return ExportResult::Failed;
      case ItemOutcome::kUnreadable:
        ++_unreadable;
        _format.TellUnreadable(_logger, item, _run);
        return ExportResult::Completed;
      case ItemOutcome::kWritten:
        _format.TellPartsLost(_logger, item, _run);
        break;
    }
    _run.countItem(_converted, _folderTotal);
    return _run.canceled() ? ExportResult::Canceled : ExportResult::Completed;
  }

  FolderItemExport& _format;
  FolderExportRun& _run;
  MAPIFolder& _folder;
  IProgressPresenter& _presenter;
  ILogger& _logger;
  detail::ItemProgressLabels _labels;
  std::int32_t _folderTotal = 0;
  std::int32_t _converted = 0;
  std::int32_t _unreadable = 0;
};

}  // namespace

const std::u16string& FolderItemExport::ShownProgressMessage(const Message& item) {
  _shown = ProgressMessage(item);
  return _shown;
}

void FolderItemExport::TellUnreadable(ILogger& logger, const Message& item, const FolderExportRun& run) const {
  detail::TellUnreadable(logger, item, run.writeReport);
}

ExportResult ExportFolderItems(FolderItemExport& format, FolderExportRun& run, MAPIFolder& folder,
                               IProgressPresenter& presenter, ILogger& logger) {
  return FolderItemWalk(format, run, folder, presenter, logger).Run();
}

}  // namespace Morwick
