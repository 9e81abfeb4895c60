/*
 * Binds one folder to the state of the whole run and starts its export in a chosen format. The
 * per-format methods only pick a FolderFormat; ExportFolderAs has RunFor tie the agent's settings,
 * numbers, directories, report and shared files to the folder, then passes that on to the free
 * function that exports the items. Settings and numbers go by reference, so what an exporter
 * changes in them reaches the agent at once, while lost nested items are added up afterwards.
 */
#include <filesystem>

#include "export/folder_export_run.h"
#include "export/folder_formats.h"
#include "export/outlook_assets_export_agent.h"
#include "export/utf_text.h"

namespace Morwick {

namespace fs = std::filesystem;

// The callbacks refer to the agent, the folder and the presenter without owning them, so the
// returned run must not outlive any of the three.
FolderExportRun OutlookAssetsExportAgent::RunFor(MAPIFolder& sourceFolder, IProgressPresenter& progressPresenter) {
  // A planned tree was made in selection order before the first folder began.
  const auto tree = [this, &sourceFolder](const fs::path& base) {
    const detail::PlannedFolder* planned = _parallel ? _parallel->PlanOf(sourceFolder) : nullptr;
    // The planned directory serves the output folder alone: another base, a folder without a plan
    // or an empty planned directory goes through FolderTree instead.
    if (planned == nullptr || planned->directory.empty() || base != ExportText::ToPath(_exportSettings.OutputFolderPath))
      return FolderTree(sourceFolder, base);
    _shortenedDirectories.insert(_shortenedDirectories.end(), planned->shortened.begin(), planned->shortened.end());
    return planned->directory;
  };
  return FolderExportRun{
      .settings = _exportSettings,
      .numbers = _numbers,
      .entourage = IsEntourage(),
      .canceled = [this] { return Canceled(); },
      .folderDirectory = [this, &sourceFolder, tree](const fs::path& base) {
        return _parallel && _exportSettings.PreserveFolderHierarchy ? tree(base) : FolderDirectory(sourceFolder, base);
      },
      .folderTree = tree,
      .writeReport =
          [this](std::u16string_view text) {
            WriteReport(text);
            FlushReport();
          },
      .reporting = _extendedLogWriter != nullptr,
      .countItem = [this, &progressPresenter](std::int32_t& converted,
                                              std::int32_t folderTotal) { CountItem(progressPresenter, converted, folderTotal); },
      .fileStreamFailMessage = _fileStreamFailMessage,
      .openShared = [this](std::ofstream& stream, const fs::path& path,
                           const detail::RunFiles::TakenTest& alsoTaken) { return _runFiles.OpenShared(stream, path, alsoTaken); },
  };
}

ExportResult OutlookAssetsExportAgent::ExportFolderAs(FolderFormat format, MAPIFolder& sourceFolder,
                                                      IProgressPresenter& progressPresenter, ILogger& logger) {
  FolderExportRun run = RunFor(sourceFolder, progressPresenter);
  // The qualifier is needed: inside the class the plain name finds this member, which hides the
  // free function.
  const ExportResult result = Morwick::ExportFolderAs(format, run, sourceFolder, progressPresenter, logger);
  // The run counts from zero for its own folder, so its losses are added to the agent's total, and
  // only once the export has returned.
  _nestedItemsLost += run.nestedItemsLost;
  return result;
}

ExportResult OutlookAssetsExportAgent::ExportFolderToMBOX(MAPIFolder& sourceFolder, IProgressPresenter& progressPresenter,
                                                          ILogger& logger, bool, bool) {
  return ExportFolderAs(FolderFormat::kMbox, sourceFolder, progressPresenter, logger);
}

ExportResult OutlookAssetsExportAgent::ExportFolderToEML(MAPIFolder& sourceFolder, IProgressPresenter& progressPresenter,
                                                         ILogger& logger, bool, bool) {
  return ExportFolderAs(FolderFormat::kEml, sourceFolder, progressPresenter, logger);
}

ExportResult OutlookAssetsExportAgent::ExportFolderToVCF(MAPIFolder& sourceFolder, IProgressPresenter& progressPresenter,
                                                         ILogger& logger, bool, bool) {
  return ExportFolderAs(FolderFormat::kContacts, sourceFolder, progressPresenter, logger);
}

// Covers calendar folders only; tasks and journal have formats of their own, which none of these
// four methods picks.
ExportResult OutlookAssetsExportAgent::ExportFolderToICS(MAPIFolder& sourceFolder, IProgressPresenter& progressPresenter,
                                                         ILogger& logger, bool, bool) {
  return ExportFolderAs(FolderFormat::kCalendar, sourceFolder, progressPresenter, logger);
}

}  // namespace Morwick
