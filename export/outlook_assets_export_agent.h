// The export agent: runs the host's selection folder by folder into plain files, or, chosen by
// ExportSettings::ExportPacking, into an Entourage archive package.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/export_interfaces.h"
#include "api/export_settings.h"
#include "export/conversion_report.h"
#include "export/folder_export_run.h"
#include "export/folder_formats.h"
#include "export/overall_progress_label.h"
#include "export/parallel_folders.h"
#include "export/run_files.h"

namespace Morwick {

class MAPIFolder;
class Message;

class OutlookAssetsExportAgent : public IExportAgent {
 public:
  explicit OutlookAssetsExportAgent(ExportSettings& exportSettings);
  OutlookAssetsExportAgent(const OutlookAssetsExportAgent&) = delete;
  OutlookAssetsExportAgent& operator=(const OutlookAssetsExportAgent&) = delete;

  ExportResult DoExport(IProgressPresenter* progressPresenter, IExportItemHandler* exportItemHandler, ILogger* logger,
                        const std::optional<std::u16string>& fullConversionReportPath) override;
  void Cancel() override;
  void Dispose() override;

 protected:
  // Called by the exporters after each item written.
  void UpdateProgressPresenter(IProgressPresenter& progressPresenter, std::int32_t currentFolderCount,
                               std::int32_t sourceContentCount);

  // newStore and newPST: the driver has noted them for FolderTree, which chooses the fresh
  // directories when the first tree of that store is made.
  ExportResult ExportFolderToMBOX(MAPIFolder& sourceFolder, IProgressPresenter& progressPresenter, ILogger& logger,
                                  bool newStore, bool newPST);
  ExportResult ExportFolderToEML(MAPIFolder& sourceFolder, IProgressPresenter& progressPresenter, ILogger& logger,
                                 bool newStore, bool newPST);
  ExportResult ExportFolderToVCF(MAPIFolder& sourceFolder, IProgressPresenter& progressPresenter, ILogger& logger,
                                 bool newStore, bool newPST);
  ExportResult ExportFolderToICS(MAPIFolder& sourceFolder, IProgressPresenter& progressPresenter, ILogger& logger,
                                 bool newStore, bool newPST);

  // Archive.xml and the Contents directory of an Entourage package; raises on file-system errors.
  void DumpMSEPkgParts();

  bool IsEntourage() const;
  bool Canceled() const { return _canceled.load(); }
  // Where a folder's files go below `baseDirectory`: its recreated tree, or the base itself.
  std::filesystem::path FolderDirectory(const MAPIFolder& sourceFolder, const std::filesystem::path& baseDirectory);
  // The folder's recreated tree below `baseDirectory`. A store or PST file met anew takes its
  // fresh " (n)" directory at the first tree made for it, not at its first folder, which may
  // make no directory at all (package contacts, a flat layout).
  std::filesystem::path FolderTree(const MAPIFolder& sourceFolder, const std::filesystem::path& baseDirectory);
  void WriteReport(std::u16string_view text);
  void FlushReport();
  // Called after one item has been written.
  void CountItem(IProgressPresenter& progressPresenter, std::int32_t& converted, std::int32_t folderTotal);
  void CountLost(const MAPIFolder& folder, std::uint32_t written, ILogger& logger);
  // What the exporter of `sourceFolder` takes from this run.
  FolderExportRun RunFor(MAPIFolder& sourceFolder, IProgressPresenter& progressPresenter);
  ExportResult ExportFolderAs(FolderFormat format, MAPIFolder& sourceFolder, IProgressPresenter& progressPresenter,
                              ILogger& logger);

  ExportSettings& _exportSettings;
  std::atomic<bool> _canceled{false};
  std::uint32_t _totalItemsToExport = 0;
  std::uint32_t _numberOfItemsExported = 0;
  // Items the selected folders announced and the run did not write.
  std::uint64_t _numberOfItemsLost = 0;
  // Items inside the current folder's written items that its exporter left out.
  std::uint32_t _nestedItemsLost = 0;
  std::int32_t _lastStoreSuffix = -1;
  std::int32_t _lastPSTSuffix = -1;
  RunNumbers _numbers;
  std::u16string _fileStreamFailMessage;
  std::unique_ptr<ConversionReport> _extendedLogWriter;
  // The store and PST file whose fresh directories are still to be chosen.
  bool _storeTreePending = false;
  bool _pstTreePending = false;
  detail::RunFiles _runFiles;
  // Why the run failed, when an error ended it; the report repeats it.
  std::u16string _failureText;
  // Folder levels whose directory names were cut to fit the path limit, not logged yet.
  std::vector<std::u16string> _shortenedDirectories;
  detail::OverallProgressLabel _itemsLabel;
  // The folders of a run on several threads; null on one.
  std::unique_ptr<detail::ParallelFolders> _parallel;

 private:
  void ResetRun();
  std::optional<std::u16string> SettingsRefusal() const;
  // False when a folder's path is too long, after logging why.
  bool CountSelection(const std::vector<IExportItem*>& items, ILogger& logger);
  void OpenReportAndPackage(const std::optional<std::u16string>& fullConversionReportPath);
  ExportResult ExportSelection(const std::vector<IExportItem*>& items, IProgressPresenter& progressPresenter,
                               ILogger& logger, ExportResult result);
  void LogSessionHeader(const MAPIFolder& folder, ILogger& logger);
  void LogStoreHeader(ILogger& logger);
  ExportResult ExportFolder(MAPIFolder& folder, IProgressPresenter& progressPresenter, ILogger& logger, bool newStore,
                            bool newPST, ExportResult current);
  void CloseReport(ExportResult result);
  // Makes every folder's tree in selection order and starts the workers, when the settings ask
  // for more than one thread and the layout allows it. `itemText`: whether the workers build the
  // items' progress texts, as the host's presenter wanted them when the run began.
  void StartParallel(const std::vector<IExportItem*>& items, bool itemText);
  // The folder's export done on a worker, replayed in its place; none when this thread exports it.
  std::optional<ExportResult> ReplayFromWorker(MAPIFolder& folder, IProgressPresenter& progressPresenter,
                                               ILogger& logger);
};

}  // namespace Morwick
